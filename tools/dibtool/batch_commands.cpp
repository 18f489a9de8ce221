// The subcommands that reach the decoder plug-in and that take many files:
// info, decode, samples, convert.
#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Dibdll.h"
#include "bmp_format.h"
#include "bmp_write.h"
#include "canvas.h"
#include "commands.h"
#include "decoder.h"
#include "files.h"
#include "header.h"
#include "inout.h"
#include "picture.h"
#include "pipes.h"
#include "report.h"

namespace fs = std::filesystem;

namespace dibtool {

namespace {

namespace fh = bmp::file_header;

// Milliseconds to wait for the decoder to start: the default without --wait, else the parsed
// number. A negative number is a usage error, so the cast to unsigned cannot wrap.
std::uint32_t wait_ms(const Args& args) {
    const std::string* w = args.value("--wait");
    if (!w) return refhost::kDefaultAttachTimeoutMs;
    const std::int32_t ms = parse_int(*w, "--wait");
    if (ms < 0) throw UsageError("--wait: " + *w + " is negative");
    return static_cast<std::uint32_t>(ms);
}

// Length of the UTF-8 sequence at s[i], or 0 when it is none.
std::size_t utf8_length(const std::string& s, std::size_t i) {
    // Bytes are read as unsigned so the comparisons with 0x80 and above hold where char is signed.
    const auto c = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = c(i);
    // The lead byte gives the length: 0xxxxxxx is one, 110xxxxx two, 1110xxxx three and 11110xxx
    // four. A continuation byte, or 0xF8 and up, gives 0. For 0xC3, 0xC3 >> 5 is 6, so the length
    // is 2.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A sequence that would run past the end of the string counts as none, so the checks below
    // never read past it.
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((c(i + k) & 0xC0) != 0x80) return 0;
    // No overlong forms, surrogates or values past U+10FFFF.
    if (n == 2 && b < 0xC2) return 0;
    // After 0xE0, a second byte below 0xA0 would encode a value under U+0800 in three bytes. After
    // 0xED, one of 0xA0 or more would encode a surrogate, U+D800 to U+DFFF.
    if (n == 3 && ((b == 0xE0 && c(i + 1) < 0xA0) || (b == 0xED && c(i + 1) >= 0xA0))) return 0;
    // After 0xF0, a second byte below 0x90 is overlong (under U+10000). A lead above 0xF4, or 0xF4
    // followed by 0x90 or more, lies past U+10FFFF.
    if (n == 4 && ((b == 0xF0 && c(i + 1) < 0x90) || b > 0xF4 || (b == 0xF4 && c(i + 1) >= 0x90))) return 0;
    return n;
}

// Steps from sequence to sequence and fails at the first byte that begins none. The empty string
// is valid.
bool valid_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_length(s, i);
        if (!n) return false;
        i += n;
    }
    return true;
}

// A JSON string of any bytes: what is not UTF-8 becomes U+FFFD.
std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_length(s, i);
        const char c = s[i];
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (n == 1 && static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += esc;
        } else {
            out.append(s, i, n);
        }
        i += n;
    }
    return out + "\"";
}

// Two lowercase hex digits per byte, in order; b holds the two digits and the terminator. This
// keeps the exact bytes of a name that json_string would alter.
std::string hex_bytes(const std::string& s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

std::string hex32(std::uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%X", v);
    return s;
}

std::string stem_of(const std::string& path) { return fs::path(path).stem().string(); }
std::string name_of(const std::string& path) { return fs::path(path).filename().string(); }
std::string u(std::uint64_t v) { return std::to_string(v); }

// The file's first bytes: the file header and up to the largest header block.
struct Head {
    // What was read: fewer bytes than asked for when the file is shorter, none when it cannot be
    // opened.
    std::vector<std::uint8_t> bytes;
    // The whole file's length in bytes, or 0 when it is unknown.
    std::uint64_t length = 0;
};

Head read_head(const std::string& path, std::size_t want) {
    Head h;
    std::ifstream f(path, std::ios::binary);
    h.bytes.resize(want);
    f.read(reinterpret_cast<char*>(h.bytes.data()), static_cast<std::streamsize>(want));
    // A short read sets eof and fail, and the size shrinks to what arrived. The clear() below lets
    // seekg and tellg work after it.
    h.bytes.resize(static_cast<std::size_t>(f.gcount()));
    f.clear();
    f.seekg(0, std::ios::end);
    const auto end = f.tellg();
    // tellg gives -1 when the stream failed (an unopenable file), which becomes 0.
    h.length = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    return h;
}

// A file the decoder cannot take as it is (standard input, a PNG, a core
// header) goes to it as a .bmp of the tool's own, made by CDib's save.
struct DecoderInput {
    // Owns the TempFile the picture was saved to; null when the input goes to the decoder as it
    // is.
    std::unique_ptr<TempFile> staged;
    std::string path;
    // False when the input could not be opened or staged; decode_command then exits with 1.
    bool ok = true;
};

DecoderInput decoder_input(const std::string& in) {
    DecoderInput d;
    d.path = in;
    // The input is staged when it is standard input, is a PNG by name, or its header size field
    // (the four bytes after the file header) is 12, the core header's size. A file too short to
    // hold that field goes unstaged.
    bool stage = is_stdio_name(in) || is_png_name(in);
    if (!stage) {
        const Head h = read_head(in, fh::kLength + 4);
        stage = h.bytes.size() >= fh::kLength + 4 && bmp::load_u32(&h.bytes[fh::kLength]) == 12;
    }
    if (!stage) return d;
    CDib dib;
    if (!open_picture(dib, in)) {
        d.ok = false;
        return d;
    }
    d.staged = std::make_unique<TempFile>(".bmp");
    const std::string why = try_save(dib, d.staged->path());
    if (!why.empty()) {
        error_line(shown_name(in, false), "could not be staged for the decoder: " + why);
        d.ok = false;
    }
    // The staged path is set even when the save failed; ok is what tells the caller.
    d.path = d.staged->path();
    return d;
}

// An 8-bit picture whose colour table holds a colour that is not gray.
bool colour_8bit(const std::string& path) {
    // Room for the file header, the largest header block (124 bytes) and a full 256-entry table of
    // four-byte entries (1024 bytes).
    const Head h = read_head(path, fh::kLength + 124 + 1024);
    // Too short to hold the header's size field: the picture is not judged to hold colour.
    if (h.bytes.size() < fh::kLength + 4) return false;
    HeaderFacts f;
    std::string why;
    if (!read_header({h.bytes.data() + fh::kLength, h.bytes.size() - fh::kLength}, &f, &why) || f.bitCount != 8)
        return false;
    // Every stored entry is checked. An entry whose three colour bytes differ is not gray, and one
    // such entry is enough.
    for (std::uint64_t i = 0; i < f.entriesStored; ++i) {
        const std::uint8_t* e = h.bytes.data() + fh::kLength + f.tableOffset + f.entryBytes * i;
        if (e[0] != e[1] || e[1] != e[2]) return true;
    }
    return false;
}

}  // namespace

// Reports each file three ways: the header as the file holds it, what CDib loads, and what the
// decoder's GetImageInfo says. The output is text lines or, with --json, one JSON document. A file
// counts as unread unless its header is known and CDib loads it. The decoder's answer matters only
// with --require-decoder, which also makes a missing decoder fatal.
int info_command(const Args& args) {
    args.expect(1, static_cast<std::size_t>(-1), "FILE...");
    const bool json = args.has("--json");
    const bool requireDecoder = args.has("--require-decoder");
    Decoder decoder;
    const bool haveDecoder = decoder.start(wait_ms(args), !requireDecoder);
    const auto& files = args.operands();
    Progress progress(files.size());
    std::size_t unread = 0, cdibRead = 0, decoderRead = 0, warned = 0;
    // The document opens here and closes after the loop. Each file's object is followed by a
    // comma, except the last.
    if (json) std::printf("{\"schema\": \"dibtool-info/1\", \"decoderAvailable\": %s, \"files\": [\n", haveDecoder ? "true" : "false");
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[i];
        const std::string shown = shown_name(path, false);
        progress.at(i, path);
        std::string text = shown + ": ", obj = "  {\"file\": " + json_string(shown);
        // json_string replaces bytes that are not UTF-8, so a name that is not UTF-8 also goes out
        // in hex.
        if (!valid_utf8(shown)) obj += ", \"fileHex\": \"" + hex_bytes(shown) + "\"";
        std::vector<std::string> warnings;
        bool readable = true;
        // The header as the file has it.
        const Head head = is_stdio_name(path) ? Head{} : read_head(path, fh::kLength + 124);
        HeaderFacts h;
        std::string why;
        // A file shorter than the file header, or with another signature, gets no header analysis.
        // read_header sees only the bytes after the file header.
        const bool isBmp = head.bytes.size() >= fh::kLength && bmp::load_u16(head.bytes.data()) == fh::kSignature;
        const bool headerOk =
            isBmp && read_header({head.bytes.data() + fh::kLength, head.bytes.size() - fh::kLength}, &h, &why);
        if (headerOk) {
            const FileFacts ff = file_facts({head.bytes.data(), head.bytes.size()}, head.length, h);
            if (ff.truncated)
                warnings.push_back("cut short: the header describes " + u(h.pixelBytes()) + " bytes of pixels, the file holds " +
                                   u(ff.pixelBytesHeld));
            if (ff.gap) warnings.push_back(u(ff.gap) + " bytes between the colour table and the pixels (bfOffBits " + u(ff.offBits) + ")");
            if (h.core) warnings.push_back("a 12-byte core header: CDib's accessors read it at the 40-byte header's offsets; the tool's commands read it right");
            text += h.version() + " header, " + std::to_string(h.width) + " x " + u(h.rows()) + ", " + u(h.bitCount) +
                    " bits, " + h.compressionName() + ", " + (h.topDown() ? "top-down" : "bottom-up") + ", row " +
                    u(h.stride()) + " B";
            if (h.bitCount <= 8) text += ", colours " + u(h.entriesUsed) + " used/" + u(h.entriesStored) + " stored";
            // The fourth (alpha) mask is shown only when it is nonzero.
            if (h.masksStored) text += ", masks " + hex32(h.masks[0]) + "/" + hex32(h.masks[1]) + "/" + hex32(h.masks[2]) + (h.masks[3] ? "/" + hex32(h.masks[3]) : "");
            char row[512];
            std::snprintf(row, sizeof row,
                          ", \"header\": {\"version\": \"%s\", \"size\": %u, \"width\": %lld, \"height\": %lld, "
                          "\"topDown\": %s, \"planes\": %u, \"bits\": %u, \"compression\": \"%s\", \"compressionCode\": %u, "
                          "\"sizeImage\": %u, \"rowBytes\": %llu, \"pixelBytes\": %llu, \"colours\": {\"used\": %llu, "
                          "\"stored\": %llu, \"entryBytes\": %u}, ",
                          h.version().substr(0, h.version().find(' ')).c_str(), h.size, static_cast<long long>(h.width),
                          static_cast<long long>(h.height), h.topDown() ? "true" : "false", h.planes, h.bitCount,
                          h.compressionName().c_str(), h.compression, h.sizeImage,
                          static_cast<unsigned long long>(h.stride()), static_cast<unsigned long long>(h.pixelBytes()),
                          static_cast<unsigned long long>(h.entriesUsed), static_cast<unsigned long long>(h.entriesStored),
                          h.entryBytes);
            obj += row;
            // Each branch also closes the header object: two closing braces after the masks, one
            // after null.
            if (h.masksStored)
                std::snprintf(row, sizeof row, "\"masks\": {\"red\": %u, \"green\": %u, \"blue\": %u, \"alpha\": %u}}",
                              h.masks[0], h.masks[1], h.masks[2], h.masks[3]);
            else
                std::snprintf(row, sizeof row, "\"masks\": null}");
            obj += row;
            std::snprintf(row, sizeof row,
                          ", \"layout\": {\"fileBytes\": %llu, \"bfSize\": %u, \"bfOffBits\": %u, \"pixelBytesHeld\": %llu, "
                          "\"gap\": %llu, \"truncated\": %s}",
                          static_cast<unsigned long long>(ff.length), ff.fileSize, ff.offBits,
                          static_cast<unsigned long long>(ff.pixelBytesHeld), static_cast<unsigned long long>(ff.gap),
                          ff.truncated ? "true" : "false");
            obj += row;
        } else {
            obj += ", \"header\": null, \"layout\": null";
        }
        // What CDib reads.
        CDib dib;
        // CDib is not given standard input here. The fixed reason is reported like a load error
        // and makes the file unread.
        const std::string notLoaded = is_stdio_name(path) ? std::string("not loaded: info reads files, not standard input")
                                                          : try_load(dib, path);
        text += headerOk ? " | CDib " : "CDib ";
        obj += ", \"cdib\": ";
        if (notLoaded.empty()) {
            ++cdibRead;
            text += shape(dib) + ", header " + u(dib.GetBILength()) + " B, bits " + u(DibSize(dib.GetBits())) + " B";
            if (headerOk && h.core) text += " (a core header read at 40-byte offsets)";
            char row[256];
            std::snprintf(row, sizeof row,
                          "{\"width\": %ld, \"height\": %ld, \"bits\": %u, \"widthBytes\": %lu, \"headerBytes\": %lu, "
                          "\"bitsBytes\": %lu}",
                          static_cast<long>(static_cast<LONG>(dib.Width())),
                          static_cast<long>(static_cast<LONG>(dib.Height())), static_cast<unsigned>(dib.GetBitsCount()),
                          static_cast<unsigned long>(dib.WidthBytes()), static_cast<unsigned long>(dib.GetBILength()),
                          static_cast<unsigned long>(DibSize(dib.GetBits())));
            obj += row;
        } else {
            // A file CDib cannot load counts as unread and makes the exit status 1.
            readable = false;
            text += "not loaded";
            obj += "{\"error\": " + json_string(notLoaded) + "}";
            error_line(shown, "CDib: " + notLoaded);
        }
        // A file that CDib loads but whose header this tool cannot read counts as unread too, with
        // a warning instead of an error line.
        if (!headerOk && notLoaded.empty()) {
            readable = false;
            warnings.push_back("its header is none this tool knows: " + why);
        }
        text += " | decoder ";
        obj += ", \"decoder\": ";
        if (!haveDecoder) {
            text += "not available";
            obj += "null";
        } else {
            // The decoder is asked about the path as given, without staging, and its answer never
            // changes readable.
            const ImageFacts facts = image_info(decoder.codec(), path);
            if (facts.code == 0) {
                ++decoderRead;
                char row[160];
                std::snprintf(row, sizeof row, "%" PRId32 " x %" PRId32 ", %" PRIu32 " bits", facts.info.width,
                              facts.info.height, facts.info.bitCount);
                text += row;
                if (headerOk && h.core) text += " (the same misreading)";
                std::snprintf(row, sizeof row,
                              "{\"width\": %" PRId32 ", \"height\": %" PRId32 ", \"bits\": %" PRIu32
                              ", \"kind\": \"%s\", \"kindCode\": %" PRIu32 "}",
                              facts.info.width, facts.info.height, facts.info.bitCount,
                              facts.info.kind == KIND_IMAGE ? "image" : "other", facts.info.kind);
                obj += row;
            } else {
                const std::string reason = "refused (GetImageInfo " + std::to_string(facts.code) + "): " + why_no_info(path);
                text += "refused";
                obj += "{\"error\": " + json_string(reason) + "}";
                // A refusal is an error line only when the decoder is required; otherwise it goes
                // to verbose_line.
                if (requireDecoder)
                    error_line(shown, "decoder: " + reason);
                else
                    verbose_line(shown, "decoder: " + reason);
            }
        }
        obj += ", \"warnings\": [";
        // Each warning goes both into the JSON array and to warning_line, in text mode as well.
        for (std::size_t k = 0; k < warnings.size(); ++k) {
            obj += (k ? ", " : "") + json_string(warnings[k]);
            warning_line(shown, warnings[k]);
        }
        if (!warnings.empty()) ++warned;
        obj += "], \"ok\": ";
        obj += readable ? "true" : "false";
        obj += "}";
        if (!readable) ++unread;
        if (json)
            std::printf("%s%s\n", obj.c_str(), i + 1 < files.size() ? "," : "");
        else
            std::printf("%s\n", text.c_str());
    }
    // The text summary appears only for more than one file; JSON mode has none.
    if (json)
        std::printf("]}\n");
    else if (files.size() > 1)
        std::printf("%zu files: %zu read by CDib, %zu by the decoder%s; %zu with warnings\n", files.size(), cdibRead,
                    decoderRead, haveDecoder ? "" : " (not available)", warned);
    if (unread) return 1;
    // With --require-decoder, the run also fails when the decoder did not start or refused any
    // file. Example: three files, all read by CDib, two read by the decoder, exit 1.
    if (requireDecoder && (!haveDecoder || decoderRead != files.size())) return 1;
    return 0;
}

// Decodes one picture through the plug-in into OUT. After IN OUT come an optional argb or gray,
// then either nothing (the whole picture), RECT with an optional X,Y destination, or six numbers.
// Example: IN OUT gray RECT X,Y gives next 3 and rest 2.
int decode_command(const Args& args) {
    args.expect(2, 9, "IN OUT [argb|gray] [RECT [X,Y]]");
    const auto& o = args.operands();
    Mode mode = Mode::Argb;
    std::size_t next = 2;
    if (o.size() > 2 && (o[2] == "argb" || o[2] == "gray")) {
        mode = o[2] == "gray" ? Mode::Gray : Mode::Argb;
        next = 3;
    }
    DecodeRequest req{};
    const std::size_t rest = o.size() - next;
    if (rest == 6) {
        static const char* const kNames[6] = {"DESTX", "DESTY", "WIDTH", "HEIGHT", "SRCX", "SRCY"};
        std::int32_t* fields[6] = {&req.destX, &req.destY, &req.width, &req.height, &req.srcX, &req.srcY};
        for (int i = 0; i < 6; ++i) *fields[i] = parse_int(o[next + static_cast<std::size_t>(i)], kNames[i]);
    } else if (rest == 1 || rest == 2) {
        // Without a mode word, the third operand must look like a rectangle (hold an x or a
        // comma). So a word such as grey is reported as a bad surface rather than a bad rectangle.
        if (next == 2 && o[2].find_first_of("x,") == std::string::npos)
            throw UsageError("'" + o[2] + "' is no surface: argb or gray");
        const RECT r = parse_rect(o[next], "RECT");
        // The destination starts at the rectangle's own corner unless X,Y follows.
        req.srcX = r.left, req.srcY = r.top, req.width = r.right - r.left, req.height = r.bottom - r.top;
        req.destX = r.left, req.destY = r.top;
        if (rest == 2) parse_pair(o[next + 1], "X,Y", &req.destX, &req.destY);
        if (req.width == 0 || req.height == 0) throw UsageError("RECT: an empty rectangle (the whole picture: leave RECT out)");
    } else if (rest != 0) {
        throw UsageError("a rectangle is RECT [X,Y], or the old six numbers DESTX DESTY WIDTH HEIGHT SRCX SRCY");
    }
    const std::string shown = shown_name(o[0], false);
    // The input is staged before the decoder starts, and a failure there ends the command without
    // starting it.
    const DecoderInput input = decoder_input(o[0]);
    if (!input.ok) return 1;
    Decoder decoder;
    if (!decoder.start(wait_ms(args), false)) return 1;
    const ImageFacts facts = image_info(decoder.codec(), input.path);
    if (facts.code != 0) {
        error_line(shown, "refused (GetImageInfo " + std::to_string(facts.code) + "): " + why_no_info(input.path));
        return 1;
    }
    // Only an argb decode of an 8-bit file whose table holds colour is warned about; the decode
    // still goes ahead.
    if (mode == Mode::Argb && facts.info.bitCount == 8 && colour_8bit(input.path))
        warning_line(shown, "an 8-bit picture decodes into argb as gray levels in the alpha byte only (the colour "
                            "bytes stay zero: it looks black); 'gray' gives the levels as a picture");
    const std::string why = decode_to_file(decoder.codec(), input.path, o[1], mode, facts.info, req);
    if (!why.empty()) {
        error_line(shown, why);
        return 1;
    }
    char line[256];
    // A top-down picture has a negative height, and the line shows its size as positive.
    std::snprintf(line, sizeof line, ": %" PRId32 " x %" PRId32 ", %s%s (decoded from ", facts.info.width,
                  facts.info.height < 0 ? -facts.info.height : facts.info.height, mode_name(mode),
                  is_png_name(o[1]) ? ", PNG" : "");
    status_line(shown_name(o[1], true) + line + shown + ", " + std::to_string(facts.info.bitCount) + " bits)");
    return 0;
}

namespace {

// What the save rule keeps: the header fields and the colour entries the
// original holds (a longer table in the copy is no difference), and every
// byte of pixels. Empty when kept, else what differs.
std::string save_kept(CDib& original, CDib& again, std::string* note) {
    // The header block must match the original's over the smaller of its size and GetBILength(). A
    // copy shorter than that fails; a copy that is longer or shorter past that point only adds a
    // note.
    const unsigned char* a = original.GetBitmapInfo();
    const unsigned char* b = again.GetBitmapInfo();
    const std::size_t la = DibSize(a), lb = DibSize(b);
    const std::size_t keep = std::min<std::size_t>(la, original.GetBILength());
    if (lb < keep || std::memcmp(a, b, keep) != 0) return "the saved copy's header or colour table differs";
    if (lb > la) *note = " (header block " + u(la) + " -> " + u(lb) + " B: colour table or masks filled)";
    if (lb < la) *note = " (header block " + u(la) + " -> " + u(lb) + " B: bytes after the colour table dropped)";
    // The save writes the pixels the header describes to a reader (every
    // row, at any depth and direction; biSizeImage for RLE), at most what
    // the bits block holds.
    const std::size_t pa = DibSize(original.GetBits()), pb = DibSize(again.GetBits());
    HeaderFacts h;
    std::string why;
    // size is -1 when the header cannot be read or describes more than INT32_MAX bytes. want is
    // then the smaller of the two bits blocks, so the copy may not hold more than the original.
    const std::int64_t size = read_header({a, la}, &h, &why) && h.pixelBytes() <= INT32_MAX
                                  ? static_cast<std::int64_t>(h.pixelBytes())
                                  : -1;
    const bool known = size >= 0 && size <= INT32_MAX;
    // Example: a 3 x 2 picture of 24 bits has rows of 12 bytes (9 rounded up to a multiple of 4)
    // and 24 pixel bytes. With 26 bytes in the original's bits block, want is 24, the copy must
    // hold those 24 bytes unchanged, and the note tells of 2 bytes dropped.
    const std::size_t want = known ? std::min<std::size_t>(pa, static_cast<std::size_t>(size)) : std::min(pa, pb);
    if (pb != want || (pb && std::memcmp(original.GetBits(), again.GetBits(), pb) != 0))
        return "the saved copy's pixels differ (" + u(pa) + " bytes, " + u(want) + " to keep, the copy has " + u(pb) + ")";
    if (pb < pa)
        *note += " (" + u(pa - pb) + " bytes after the pixels dropped)";
    return {};
}

// What one stage does for a file: the words it adds to the file's line,
// whether it did its part, and whether the file fails the run for it.
struct Stage {
    // Words appended to the file's line, each starting with its own separator.
    std::string text;
    bool done = false;
    // Makes the file, and so the run, fail. A stage can be neither done nor failed.
    bool failed = false;
};

// The three folders the samples go to.
struct SampleFolders {
    std::string saved, painted, decoded;
};

// The .bmp files of a folder; false, after an error line, when there are none.
bool list_samples(const std::string& inDir, std::vector<std::string>* files) {
    std::string why;
    if (!toolio::list_bmp_files(inDir, files, &why)) {
        error_line(inDir, "cannot list the folder: " + why);
        return false;
    }
    if (files->empty()) {
        error_line(inDir, "no .bmp files in the folder");
        return false;
    }
    return true;
}

bool make_sample_folders(const std::string& outDir, SampleFolders* out) {
    // The three folders lie under OUTDIR and are made with their parents. The first one that
    // cannot be made ends the command.
    out->saved = (fs::path(outDir) / "saved").string();
    out->painted = (fs::path(outDir) / "painted").string();
    out->decoded = (fs::path(outDir) / "decoded").string();
    std::string why;
    for (const std::string& dir : {out->saved, out->painted, out->decoded})
        if (!toolio::make_folder(dir, &why)) {
            error_line(dir, "cannot make the folder: " + why);
            return false;
        }
    return true;
}

// Saved into the folder and loaded back: the copy must keep what the save
// promises.
Stage save_round_trip(CDib& dib, const std::string& name, const std::string& savedDir) {
    // The copy keeps the input's file name. Save, load and comparison run in order, the first
    // error is reported, and any error fails the file.
    const std::string out = (fs::path(savedDir) / name).string();
    std::string err = try_save(dib, out);
    CDib again;
    std::string note;
    if (err.empty()) err = try_load(again, out);
    if (err.empty()) err = save_kept(dib, again, &note);
    if (err.empty()) return {"saved and loaded back" + note, true, false};
    error_line(out, err);
    return {"NOT saved", false, true};
}

// Painted unscaled onto a canvas of its size; a core header as the 40-byte
// header it stands for. Not painting a header that cannot be drawn is no failure.
Stage paint_sample(CDib& dib, const std::string& in, const std::string& name, const std::string& paintedDir,
                   bool png) {
    CDib wide;
    Opened facts;
    // The file is reopened through open_picture. When it comes back widened, that copy is painted;
    // otherwise the CDib already loaded is painted.
    const bool widened = open_picture(wide, in, &facts) && facts.widened;
    CDib& shown = widened ? wide : dib;
    RECT r{};
    const bool whole = picture_rect(shown, &r);
    // The canvas is the size of the picture's rectangle. A rectangle that cannot be had gives a 0
    // x 0 canvas.
    toolio::Canvas canvas(whole ? r.right : 0, whole ? r.bottom : 0);
    std::string paintError, why;
    const std::string paintOut = (fs::path(paintedDir) / name).string();
    // Each step runs only when the one before succeeded: the canvas, PaintDIB returning 1, the
    // .bmp, then with --png a .png beside it. The first failure names the reason.
    if (!canvas.ok())
        paintError = "not painted: no canvas of " + shape(shown) + " can be made";
    else if (shown.PaintDIB(canvas.dc(), &r, &r, nullptr) != 1)
        paintError = "not painted: " + why_no_paint(shown, false);
    else if (!toolio::write_bmp(paintOut, canvas.rows(), &why))
        paintError = "painting not written: " + why;
    else if (png && !(why = try_put_rows(canvas.rows(), false, fs::path(paintOut).replace_extension(".png").string())).empty())
        paintError = "painting not written as PNG: " + why;
    if (paintError.empty()) return {", painted", true, false};
    error_line(in, paintError);
    bmp::DibFormat f;
    // A failure to paint fails the file only when bmp::parse_format accepts the header. A header
    // it rejects is reported but is no failure.
    const bool drawable =
        bmp::parse_format({shown.GetBitmapInfo(), DibSize(shown.GetBitmapInfo())}, f) == bmp::FormatError::Ok;
    return {", not painted", false, drawable};
}

// Decoded by the plug-in into argb, and into gray too at 8 bits. Only an
// ordinary file the plug-in refuses fails; for others the reason is
// information.
Stage decode_sample(_ICodec* codec, const std::string& in, const std::string& decodedDir, bool png) {
    const ImageFacts facts = image_info(codec, in);
    std::vector<Mode> modes{Mode::Argb};
    // GetImageInfo is asked once, and 8-bit pictures are decoded a second time into gray.
    if (facts.code == 0 && facts.info.bitCount == 8) modes.push_back(Mode::Gray);
    std::string decodeError;
    if (facts.code != 0) decodeError = "refused (GetImageInfo " + std::to_string(facts.code) + "): " + why_no_info(in);
    std::string done;
    // The first error stops the loop. Each mode writes a .bmp named after the input's stem and the
    // mode, and with --png a .png beside it.
    for (Mode m : modes) {
        if (!decodeError.empty()) break;
        const std::string out = (fs::path(decodedDir) / (stem_of(in) + "-" + mode_name(m) + ".bmp")).string();
        decodeError = decode_to_file(codec, in, out, m, facts.info, DecodeRequest{});
        if (decodeError.empty() && png)
            decodeError = decode_to_file(codec, in, fs::path(out).replace_extension(".png").string(), m, facts.info,
                                         DecodeRequest{});
        if (decodeError.empty()) done += std::string(done.empty() ? "" : ", ") + mode_name(m);
    }
    if (decodeError.empty()) return {"; decoded " + done, true, false};
    // Only an ordinary file that the decoder fails on is an error. For other files, the reason
    // goes onto the line without its text up to the first ": ".
    if (ordinary_file(in)) {
        error_line(in, decodeError + " (an ordinary file the decoder must read)");
        return {"; NOT decoded", false, true};
    }
    return {"; not decoded: " + decodeError.substr(decodeError.find(": ") + 2), false, false};
}

}  // namespace

// Every .bmp of a folder: CDib loads it, saves it and loads the copy back
// (it must keep what the save promises), paints it unscaled, and the plug-in
// decodes it into argb (and gray when it has 8 bits). Fails when CDib cannot
// do its part, or the plug-in refuses an ordinary file.
int samples_command(const Args& args) {
    // Each file's decode runs even when CDib could not load the file. The run fails when any file
    // failed or the decoder did not start, though the other stages still run without it.
    args.expect(2, 2, "INDIR OUTDIR");
    const bool png = args.has("--png");
    const std::string inDir = args.operands()[0], outDir = args.operands()[1];
    std::vector<std::string> files;
    if (!list_samples(inDir, &files)) return 1;
    SampleFolders folders;
    if (!make_sample_folders(outDir, &folders)) return 1;
    Decoder decoder;
    const bool haveDecoder = decoder.start(wait_ms(args), false);
    int nSaved = 0, nPainted = 0, nDecoded = 0, failed = 0;
    Progress progress(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& in = files[i];
        const std::string name = name_of(in);
        progress.at(i, name);
        std::string line = name + ": ";
        bool ok = true;
        CDib dib;
        const std::string err = try_load(dib, in);
        if (err.empty()) {
            line += shape(dib) + "; ";
            const Stage saved = save_round_trip(dib, name, folders.saved);
            const Stage painted = paint_sample(dib, in, name, folders.painted, png);
            line += saved.text + painted.text;
            nSaved += saved.done;
            nPainted += painted.done;
            ok = !saved.failed && !painted.failed;
        } else {
            line += "not loaded";
            error_line(in, err);
            ok = false;
        }
        if (haveDecoder) {
            const Stage decoded = decode_sample(decoder.codec(), in, folders.decoded, png);
            line += decoded.text;
            nDecoded += decoded.done;
            ok = ok && !decoded.failed;
        }
        if (!ok) ++failed;
        std::printf("%s\n", line.c_str());
    }
    std::printf("%zu files: %d saved and loaded back, %d painted, %d decoded%s; %d failed\n", files.size(), nSaved,
                nPainted, nDecoded, haveDecoder ? "" : " (no decoder)", failed);
    std::printf("outputs: %s, %s, %s\n", folders.saved.c_str(), folders.painted.c_str(), folders.decoded.c_str());
    return failed || !haveDecoder ? 1 : 0;
}

// Converts each input to PNG or BMP in the output folder (--out wins over -o), named after the
// input's stem. A folder operand is replaced by its regular .bmp and .png files, with the
// extension matched in any case, without recursing, and sorted by path. Any other operand is taken
// as a file.
int convert_command(const Args& args) {
    args.expect(1, static_cast<std::size_t>(-1), "INPUT...");
    std::string to = "png";
    if (const std::string* t = args.value("--to")) to = *t;
    if (to != "png" && to != "bmp") throw UsageError("--to: '" + to + "' is neither png nor bmp");
    std::string outDir = ".";
    if (const std::string* d = args.value("-o")) outDir = *d;
    if (const std::string* d = args.value("--out")) outDir = *d;
    std::vector<std::string> inputs;
    int failed = 0;
    for (const std::string& a : args.operands()) {
        std::error_code ec;
        if (!fs::is_directory(a, ec)) {
            inputs.push_back(a);
            continue;
        }
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(a, ec)) {
            std::error_code ec2;
            if (!e.is_regular_file(ec2)) continue;
            const std::string p = e.path().string();
            std::string ext = e.path().extension().string();
            for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (ext == ".bmp" || ext == ".png") found.push_back(p);
        }
        // A folder that cannot be listed counts as a failure, but the other inputs are still
        // converted.
        if (ec) {
            error_line(a, "cannot list the folder: " + ec.message());
            ++failed;
        }
        std::sort(found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    std::string why;
    // The output folder is made before any conversion; if it cannot be made, nothing is converted.
    if (!toolio::make_folder(outDir, &why)) {
        error_line(outDir, "cannot make the folder: " + why);
        return 1;
    }
    Progress progress(inputs.size());
    int done = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string& in = inputs[i];
        progress.at(i, in);
        const std::string out = (fs::path(outDir) / (stem_of(in) + "." + to)).string();
        CDib dib;
        if (!open_picture(dib, in)) {
            ++failed;
            continue;
        }
        // try_put_dib is tried first. Only for PNG, and only when it fails, is the picture painted
        // onto a canvas and the canvas rows written instead.
        std::string err = try_put_dib(dib, out);
        if (!err.empty() && to == "png") {
            // Compressed pixels: what PaintDIB draws of them.
            RECT r{};
            toolio::Canvas canvas(picture_rect(dib, &r) ? r.right : 0, r.bottom);
            if (canvas.ok() && dib.PaintDIB(canvas.dc(), &r, &r, nullptr) == 1) {
                err = try_put_rows(canvas.rows(), false, out);
                if (err.empty()) verbose_line(in, "converted through PaintDIB");
            }
        }
        if (!err.empty()) {
            error_line(out, err + " (from " + in + ")");
            ++failed;
            continue;
        }
        ++done;
        // The per-file line is left out at quiet verbosity; the summary is always printed.
        if (verbosity() != Verbosity::Quiet) std::printf("%s -> %s: %s\n", in.c_str(), out.c_str(), shape(dib).c_str());
    }
    std::printf("%zu files: %d converted, %d failed\n", inputs.size(), done, failed);
    return failed ? 1 : 0;
}

}  // namespace dibtool
