// The subcommands that reach the decoder plug-in and that take many files:
// info, decode, samples.
#include <cinttypes>
#include <cstring>
#include <cstdio>
#include <filesystem>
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
#include "report.h"

namespace fs = std::filesystem;

namespace dibtool {

namespace {

std::uint32_t wait_ms(const Args& args) {
    const std::string* w = args.value("--wait");
    if (!w) return refhost::kDefaultAttachTimeoutMs;
    const std::int32_t ms = parse_int(*w, "--wait");
    if (ms < 0) throw UsageError("--wait: " + *w + " is negative");
    return static_cast<std::uint32_t>(ms);
}

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string stem_of(const std::string& path) { return fs::path(path).stem().string(); }
std::string name_of(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

int info_command(const Args& args) {
    args.expect(1, static_cast<std::size_t>(-1), "FILE...");
    const bool json = args.has("--json");
    Decoder decoder;
    const bool haveDecoder = decoder.start(wait_ms(args));
    const auto& files = args.operands();
    Progress progress(files.size());
    int cdibRead = 0, decoderRead = 0;
    if (json) std::printf("[\n");
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[i];
        progress.at(i, path);
        CDib dib;
        const std::string notLoaded = try_load(dib, path);
        std::string text = path + ": CDib ", obj = "  {\"file\": " + json_string(path) + ", \"cdib\": ";
        if (notLoaded.empty()) {
            ++cdibRead;
            char row[160];
            std::snprintf(row, sizeof row, "%s, row %lu B, header %lu B, bits %lu B", shape(dib).c_str(),
                          static_cast<unsigned long>(dib.WidthBytes()), static_cast<unsigned long>(dib.GetBILength()),
                          static_cast<unsigned long>(DibSize(dib.GetBits())));
            text += row;
            std::snprintf(row, sizeof row,
                          "{\"width\": %ld, \"height\": %ld, \"bits\": %u, \"rowBytes\": %lu, \"headerBytes\": %lu, "
                          "\"bitsBytes\": %lu}",
                          static_cast<long>(static_cast<LONG>(dib.Width())),
                          static_cast<long>(static_cast<LONG>(dib.Height())), static_cast<unsigned>(dib.GetBitsCount()),
                          static_cast<unsigned long>(dib.WidthBytes()), static_cast<unsigned long>(dib.GetBILength()),
                          static_cast<unsigned long>(DibSize(dib.GetBits())));
            obj += row;
        } else {
            text += "not loaded";
            obj += "{\"error\": " + json_string(notLoaded) + "}";
            error_line(path, "CDib: " + notLoaded);
        }
        text += " | decoder ";
        obj += ", \"decoder\": ";
        if (!haveDecoder) {
            text += "not available";
            obj += "null";
        } else {
            const ImageFacts facts = image_info(decoder.codec(), path);
            if (facts.code == 0) {
                ++decoderRead;
                char row[160];
                std::snprintf(row, sizeof row, "%" PRId32 " x %" PRId32 ", %" PRIu32 " bits", facts.info.width,
                              facts.info.height, facts.info.bitCount);
                text += row;
                std::snprintf(row, sizeof row,
                              "{\"width\": %" PRId32 ", \"height\": %" PRId32 ", \"bits\": %" PRIu32
                              ", \"kind\": %" PRIu32 "}",
                              facts.info.width, facts.info.height, facts.info.bitCount, facts.info.kind);
                obj += row;
            } else {
                const std::string why = "refused (GetImageInfo " + std::to_string(facts.code) + "): " + why_no_info(path);
                text += "refused";
                obj += "{\"error\": " + json_string(why) + "}";
                error_line(path, "decoder: " + why);
            }
        }
        obj += "}";
        if (json)
            std::printf("%s%s\n", obj.c_str(), i + 1 < files.size() ? "," : "");
        else
            std::printf("%s\n", text.c_str());
    }
    if (json)
        std::printf("]\n");
    else if (files.size() > 1)
        std::printf("%zu files: %d read by CDib, %d by the decoder%s\n", files.size(), cdibRead, decoderRead,
                    haveDecoder ? "" : " (not available)");
    const bool allRead = cdibRead == static_cast<int>(files.size()) && decoderRead == static_cast<int>(files.size());
    return allRead ? 0 : 1;
}

int decode_command(const Args& args) {
    args.expect(2, 9, "IN OUT [argb|gray] [DESTX DESTY WIDTH HEIGHT SRCX SRCY]");
    const auto& o = args.operands();
    Mode mode = Mode::Argb;
    std::size_t next = 2;
    if (o.size() > 2 && (o[2] == "argb" || o[2] == "gray")) {
        mode = o[2] == "gray" ? Mode::Gray : Mode::Argb;
        next = 3;
    }
    DecodeRequest req{};
    if (o.size() != next && o.size() != next + 6) {
        if (o.size() == 3) throw UsageError("'" + o[2] + "' is no surface: argb or gray");
        throw UsageError("a rectangle takes six numbers: DESTX DESTY WIDTH HEIGHT SRCX SRCY");
    }
    if (o.size() == next + 6) {
        static const char* const kNames[6] = {"DESTX", "DESTY", "WIDTH", "HEIGHT", "SRCX", "SRCY"};
        std::int32_t* fields[6] = {&req.destX, &req.destY, &req.width, &req.height, &req.srcX, &req.srcY};
        for (int i = 0; i < 6; ++i) *fields[i] = parse_int(o[next + static_cast<std::size_t>(i)], kNames[i]);
    }
    Decoder decoder;
    if (!decoder.start(wait_ms(args))) return 1;
    const ImageFacts facts = image_info(decoder.codec(), o[0]);
    if (facts.code != 0) {
        error_line(o[0], "refused (GetImageInfo " + std::to_string(facts.code) + "): " + why_no_info(o[0]));
        return 1;
    }
    const std::string why = decode_to_file(decoder.codec(), o[0], o[1], mode, facts.info, req);
    if (!why.empty()) {
        error_line(o[0], why);
        return 1;
    }
    std::printf("%s: %" PRId32 " x %" PRId32 ", %s (decoded from %s, %" PRIu32 " bits)\n", o[1].c_str(), facts.info.width,
                facts.info.height < 0 ? -facts.info.height : facts.info.height, mode_name(mode), o[0].c_str(),
                facts.info.bitCount);
    return 0;
}

// Every .bmp of a folder: CDib loads it, saves it and loads the copy back
// (the blocks must match), paints it unscaled, and the plug-in decodes it
// into argb (and gray when it has 8 bits). Fails when CDib cannot do its part,
// or the plug-in refuses an ordinary file.
int samples_command(const Args& args) {
    args.expect(2, 2, "INDIR OUTDIR");
    const std::string inDir = args.operands()[0], outDir = args.operands()[1];
    std::vector<std::string> files;
    std::string why;
    if (!toolio::list_bmp_files(inDir, &files, &why)) {
        error_line(inDir, "cannot list the folder: " + why);
        return 1;
    }
    if (files.empty()) {
        error_line(inDir, "no .bmp files in the folder");
        return 1;
    }
    const std::string saved = (fs::path(outDir) / "saved").string(), painted = (fs::path(outDir) / "painted").string(),
                      decoded = (fs::path(outDir) / "decoded").string();
    for (const std::string& dir : {saved, painted, decoded})
        if (!toolio::make_folder(dir, &why)) {
            error_line(dir, "cannot make the folder: " + why);
            return 1;
        }
    Decoder decoder;
    const bool haveDecoder = decoder.start(wait_ms(args));
    int nSaved = 0, nPainted = 0, nDecoded = 0, failed = 0;
    Progress progress(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& in = files[i];
        const std::string name = name_of(in);
        progress.at(i, name);
        std::string line = name + ": ";
        bool ok = true;
        CDib dib;
        std::string err = try_load(dib, in);
        if (err.empty()) {
            line += shape(dib) + "; ";
            const std::string out = (fs::path(saved) / name).string();
            err = try_save(dib, out);
            CDib again;
            if (err.empty()) err = try_load(again, out);
            const auto same = [](const unsigned char* a, const unsigned char* b) {
                return DibSize(a) == DibSize(b) && (DibSize(a) == 0 || std::memcmp(a, b, DibSize(a)) == 0);
            };
            if (err.empty() && !(same(again.GetBitmapInfo(), dib.GetBitmapInfo()) && same(again.GetBits(), dib.GetBits())))
                err = "the saved copy loads back DIFFERENT";
            if (err.empty()) {
                ++nSaved;
                line += "saved and loaded back";
            } else {
                line += "NOT saved";
                error_line(out, err);
                ok = false;
            }
            // Painted unscaled onto a canvas of its size.
            RECT r{};
            const bool whole = picture_rect(dib, &r);
            toolio::Canvas canvas(whole ? r.right : 0, whole ? r.bottom : 0);
            std::string paintError;
            if (!canvas.ok())
                paintError = "not painted: no canvas of " + shape(dib) + " can be made";
            else if (dib.PaintDIB(canvas.dc(), &r, &r, nullptr) != 1)
                paintError = "not painted: " + why_no_paint(dib, false);
            else if (!toolio::write_bmp((fs::path(painted) / name).string(), canvas.rows(), &why))
                paintError = "painting not written: " + why;
            if (paintError.empty()) {
                ++nPainted;
                line += ", painted";
            } else {
                line += ", not painted";
                error_line(in, paintError);
                bmp::DibFormat f;
                if (bmp::parse_format({dib.GetBitmapInfo(), DibSize(dib.GetBitmapInfo())}, f) == bmp::FormatError::Ok)
                    ok = false;
            }
        } else {
            line += "not loaded";
            error_line(in, err);
            ok = false;
        }
        if (haveDecoder) {
            const ImageFacts facts = image_info(decoder.codec(), in);
            std::vector<Mode> modes{Mode::Argb};
            if (facts.code == 0 && facts.info.bitCount == 8) modes.push_back(Mode::Gray);
            std::string decodeError;
            if (facts.code != 0) decodeError = "refused (GetImageInfo " + std::to_string(facts.code) + "): " + why_no_info(in);
            std::string done;
            for (Mode m : modes) {
                if (!decodeError.empty()) break;
                const std::string out = (fs::path(decoded) / (stem_of(in) + "-" + mode_name(m) + ".bmp")).string();
                decodeError = decode_to_file(decoder.codec(), in, out, m, facts.info, DecodeRequest{});
                if (decodeError.empty()) done += std::string(done.empty() ? "" : ", ") + mode_name(m);
            }
            if (decodeError.empty()) {
                ++nDecoded;
                line += "; decoded " + done;
            } else if (ordinary_file(in)) {
                line += "; NOT decoded";
                error_line(in, decodeError + " (an ordinary file the decoder must read)");
                ok = false;
            } else {
                // Files the plug-in need not read: the reason, as information.
                line += "; not decoded: " + decodeError.substr(decodeError.find(": ") + 2);
            }
        }
        if (!ok) ++failed;
        std::printf("%s\n", line.c_str());
    }
    std::printf("%zu files: %d saved and loaded back, %d painted, %d decoded%s; %d failed\n", files.size(), nSaved,
                nPainted, nDecoded, haveDecoder ? "" : " (no decoder)", failed);
    std::printf("outputs: %s, %s, %s\n", saved.c_str(), painted.c_str(), decoded.c_str());
    return failed || !haveDecoder ? 1 : 0;
}

}  // namespace dibtool
