/*
 * Moves pictures between the command line and CDib. open_picture loads a .bmp through CDib, or
 * converts a PNG into DIB blocks by way of Picture. The put and try_put functions write a DIB or
 * drawn rows as a PNG file, as a BMP file, or to standard output through a staged temporary file.
 * Standard input is read whole first, so its first bytes choose between the PNG and BMP paths. The
 * try_ forms return the reason as a string, empty on success; the plain forms print it with
 * error_line and return a bool.
 */
#include "inout.h"

#include <vector>

#include "picture.h"
#include "pipes.h"
#include "report.h"

namespace dibtool {

namespace {

// A core header becomes a 40-byte one, the bits block kept.
bool widen(CDib& dib) {
    unsigned char* wide = nullptr;
    // widen_core_header builds a new header block from the old one. When it fails, dib is left
    // untouched and false is returned.
    if (!widen_core_header({dib.GetBitmapInfo(), DibSize(dib.GetBitmapInfo())}, &wide)) return false;
    unsigned char *header = nullptr, *bits = nullptr;
    // Detaching first hands both blocks back to the caller, so freeing the old header cannot leave
    // CDib pointing at freed memory. The bits block is then reattached unchanged beside the new
    // header.
    dib.DetachDib(&header, &bits);
    DibFree(header);
    dib.AttachDib(wide, bits);
    return true;
}

std::string not_written(const std::string& why) {
    // The 12 characters are exactly "not written:". A reason that already carries the prefix, such
    // as one from try_save, is passed through as it is, while "disk full" becomes "not written:
    // disk full".
    return why.compare(0, 12, "not written:") == 0 ? why : "not written: " + why;
}

}  // namespace

bool open_picture(CDib& dib, const std::string& in, Opened* facts, bool widenCore) {
    Opened local;
    // Facts go to a local when the caller passes null, so the code below never tests for null. The
    // reset clears every field left from an earlier call.
    Opened& o = facts ? *facts : local;
    o = Opened{};
    const std::string shown = shown_name(in, false);
    std::vector<std::uint8_t> bytes;
    std::string why;
    const bool fromStdin = is_stdio_name(in);
    // Bytes are read only for standard input and for PNG names. A named .bmp leaves bytes empty,
    // so is_png below is false for it.
    if (fromStdin || is_png_name(in)) {
        if (!read_whole(in, &bytes, &why)) {
            error_line(shown, "not loaded: " + why);
            return false;
        }
    }
    // A .png name takes this path even without the signature, and decode_png then refuses it as
    // not a PNG. Standard input takes it only when its bytes start with the signature.
    if (is_png(bytes) || (!fromStdin && is_png_name(in))) {
        Picture p;
        unsigned char *header = nullptr, *bits = nullptr;
        if (!decode_png(bytes, &p, &why)) {
            error_line(shown, "not loaded: " + why);
            return false;
        }
        if (!picture_dib(p, &header, &bits)) {
            error_line(shown, "not loaded: no memory for a DIB of " + std::to_string(p.width) + " x " +
                                  std::to_string(p.height));
            return false;
        }
        dib.AttachDib(header, bits);
        o.png = true;
        // The header is read from the DIB just built, so the facts describe the converted 8, 24 or
        // 32-bit DIB rather than the PNG.
        read_header({header, DibSize(header)}, &o.header, &why);
        return true;
    }
    std::string err;
    if (fromStdin) {
        // CDib loads from a path, so non-PNG standard input is first written to a temporary .bmp.
        // That file lives until this block ends, after try_load has finished with it.
        TempFile staged(".bmp");
        if (!write_whole(staged.path(), bytes, &why)) {
            error_line(shown, "not loaded: standard input could not be staged: " + why);
            return false;
        }
        err = try_load(dib, staged.path());
    } else {
        err = try_load(dib, in);
    }
    if (!err.empty()) {
        error_line(shown, err);
        return false;
    }
    if (read_header({dib.GetBitmapInfo(), DibSize(dib.GetBitmapInfo())}, &o.header, &why)) {
        // Run-length pixels have no fixed size, so only uncompressed data with a positive width is
        // compared. truncated marks a bits block smaller than the pixel bytes the header
        // describes.
        o.truncated = !bmp::is_rle(o.header.compression) && o.header.width > 0 &&
                      o.header.pixelBytes() > DibSize(dib.GetBits());
        // A failed widen still returns true. The picture stays loaded with its core header, and
        // widened stays false.
        if (o.header.core && widenCore && widen(dib)) {
            o.widened = true;
            verbose_line(shown, "a 12-byte core header: read as the 40-byte header it stands for");
        }
    }
    return true;
}

std::string try_put_dib(CDib& dib, const std::string& out) {
    std::string why;
    if (out.empty()) return "not written: an empty output name";
    // PNG names include "png:-", and write_whole sends that name to standard output.
    if (is_png_name(out)) {
        Picture p;
        std::vector<std::uint8_t> png;
        if (!dib_picture(dib.GetBitmapInfo(), DibSize(dib.GetBitmapInfo()), dib.GetBits(), DibSize(dib.GetBits()), &p,
                         &why) ||
            !encode_png(p, &png, &why) || !write_whole(out, png, &why))
            return not_written(why);
        return {};
    }
    if (!is_stdio_name(out)) return try_save(dib, out);
    // Plain "-" and "bmp:-" are saved through CDib to a temporary file, then copied out, so the
    // stream receives one complete file. try_save's reason already starts with "not written:".
    TempFile staged(".bmp");
    std::vector<std::uint8_t> bytes;
    why = try_save(dib, staged.path());
    if (!why.empty()) return why;
    if (!read_whole(staged.path(), &bytes, &why) || !write_whole(out, bytes, &why)) return not_written(why);
    return {};
}

std::string try_put_rows(const toolio::PictureRows& rows, bool alpha, const std::string& out) {
    std::string why;
    if (out.empty()) return "not written: an empty output name";
    if (is_png_name(out)) {
        std::vector<std::uint8_t> png;
        if (!encode_png(rows_picture(rows, alpha), &png, &why) || !write_whole(out, png, &why)) return not_written(why);
        return {};
    }
    if (!is_stdio_name(out)) return toolio::write_bmp(out, rows, &why) ? std::string() : not_written(why);
    TempFile staged(".bmp");
    std::vector<std::uint8_t> bytes;
    if (!toolio::write_bmp(staged.path(), rows, &why) || !read_whole(staged.path(), &bytes, &why) ||
        !write_whole(out, bytes, &why))
        return not_written(why);
    return {};
}

bool put_dib(CDib& dib, const std::string& out, const std::string& from) {
    const std::string why = try_put_dib(dib, out);
    // An empty output name is shown as '', so the line still names something.
    if (!why.empty()) error_line(out.empty() ? "''" : shown_name(out, true), why + " (from " + shown_name(from, false) + ")");
    return why.empty();
}

bool put_rows(const toolio::PictureRows& rows, bool alpha, const std::string& out, const std::string& from) {
    const std::string why = try_put_rows(rows, alpha, out);
    if (!why.empty()) error_line(out.empty() ? "''" : shown_name(out, true), why + " (from " + shown_name(from, false) + ")");
    return why.empty();
}

}  // namespace dibtool
