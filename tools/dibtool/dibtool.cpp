// dibtool: the DIB library and the decoder plug-in from the command line.
// Exit status: 0 done, 1 refused or failed, 2 a usage error.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "pipes.h"
#include "report.h"

#ifndef DIBTOOL_VERSION
// Used by --version and in the man page's title line when the build does not define
// DIBTOOL_VERSION.
#define DIBTOOL_VERSION "0"
#endif

namespace {

using dibtool::Args;

// One command: everything --help, the man page and the shell completion say
// about it comes from here.
struct Command {
    // Compared with the command word by find, and printed as the completion word and as the case
    // label of the bash completion script.
    const char* name;
    // Printed after "dibtool " in the overview, the help and the man page. Its text is also
    // searched: "RECT" adds kRectNote to the help, and "argb|gray" or "png|bmp" add those words to
    // the completion, so rewording a synopsis changes those outputs.
    const char* synopsis;
    const char* summary;  // one line
    // Several lines, each ending in a newline. command_help prints it right after the usage line,
    // and the man page keeps its line breaks inside .nf/.fi.
    const char* help;
    std::vector<const char*> examples;
    // Called with the arguments after the command word; its return value becomes the process exit
    // status.
    int (*run)(const Args&);
    // Options that take no value. These and the valued ones are handed to Args for parsing and
    // offered by the completion. The global -q, -v and --help are not listed here.
    std::vector<std::string> flags;
    std::vector<std::string> valued;
};

// Shown in the overview and the man page, and appended to a command's help only when its synopsis
// mentions RECT.
const char kRectNote[] =
    "Rectangles count from the picture's top-left corner: WxH+X+Y (width, height,\n"
    "left, top; \"32x16+8+8\") or L,T,R,B (left, top, right, bottom, the last two\n"
    "exclusive: \"8,8,40,24\").\n";

// A function-local static, built on the first call and kept for the whole run, so the pointers
// find returns stay valid. Its order is the order of the overview, the man page and the
// completion.
const std::vector<Command>& commands() {
    static const std::vector<Command> kCommands = {
        {"info", "info [--json] [--require-decoder] [--wait MS] FILE...",
         "what each file holds, as the tool, CDib and the decoder plug-in see it",
         "One row a file: the header as the file has it (version, size, depth,\n"
         "compression, colour-table entries used and stored, masks, direction, row\n"
         "bytes), warnings (cut short, a gap before the pixels), what CDib reads and\n"
         "what the decoder plug-in's GetImageInfo reports. --json prints the same as\n"
         "one JSON object (schema in docs/dibtool.md). Exit status 1 when a file\n"
         "cannot be read as a bitmap; the plug-in's refusals are information, unless\n"
         "--require-decoder (then its absence or a refusal is a failure too).\n",
         {"dibtool info samples/*.bmp", "dibtool info --json photo.bmp > photo.json"},
         dibtool::info_command, {"--json", "--require-decoder"}, {"--wait"}},
        {"copy", "copy IN OUT", "CDib's load and save: a .bmp copy, or a PNG of its pixels",
         "Loads IN with CDib and saves it to OUT with SaveDib2File. OUT ending in .png\n"
         "gets the pixels as PNG instead. The saved .bmp holds the same header fields\n"
         "and pixels, but its bytes can differ from IN's: the save writes the colour\n"
         "table as long as the depth allows (2^n entries, where the file may hold\n"
         "fewer), drops bytes between the colour table and the pixels and after the\n"
         "pixels the header describes, and writes bfOffBits and bfSize for what it\n"
         "wrote. A file cut short is copied as short as it is, with a warning. IN\n"
         "may be a PNG (converted, see paint).\n",
         {"dibtool copy photo.bmp copy.bmp", "dibtool copy photo.bmp photo.png", "cat photo.bmp | dibtool copy - out.bmp"},
         dibtool::copy_command, {}, {}},
        {"crop", "crop IN OUT RECT",
         "cut a rectangle out with CreateSubDib",
         "Cuts RECT out of IN with CreateSubDib and saves it to OUT (.bmp, or .png).\n"
         "The old form LEFT TOP RIGHT BOTTOM (four operands) is still read, for one\n"
         "release.\n",
         {"dibtool crop photo.bmp part.bmp 32x16+8+8", "dibtool crop photo.bmp part.png 8,8,40,24"},
         dibtool::crop_command, {}, {}},
        {"blit", "blit SRC DEST OUT RECT [X,Y]",
         "the library's BitBlt: copy the overlap of two rectangles in place",
         "Copies pixels of SRC into DEST with BitBlt and saves the result to OUT. BitBlt\n"
         "copies only where RECT of SRC and the rectangle of its size at X,Y of DEST\n"
         "(default: RECT's own corner) overlap inside both pictures, each pixel to the\n"
         "place it has in SRC, counted in the library's rows from the bottom: it\n"
         "does not move pixels. To place SRC at an offset, use paste. Both pictures\n"
         "must have the same depth, and be stored bottom-up. A blit that would copy\n"
         "nothing fails (exit status 1) and writes nothing. The old form SX SY DX DY\n"
         "WIDTH HEIGHT (six operands, rows from the bottom) is still read, for one\n"
         "release.\n",
         {"dibtool blit part.bmp photo.bmp out.bmp 32x16+0+0"},
         dibtool::blit_command, {}, {}},
        {"paste", "paste SRC DEST OUT [X,Y]",
         "place SRC at X,Y of DEST, clipped to DEST",
         "Places all of SRC with its top-left corner at X,Y of DEST (default 0,0;\n"
         "also --at X,Y), clipped to DEST, and saves the result to OUT. Any depth the\n"
         "library holds, the same in both (colour indices are copied as they are;\n"
         "a warning says when the colour tables differ), bottom-up or top-down.\n"
         "Compressed pictures and different depths are refused. A paste that lands\n"
         "wholly outside DEST fails (exit status 1) and writes nothing.\n",
         {"dibtool paste logo.bmp photo.bmp out.bmp 10,20", "dibtool paste logo.png photo.bmp out.png --at=-5,0"},
         dibtool::paste_command, {}, {"--at"}},
        {"to24", "to24 IN OUT", "convert a 16-bit 5-6-5 picture to 24 bits",
         "Converts a 16-bit 5-6-5 bit-field image to 24 bits with Convert16To24.\n"
         "Other 16-bit layouts (5-5-5, other masks) are refused: the library's\n"
         "conversion knows 5-6-5 only; paint converts any depth to 32 bits.\n",
         {"dibtool to24 gradient-rgb565.bmp rgb24.bmp"},
         dibtool::to24_command, {}, {}},
        {"paint", "paint IN OUT [--src RECT] [--dest RECT] [--canvas WxH]",
         "draw with PaintDIB and keep what was drawn",
         "Draws IN with PaintDIB into a memory device context (the real GDI on\n"
         "Windows, the library's own on Linux) and saves what was drawn as a 32-bit\n"
         ".bmp, or a .png. By default the whole picture, unscaled, on a canvas of its\n"
         "size; --src picks a rectangle of the picture, --dest where it goes\n"
         "(stretched when the sizes differ), --canvas the canvas size (default:\n"
         "--dest's right, bottom). IN may be a PNG file: it is converted first to an\n"
         "8-bit gray, 24-bit or (with transparency) 32-bit bitmap, which is what the\n"
         "CDib operations then work on. The same holds for copy, crop, blit, paste.\n",
         {"dibtool paint photo.bmp photo.png", "dibtool paint gray-pal8.bmp big.bmp --dest 126x96+0+0"},
         dibtool::paint_command, {}, {"--src", "--dest", "--canvas"}},
        {"decode", "decode [--wait MS] IN OUT [argb|gray] [RECT [X,Y]]",
         "have the decoder plug-in decode into a surface",
         "Has the decoder plug-in (loaded through the reference host from dibtool's own\n"
         "folder) decode IN into a surface of the picture's size, all zeros at first,\n"
         "and writes the surface to OUT (.bmp, or .png). RECT of the picture goes to\n"
         "X,Y of the surface (default: RECT's own corner); without RECT, the whole\n"
         "picture. The plug-in reads 8- and 24-bit bottom-up files. What comes out:\n"
         "  24 bits, argb: the colours, alpha 0xFF.\n"
         "  8 bits, gray: the pixels' gray levels as an 8-bit picture.\n"
         "  8 bits, argb: the gray level in the alpha byte only, colour bytes zero\n"
         "    (a viewer shows black): use gray to see the levels.\n"
         "The old form DESTX DESTY WIDTH HEIGHT SRCX SRCY is still read, for one\n"
         "release. --wait: how long to wait for another program that is loading the\n"
         "decoder (milliseconds, default 5000).\n",
         {"dibtool decode ramp-rgb24.bmp ramp.png", "dibtool decode gray-pal8.bmp gray.png gray",
          "dibtool decode ramp-rgb24.bmp rect.bmp argb 16x8+4+2 10,20"},
         dibtool::decode_command, {}, {"--wait"}},
        {"convert", "convert [--to png|bmp] [-o DIR] INPUT...",
         "convert files or folders of them into a folder",
         "Converts every INPUT file, and every .bmp and .png of every INPUT folder, into\n"
         "DIR (-o or --out; default: the current folder) as NAME.png (--to png, the\n"
         "default) or NAME.bmp. .bmp files go to PNG through their pixels (compressed\n"
         "ones through PaintDIB); PNG files to .bmp through CDib's save. One line a\n"
         "file, a progress line on a terminal, a summary; a file that fails does not\n"
         "stop the others, and makes the exit status 1.\n",
         {"dibtool convert -o pngs samples/", "dibtool convert --to bmp -o bmps shots/*.png"},
         dibtool::convert_command, {}, {"--to", "-o", "--out"}},
        {"samples", "samples [--png] [--wait MS] INDIR OUTDIR",
         "the self-test: load, save, paint and decode every .bmp of a folder",
         "Every .bmp of INDIR: CDib loads it, saves it to OUTDIR/saved and loads the\n"
         "copy back, which must keep what the save promises (the header fields, the\n"
         "colour entries the file has, the pixels; a longer colour table is no\n"
         "difference); paints it unscaled into OUTDIR/painted; the decoder plug-in\n"
         "decodes it into OUTDIR/decoded (argb, and gray for 8 bits). --png writes a\n"
         ".png beside each painted and decoded .bmp. One line a file and a summary.\n"
         "Fails when CDib cannot do its part or the decoder refuses an ordinary\n"
         "uncompressed bottom-up 8- or 24-bit file.\n",
         {"dibtool samples samples out"},
         dibtool::samples_command, {"--png"}, {"--wait"}},
    };
    return kCommands;
}

// Printed by the overview and in the man page's DESCRIPTION. The -q/-v part matches the loop in
// main that reads those options before the command word.
const char kGlobal[] =
    "Options for every command: -h, --help; -q, --quiet (errors only); -v,\n"
    "--verbose; --opt=value or --opt value. \"-\" names standard input or output\n"
    "(\"png:-\" writes PNG there); status lines go to standard error.\n";

// Shared by the overview and the man page's EXIT STATUS section.
const char kExit[] = "Exit status: 0 done, 1 refused or failed (a file, a picture), 2 a usage error.\n";

// Goes to stderr for usage errors, exit 2, and to stdout when help is asked for, exit 0.
void overview(std::FILE* to) {
    std::fputs("usage: dibtool COMMAND ...   (dibtool help COMMAND, or dibtool COMMAND --help)\n\n", to);
    for (const Command& c : commands()) std::fprintf(to, "  dibtool %s\n", c.synopsis);
    std::fprintf(to, "\n%s%s\n%s", kRectNote, kGlobal, kExit);
    std::fputs("dibtool --version prints the version.\n", to);
}

void command_help(const Command& c) {
    std::printf("usage: dibtool %s\n\n%s", c.synopsis, c.help);
    // The synopses of crop, blit, decode and paint contain RECT (paint through "--src RECT"), so
    // these four get the rectangle note.
    if (std::strstr(c.synopsis, "RECT")) std::printf("\n%s", kRectNote);
    std::printf("\nExamples:\n");
    for (const char* e : c.examples) std::printf("  %s\n", e);
}

// roff text: backslashes and leading dots escaped.
std::string roff(const std::string& s) {
    // Collects the escaped text, which is as long as s or longer.
    std::string out;
    bool lineStart = true;
    for (char ch : s) {
        // A line starting with '.' or '\'' would be read as a roff request. The zero-width \& in
        // front keeps it as text. lineStart begins true, so the first character of s is covered
        // too.
        if (lineStart && (ch == '.' || ch == '\'')) out += "\\&";
        // A backslash becomes \e, roff's printed backslash. A '-' becomes \- so option names such
        // as --json keep plain hyphen-minus characters.
        if (ch == '\\') out += "\\e";
        else if (ch == '-') out += "\\-";
        else out += ch;
        // Only a newline starts a new line, so only the character after one is checked for a
        // leading dot.
        lineStart = ch == '\n';
    }
    return out;
}

void man_page() {
    // The date field is left empty.
    std::printf(".TH DIBTOOL 1 \"\" \"bmpkit %s\" \"User Commands\"\n", DIBTOOL_VERSION);
    std::printf(".SH NAME\ndibtool \\- device-independent bitmaps and .bmp files from the command line\n");
    std::printf(".SH SYNOPSIS\n");
    // Each synopsis goes on its own line with .br, after a bold "dibtool".
    for (const Command& c : commands()) std::printf(".B dibtool\n%s\n.br\n", roff(c.synopsis).c_str());
    std::printf(".SH DESCRIPTION\n%s.PP\n%s", roff(kRectNote).c_str(), roff(kGlobal).c_str());
    std::printf(".SH COMMANDS\n");
    for (const Command& c : commands()) {
        // Each command becomes a subsection named by its synopsis. Its help and examples sit in
        // no-fill blocks, so their own line breaks survive.
        std::printf(".SS %s\n.nf\n%s.fi\n.PP\nExamples:\n.nf\n", roff(c.synopsis).c_str(), roff(c.help).c_str());
        for (const char* e : c.examples) std::printf("  %s\n", roff(e).c_str());
        std::printf(".fi\n");
    }
    std::printf(".SH EXIT STATUS\n%s", roff(kExit).c_str());
}

// Writes a bash completion function to stdout. For the first word it offers the command names plus
// help, --help and --version. After a command word it offers that command's options.
void bash_completion() {
    std::printf("# bash completion for dibtool, made by dibtool --completion bash\n_dibtool() {\n"
                "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
                "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n    COMPREPLY=($(compgen -W \"");
    for (const Command& c : commands()) std::printf("%s ", c.name);
    // --man and --completion are not in this word list.
    std::printf("help --help --version\" -- \"$cur\")); return\n  fi\n  local opts\n  case ${COMP_WORDS[1]} in\n");
    for (const Command& c : commands()) {
        std::printf("    %s) opts=\"", c.name);
        for (const std::string& f : c.flags) std::printf("%s ", f.c_str());
        for (const std::string& v : c.valued) std::printf("%s ", v.c_str());
        // These words come only from the synopsis text: decode gets argb and gray, convert gets
        // png and bmp.
        if (std::strstr(c.synopsis, "argb|gray")) std::printf("argb gray ");
        if (std::strstr(c.synopsis, "png|bmp")) std::printf("png bmp ");
        std::printf("--help --quiet --verbose\";;\n");
    }
    // After "help", the words offered are the command names.
    std::printf("    help) opts=\"");
    for (const Command& c : commands()) std::printf("%s ", c.name);
    // An option prefix, or a word after help, gets only the listed words. Any other word gets file
    // names first, then the listed words.
    std::printf("\";;\n  esac\n"
                "  if [[ $cur == -* ]] || [ \"${COMP_WORDS[1]}\" = help ]; then\n"
                "    COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
                "  else\n    COMPREPLY=($(compgen -f -- \"$cur\") $(compgen -W \"$opts\" -- \"$cur\"))\n  fi\n}\n"
                "complete -o filenames -F _dibtool dibtool\n");
}

// A linear search by exact name. Returns nullptr for an unknown name, and every caller then exits
// with status 2.
const Command* find(const std::string& name) {
    for (const Command& c : commands())
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // Runs before any argument handling or output.
    dibtool::binary_stdio();
    if (argc < 2) {
        overview(stderr);
        return 2;
    }
    std::string name = argv[1];
    // Global options before the command.
    int first = 1;
    // Only these four options are read before the command word. Options after it go through Args,
    // which gets this command's flags and valued lists.
    while (first < argc && (std::strcmp(argv[first], "-q") == 0 || std::strcmp(argv[first], "--quiet") == 0 ||
                            std::strcmp(argv[first], "-v") == 0 || std::strcmp(argv[first], "--verbose") == 0)) {
        // "-q" has 'q' at index 1 and "--quiet" at index 2. "-v" has '\0' at index 2 and
        // "--verbose" has 'v' there, so both select Verbose. The last option wins: "-q -v" ends
        // Verbose.
        dibtool::set_verbosity(argv[first][1] == 'q' || argv[first][2] == 'q' ? dibtool::Verbosity::Quiet
                                                                               : dibtool::Verbosity::Verbose);
        ++first;
    }
    // Only global options and no command word: a usage error, as with no arguments at all.
    if (first >= argc) {
        overview(stderr);
        return 2;
    }
    name = argv[first];
    if (name == "--help" || name == "-h") {
        overview(stdout);
        return 0;
    }
    if (name == "help") {
        // "help" alone prints the overview. "help X" prints X's help, and words after X are
        // ignored.
        if (first + 1 >= argc) {
            overview(stdout);
            return 0;
        }
        const Command* c = find(argv[first + 1]);
        if (!c) {
            std::fprintf(stderr, "dibtool: unknown command '%s'\n", argv[first + 1]);
            return 2;
        }
        command_help(*c);
        return 0;
    }
    // Like --man and --completion, this is recognised only as the first word after the global
    // options.
    if (name == "--version") {
        std::printf("dibtool (bmpkit) %s\n", DIBTOOL_VERSION);
        return 0;
    }
    if (name == "--man") {
        man_page();
        return 0;
    }
    if (name == "--completion") {
        // Only the shell name "bash" is accepted. Anything else, or nothing, is a usage error.
        if (first + 1 >= argc || std::strcmp(argv[first + 1], "bash") != 0) {
            std::fprintf(stderr, "dibtool: --completion bash\n");
            return 2;
        }
        bash_completion();
        return 0;
    }
    const Command* cmd = find(name);
    if (!cmd) {
        std::fprintf(stderr, "dibtool: unknown command '%s'\n", name.c_str());
        overview(stderr);
        return 2;
    }
    // Installed only once a real command is about to run, not for help, version, man or completion
    // output.
    dibtool::install_message_handler();
    try {
        // Everything after the command word goes to Args, checked against this command's option
        // lists. A UsageError thrown here, or by run, ends in status 2 with the synopsis.
        const Args args(std::vector<std::string>(argv + first + 1, argv + argc), cmd->flags, cmd->valued);
        // --help given after the command prints its help and exits 0 without running the command.
        if (args.help()) {
            command_help(*cmd);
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
