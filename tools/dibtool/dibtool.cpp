// dibtool: the DIB library from the command line.
//
//   dibtool info FILE...            what CDib reads from each file
//   dibtool copy IN OUT             load and save again
//   dibtool crop IN OUT L T R B     cut a rectangle (picture coordinates) out
//   dibtool to24 IN OUT             convert a 16-bit 5-6-5 image to 24 bits
//   dibtool samples INDIR OUTDIR    load, report and re-save every .bmp of a folder,
//                                   then check that each saved file loads back
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Dibdll.h"

namespace fs = std::filesystem;

namespace {

int usage() {
    std::fputs(
        "usage: dibtool info FILE...\n"
        "       dibtool copy IN OUT\n"
        "       dibtool crop IN OUT LEFT TOP RIGHT BOTTOM\n"
        "       dibtool to24 IN OUT\n"
        "       dibtool samples INDIR OUTDIR\n",
        stderr);
    return 2;
}

void report(const char* name, CDib& dib) {
    std::printf("%s: %ld x %ld, %u bits, row %lu bytes, header %lu bytes (block %lu), bits block %lu bytes\n", name,
                static_cast<long>(static_cast<LONG>(dib.Width())), static_cast<long>(static_cast<LONG>(dib.Height())),
                static_cast<unsigned>(dib.GetBitsCount()), static_cast<unsigned long>(dib.WidthBytes()),
                static_cast<unsigned long>(dib.GetBILength()),
                static_cast<unsigned long>(DibSize(dib.GetBitmapInfo())),
                static_cast<unsigned long>(DibSize(dib.GetBits())));
}

bool load(CDib& dib, const std::string& path) {
    if (dib.LoadFile2Dib(path.c_str()) == 1) return true;
    std::fprintf(stderr, "%s: not loaded\n", path.c_str());
    return false;
}

bool save(CDib& dib, const std::string& path) {
    if (dib.SaveDib2File(path.c_str()) == 1) return true;
    std::fprintf(stderr, "%s: not saved\n", path.c_str());
    return false;
}

bool same_block(const unsigned char* a, const unsigned char* b) {
    return DibSize(a) == DibSize(b) && (DibSize(a) == 0 || std::memcmp(a, b, DibSize(a)) == 0);
}

int info(int argc, char** argv) {
    int rc = 0;
    for (int i = 2; i < argc; ++i) {
        CDib dib;
        if (!load(dib, argv[i])) {
            rc = 1;
            continue;
        }
        report(argv[i], dib);
    }
    return rc;
}

int samples(const std::string& inDir, const std::string& outDir) {
    std::error_code ec;
    fs::create_directories(outDir, ec);
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(inDir, ec))
        if (e.is_regular_file() && e.path().extension() == ".bmp") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "%s: no .bmp files\n", inDir.c_str());
        return 1;
    }
    int failed = 0;
    for (const fs::path& in : files) {
        const std::string name = in.filename().string();
        const std::string out = (fs::path(outDir) / name).string();
        CDib dib;
        if (!load(dib, in.string()) || !save(dib, out)) {
            ++failed;
            continue;
        }
        report(name.c_str(), dib);
        CDib again;
        const bool same = load(again, out) && same_block(again.GetBitmapInfo(), dib.GetBitmapInfo()) &&
                          same_block(again.GetBits(), dib.GetBits());
        std::printf("  saved %s (%ju bytes), %s\n", out.c_str(), static_cast<std::uintmax_t>(fs::file_size(out, ec)),
                    same ? "loads back identical" : "DIFFERS when loaded back");
        if (!same) ++failed;
    }
    std::printf("%zu files, %d failed\n", files.size(), failed);
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    try {
        if (cmd == "info" && argc >= 3) return info(argc, argv);
        if (cmd == "samples" && argc == 4) return samples(argv[2], argv[3]);
        if (cmd == "copy" && argc == 4) {
            CDib dib;
            return load(dib, argv[2]) && save(dib, argv[3]) ? 0 : 1;
        }
        if (cmd == "crop" && argc == 8) {
            CDib dib, part;
            if (!load(dib, argv[2])) return 1;
            const RECT r{std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])};
            if (dib.CreateSubDib(&part, r) != 1) {
                std::fprintf(stderr, "crop refused\n");
                return 1;
            }
            report(argv[3], part);
            return save(part, argv[3]) ? 0 : 1;
        }
        if (cmd == "to24" && argc == 4) {
            CDib dib, out;
            if (!load(dib, argv[2])) return 1;
            if (dib.Convert16To24(&out) != 1) {
                std::fprintf(stderr, "conversion refused: not a 16-bit bit-field image\n");
                return 1;
            }
            report(argv[3], out);
            return save(out, argv[3]) ? 0 : 1;
        }
    } catch (const DibFileError& e) {
        std::fprintf(stderr, "file error: %s (%d)\n", e.what(), e.osError());
        return 1;
    }
    return usage();
}
