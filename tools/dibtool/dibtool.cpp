// dibtool: the DIB library and the decoder plug-in from the command line.
// Exit status: 0 done, 1 refused or failed, 2 a usage error.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "cli.h"
#include "commands.h"
#include "report.h"

namespace {

using dibtool::Args;

struct Command {
    const char* name;
    const char* synopsis;
    const char* help;
    int (*run)(const Args&);
    std::initializer_list<const char*> flags;
    std::initializer_list<const char*> valued;
};

const Command kCommands[] = {
    {"info", "info [--json] [--wait MS] FILE...",
     "One row a file: what CDib reads (size, depth, row, header and bits block\n"
     "lengths) and what the decoder plug-in's GetImageInfo reports. --json prints\n"
     "a JSON array of the same, for scripts. Fails when either refuses a file.\n",
     dibtool::info_command, {"--json"}, {"--wait"}},
    {"copy", "copy IN OUT", "Loads IN with CDib and saves it to OUT, byte for byte.\n", dibtool::copy_command, {}, {}},
    {"crop", "crop IN OUT LEFT TOP RIGHT BOTTOM",
     "Cuts a rectangle out of IN (picture coordinates: x from the left, y from the\n"
     "top; RIGHT and BOTTOM exclusive) with CreateSubDib and saves it to OUT.\n",
     dibtool::crop_command, {}, {}},
    {"blit", "blit SRC DEST OUT SX SY DX DY WIDTH HEIGHT",
     "Copies pixels of SRC into DEST with BitBlt and saves the result to OUT. As\n"
     "BitBlt does, it copies the pixels where the rectangle WIDTH x HEIGHT at\n"
     "(SX, SY) and the one at (DX, DY) overlap inside both images, each to the same\n"
     "place it has in SRC. Rows count from the bottom row as stored; both images\n"
     "must have the same depth.\n",
     dibtool::blit_command, {}, {}},
    {"to24", "to24 IN OUT", "Converts a 16-bit 5-6-5 bit-field image to 24 bits with Convert16To24.\n",
     dibtool::to24_command, {}, {}},
    {"paint", "paint IN OUT [--src L,T,R,B] [--dest L,T,R,B] [--canvas W,H]",
     "Draws IN with PaintDIB into a memory device context (the real GDI on\n"
     "Windows, the library's own on Linux) and saves what was drawn as a 32-bit\n"
     ".bmp. By default the whole picture, unscaled, on a canvas of its size;\n"
     "--src picks a rectangle of the picture, --dest where it goes (stretched when\n"
     "the sizes differ), --canvas the canvas size (default: --dest's right, bottom).\n",
     dibtool::paint_command, {}, {"--src", "--dest", "--canvas"}},
    {"decode", "decode [--wait MS] IN OUT [argb|gray] [DESTX DESTY WIDTH HEIGHT SRCX SRCY]",
     "Has the decoder plug-in (loaded through the reference host from dibtool's own\n"
     "folder) decode IN into a surface of the picture's size, all zeros at first:\n"
     "argb (32 bits, the default) or gray (8 bits, 8-bit files only); OUT gets the\n"
     "surface as a .bmp file. The six numbers are a DecodeRequest: the picture's\n"
     "rectangle WIDTH x HEIGHT at (SRCX, SRCY) goes to (DESTX, DESTY), both counted\n"
     "from the top. --wait: how long to wait for another program that is loading\n"
     "the decoder (milliseconds, default 5000).\n",
     dibtool::decode_command, {}, {"--wait"}},
    {"samples", "samples [--wait MS] INDIR OUTDIR",
     "Every .bmp of INDIR: CDib loads it, saves it to OUTDIR/saved and checks that\n"
     "the copy loads back the same; paints it unscaled into OUTDIR/painted; the\n"
     "decoder plug-in decodes it into OUTDIR/decoded (argb, and gray for 8 bits).\n"
     "One line a file and a summary. Fails when CDib cannot do its part or the\n"
     "decoder refuses an ordinary uncompressed bottom-up 8- or 24-bit file.\n",
     dibtool::samples_command, {}, {"--wait"}},
};

void overview(std::FILE* to) {
    std::fputs("usage: dibtool COMMAND ...   (dibtool COMMAND --help for more)\n\n", to);
    for (const Command& c : kCommands) std::fprintf(to, "  dibtool %s\n", c.synopsis);
    std::fputs("\nExit status: 0 done, 1 refused or failed, 2 a usage error.\n", to);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        overview(stderr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        overview(stdout);
        return 0;
    }
    const Command* cmd = nullptr;
    for (const Command& c : kCommands)
        if (name == c.name) cmd = &c;
    if (!cmd) {
        std::fprintf(stderr, "dibtool: unknown command '%s'\n", name.c_str());
        overview(stderr);
        return 2;
    }
    dibtool::install_message_handler();
    try {
        const Args args(argc - 2, argv + 2, cmd->flags, cmd->valued);
        if (args.help()) {
            std::printf("usage: dibtool %s\n\n%s", cmd->synopsis, cmd->help);
            return 0;
        }
        return cmd->run(args);
    } catch (const dibtool::UsageError& e) {
        std::fprintf(stderr, "dibtool %s: %s\nusage: dibtool %s\n", cmd->name, e.what(), cmd->synopsis);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dibtool %s: %s\n", cmd->name, e.what());
        return 1;
    }
}
