// Every operation of CDib that allocates or does file work, with each of its
// allocations and file calls made to fail in turn: the result, the object,
// the target and the files are as after any other failure of that kind, and
// nothing is left allocated or open.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "DibFaults.h"
#include "fault_util.h"
#include "save_replace_util.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

// ---- Pictures ----------------------------------------------------------------------

// 24 bits, 30 x 20, every row held.
void picture24(CDib& dib) {
    // Rows of 30 pixels at 3 bytes are 90 bytes, padded to 92 (the next multiple of four), so the
    // 20 rows take 1840 bytes.
    dib.AttachDib(block_of(InfoHeader{40, 30, 20}.bytes()), block_of(pattern(92 * 20, 3)));
}

// 8 bits, 21 x 13, a full colour table, every row held.
Bytes pal8_header() {
    InfoHeader h{40, 21, 13};
    h.bitCount = 8;
    Bytes b = h.bytes();
    // 1024 bytes hold 256 colour entries of 4 bytes each, the full table for 8 bits per pixel,
    // placed right after the 40-byte header.
    const Bytes table = pattern(1024, 5);
    b.insert(b.end(), table.begin(), table.end());
    return b;
}
// Rows of 21 one-byte pixels pad to 24 bytes, so the 13 rows take 312 bytes.
void pal8(CDib& dib) { dib.AttachDib(block_of(pal8_header()), block_of(pattern(24 * 13, 7))); }

// 16-bit 5-6-5 bit fields, 9 x 7 (rows of 20 bytes).
void rgb565(CDib& dib) {
    InfoHeader h{40, 9, 7};
    h.bitCount = 16;
    h.compression = 3;
    Bytes b = h.bytes();
    // The three masks follow the 40-byte header at offsets 40, 44 and 48: five bits, then six,
    // then five, from the top of each 16-bit pixel; rows of 9 x 2 = 18 bytes pad to 20.
    put32(b, 40, 0xF800);
    put32(b, 44, 0x07E0);
    put32(b, 48, 0x001F);
    dib.AttachDib(block_of(b), block_of(pattern(20 * 7, 11)));
}

// ---- What an operation works on ------------------------------------------------------

struct World {
    // Declared before the paths, so it exists when input and output are built from it.
    TempDir tmp;
    std::string input = tmp.path("in.bmp");
    std::string output = tmp.path("out.bmp");
    CDib dib;     // the object the operation is called on
    CDib target;  // the object it gives an image, or assigns to
};

// The blocks of an object, byte for byte, and which of them are missing.
struct ObjectState {
    // Whether each block pointer was present, kept apart from the bytes so a missing block and an
    // empty one are told apart.
    bool hasHeader = false, hasBits = false;
    Bytes header, bits;
    bool operator==(const ObjectState& o) const {
        return hasHeader == o.hasHeader && hasBits == o.hasBits && header == o.header && bits == o.bits;
    }
};

// Reads an object's blocks by detaching both pointers, copying their bytes, then attaching the
// same pointers back, so the object ends holding what it held before.
ObjectState state_of(CDib& dib) {
    unsigned char* header = nullptr;
    unsigned char* bits = nullptr;
    // GetBits answers by the header block; take both pointers as they are.
    dib.DetachDib(&header, &bits);
    ObjectState s{header != nullptr, bits != nullptr, bytes_of(header), bytes_of(bits)};
    // Hands the blocks back to the object; without it, taking the state would itself empty the
    // object and free nothing.
    dib.AttachDib(header, bits);
    return s;
}

// The files of the folder and the output file's bytes.
struct FilesState {
    std::vector<std::string> names;
    bool outputExists = false;
    Bytes output;
    bool operator==(const FilesState& o) const {
        return names == o.names && outputExists == o.outputExists && output == o.output;
    }
};

// Taken before a failing run and compared after it, so a changed output, a removed old file or a
// left-over extra file in the folder all show.
FilesState files_of(const World& w) {
    return FilesState{names_in(w.tmp.dir()), file_exists(w.output), read_file(w.output)};
}

// What each case checks after a failure.
enum Check : unsigned {
    // Bit flags, combined with | in a case's checks; a case may ask for several.
    kObjectEmpty = 1u << 0,
    kObjectAsBefore = 1u << 1,
    kTargetEmpty = 1u << 2,
    kTargetAsBefore = 1u << 3,
};

// How an operation reports a failed allocation: a zero result, or std::bad_alloc passed out to the
// caller, as from a copy constructor or an assignment that has no result to give.
enum class AllocFailure { ReturnsZero, RaisesBadAlloc };

struct OperationCase {
    const char* name;
    void (*prepare)(World&);
    // Gives 1 when the operation worked.
    int (*run)(World&);
    DibFaultSite uses;  // the sites a run that works goes through; every other site it must not
    AllocFailure allocFailure;
    // Check bits tested after each failed run.
    unsigned checks;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const OperationCase& c, std::ostream* out) { *out << c.name; }

// A load may not write, flush or rename, and a save may not read, query the length or allocate;
// each case's counting run checks this.
constexpr DibFaultSite kLoadSites = DibFaultSite::FileOpen | DibFaultSite::FileRead | DibFaultSite::FileLength |
                                    DibFaultSite::FileClose | DibFaultSite::Alloc;
constexpr DibFaultSite kSaveSites = DibFaultSite::FileOpen | DibFaultSite::FileWrite | DibFaultSite::FileFlush |
                                    DibFaultSite::FileClose | DibFaultSite::FileRename;

const OperationCase kCases[] = {
    {"load_over_an_image",
     [](World& w) {
         CDib file;
         pal8(file);
         // The input is written by a save in prepare, before any fault is armed, so only the
         // load's own calls are counted.
         ASSERT_EQ(file.SaveDib2File(w.input.c_str()), 1);
         picture24(w.dib);
     },
     [](World& w) { return w.dib.LoadFile2Dib(w.input.c_str()); }, kLoadSites, AllocFailure::ReturnsZero,
     kObjectEmpty},
    {"load_file_ending_at_its_pixels",
     [](World& w) {
         // A file whose pixel part is empty, so it ends where its pixels start.
         ASSERT_TRUE(write_file(w.input, bmp_file(InfoHeader{40, 5, 5}.bytes(), {})));
         rgb565(w.dib);
     },
     [](World& w) { return w.dib.LoadFile2Dib(w.input.c_str()); }, kLoadSites, AllocFailure::ReturnsZero,
     kObjectEmpty},
    {"save_over_an_old_file",
     [](World& w) {
         // An old 700-byte file stands at the output; a failed save must leave it byte for byte.
         ASSERT_TRUE(write_file(w.output, pattern(700, 13)));
         pal8(w.dib);
     },
     [](World& w) { return w.dib.SaveDib2File(w.output.c_str()); }, kSaveSites, AllocFailure::ReturnsZero,
     kObjectAsBefore},
    {"save_a_new_file", [](World& w) { picture24(w.dib); },
     [](World& w) { return w.dib.SaveDib2File(w.output.c_str()); }, kSaveSites, AllocFailure::ReturnsZero,
     kObjectAsBefore},
    {"copy_construction", [](World& w) { pal8(w.dib); },
     [](World& w) {
         CDib copy(w.dib);
         // Gives 1 only when the copy holds both blocks.
         return copy.GetBitmapInfo() && copy.GetBits() ? 1 : 0;
     },
     DibFaultSite::Alloc, AllocFailure::RaisesBadAlloc, kObjectAsBefore},
    {"copy_construction_of_bits_only",
     [](World& w) { w.dib.AttachDib(nullptr, block_of(pattern(40, 1))); },
     [](World& w) {
         CDib copy(w.dib);
         unsigned char *header, *bits;
         copy.DetachDib(&header, &bits);
         // The copy must likewise hold bits and no header; the bits it gave up are freed here.
         const int ok = !header && bits ? 1 : 0;
         DibFree(bits);
         return ok;
     },
     DibFaultSite::Alloc, AllocFailure::RaisesBadAlloc, kObjectAsBefore},
    {"assignment_over_an_image",
     [](World& w) {
         rgb565(w.dib);
         picture24(w.target);
     },
     [](World& w) {
         // Assignment has no result, so its only failure is the std::bad_alloc it raises.
         w.target = w.dib;
         return 1;
     },
     DibFaultSite::Alloc, AllocFailure::RaisesBadAlloc, kObjectAsBefore | kTargetAsBefore},
    {"assignment_of_a_header_only_object",
     [](World& w) {
         w.dib.AttachDib(block_of(InfoHeader{40, 3, 3}.bytes()), nullptr);
         pal8(w.target);
     },
     [](World& w) {
         w.target = w.dib;
         return 1;
     },
     DibFaultSite::Alloc, AllocFailure::RaisesBadAlloc, kObjectAsBefore | kTargetAsBefore},
    {"sub_image_into_a_target_holding_one",
     [](World& w) {
         pal8(w.dib);
         picture24(w.target);
     },
     [](World& w) {
         // A rectangle inside the 21 x 13 picture, with left, top, right and bottom as listed.
         RECT r{2, 3, 17, 11};
         return w.dib.CreateSubDib(&w.target, r);
     },
     DibFaultSite::Alloc, AllocFailure::ReturnsZero, kObjectAsBefore | kTargetEmpty},
    {"sub_image_of_bit_fields",
     [](World& w) { rgb565(w.dib); },
     [](World& w) {
         // The whole 9 x 7 picture as the rectangle.
         RECT r{0, 0, 9, 7};
         return w.dib.CreateSubDib(&w.target, r);
     },
     DibFaultSite::Alloc, AllocFailure::ReturnsZero, kObjectAsBefore | kTargetEmpty},
    {"conversion_into_a_target_holding_an_image",
     [](World& w) {
         rgb565(w.dib);
         pal8(w.target);
     },
     [](World& w) { return w.dib.Convert16To24(&w.target); }, DibFaultSite::Alloc, AllocFailure::ReturnsZero,
     kObjectAsBefore | kTargetAsBefore},
    {"conversion_in_place", [](World& w) { rgb565(w.dib); },
     [](World& w) { return w.dib.Convert16To24(&w.dib); }, DibFaultSite::Alloc, AllocFailure::ReturnsZero,
     kObjectAsBefore},
};

// Every site is tried for every case, so the sites a case must not touch are checked to stay at
// zero calls.
constexpr DibFaultSite kEverySite[] = {DibFaultSite::FileOpen,  DibFaultSite::FileRead,  DibFaultSite::FileLength,
                                       DibFaultSite::FileWrite, DibFaultSite::FileFlush, DibFaultSite::FileClose,
                                       DibFaultSite::FileRename, DibFaultSite::Alloc};

const char* site_name(DibFaultSite site) {
    switch (site) {
    case DibFaultSite::FileOpen: return "open";
    case DibFaultSite::FileRead: return "read";
    case DibFaultSite::FileLength: return "length";
    case DibFaultSite::FileWrite: return "write";
    case DibFaultSite::FileFlush: return "flush";
    case DibFaultSite::FileClose: return "close";
    case DibFaultSite::FileRename: return "rename";
    case DibFaultSite::Alloc: return "alloc";
    default: return "?";
    }
}

// True when the bit of site is set in the combined sites.
bool uses(DibFaultSite sites, DibFaultSite site) {
    return (static_cast<unsigned>(sites) & static_cast<unsigned>(site)) != 0;
}

struct Outcome {
    int result = -1;  // -1 when it raised
    bool fileError = false;
    bool badAlloc = false;
    // The messages shown during the run, each as a pair; a failed open must give exactly one.
    std::vector<std::pair<std::string, std::string>> messages;
};

// Runs the case under message capture; only DibFileError and std::bad_alloc are caught, so any
// other exception leaves the test, and the result stays -1 whenever one was raised.
Outcome run_case(const OperationCase& c, World& w) {
    MessageCapture capture;
    Outcome o;
    try {
        o.result = c.run(w);
    } catch (const DibFileError& e) {
        o.fileError = true;
        EXPECT_NE(e.osError(), 0);
    } catch (const std::bad_alloc&) {
        o.badAlloc = true;
    }
    o.messages = capture.messages();
    return o;
}

class OperationFaults : public ::testing::TestWithParam<OperationCase> {};

TEST_P(OperationFaults, EveryFailingCallEndsTheOperationCleanly) {
    const OperationCase& c = GetParam();
    // Taken before any run; a negative count means it cannot be taken, and the check at the end is
    // skipped.
    const int descriptors = open_descriptors();
    int failures = 0;
    for (DibFaultSite site : kEverySite) {
        // A run that works, counted at this site alone.
        unsigned long calls = 0;
        {
            AllocCount allocs;
            {
                World w;
                c.prepare(w);
                ASSERT_FALSE(::testing::Test::HasFatalFailure());
                Outcome o;
                {
                    // An arm count of 0 counts the calls at the site without failing any; the
                    // count is read before the object leaves scope.
                    ArmedFaults counting(site, 0);
                    o = run_case(c, w);
                    calls = counting.count();
                }
                // The run must work with counting alone, so in the failing runs the only failure
                // is the armed one.
                ASSERT_EQ(o.result, 1) << "the operation fails without faults";
                EXPECT_TRUE(o.messages.empty());
            }
            // Read after the World's scope ends, so the objects' own blocks are freed by then and
            // anything still held is a leak.
            EXPECT_EQ(allocs.read().held, 0) << "a run that works leaves blocks allocated";
        }
        if (uses(c.uses, site)) {
            EXPECT_GT(calls, 0u) << site_name(site) << " never reached";
        } else {
            EXPECT_EQ(calls, 0u) << "an unexpected call at " << site_name(site);
        }

        // Makes each call at the site fail in turn: a run that allocates twice gives an alloc run
        // failing call 1 and another failing call 2.
        for (unsigned long n = 1; n <= calls; ++n) {
            SCOPED_TRACE(std::string(site_name(site)) + " call " + std::to_string(n) + " of " +
                         std::to_string(calls) + " fails");
            AllocCount allocs;
            {
                World w;
                c.prepare(w);
                ASSERT_FALSE(::testing::Test::HasFatalFailure());
                // Taken after prepare and before arming, as the state a failure must keep.
                const ObjectState object = state_of(w.dib);
                const ObjectState target = state_of(w.target);
                const FilesState files = files_of(w);

                Outcome o;
                {
                    ArmedFaults failing(site, n);
                    o = run_case(c, w);
                    // A count of exactly n means the failing call was the last at this site.
                    EXPECT_EQ(failing.count(), n) << "the operation went on after the failure";
                }
                ++failures;

                // The result the failure rows give for this kind of failure.
                if (site == DibFaultSite::Alloc && c.allocFailure == AllocFailure::RaisesBadAlloc) {
                    EXPECT_TRUE(o.badAlloc) << "have result " << o.result << ", want std::bad_alloc";
                } else if (site == DibFaultSite::Alloc) {
                    EXPECT_EQ(o.result, 0);
                    EXPECT_FALSE(o.fileError || o.badAlloc);
                } else if (site == DibFaultSite::FileOpen) {
                    EXPECT_EQ(o.result, 0);
                    ASSERT_EQ(o.messages.size(), 1u);
                    EXPECT_EQ(o.messages[0].first, kCannotOpenGbk);
                    EXPECT_EQ(o.messages[0].second, "error");
                } else {
                    // A read, length, write, flush, close or rename that fails must raise
                    // DibFileError.
                    EXPECT_TRUE(o.fileError) << "have result " << o.result << ", want DibFileError";
                }
                if (site != DibFaultSite::FileOpen) {
                    EXPECT_TRUE(o.messages.empty());
                }

                // Each set bit of the case's checks adds one comparison.
                if (c.checks & kObjectEmpty) {
                    EXPECT_EQ(state_of(w.dib), ObjectState{}) << "the object is not empty";
                }
                if (c.checks & kObjectAsBefore) {
                    EXPECT_EQ(state_of(w.dib), object) << "the object changed";
                }
                if (c.checks & kTargetEmpty) {
                    EXPECT_EQ(state_of(w.target), ObjectState{}) << "the target is not empty";
                }
                if (c.checks & kTargetAsBefore) {
                    EXPECT_EQ(state_of(w.target), target) << "the target changed";
                }
                // Nothing the operation writes is touched: the old file stays,
                // no new or temporary file appears.
                EXPECT_EQ(files_of(w), files) << "the files changed";
            }
            // Checked outside the World, as in the counting run, so a block kept after the failure
            // counts as held.
            EXPECT_EQ(allocs.read().held, 0) << "a failed run leaves blocks allocated";
        }
    }
    // A case that reached no site would test nothing.
    EXPECT_GT(failures, 0);
    if (descriptors >= 0) {
        EXPECT_EQ(open_descriptors(), descriptors) << "a file stayed open";
    }
    EXPECT_TRUE(no_leaks_found());
}

// Each instance is named by its case's name, which consists only of letters and underscores.
INSTANTIATE_TEST_SUITE_P(Table, OperationFaults, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OperationCase>& i) { return std::string(i.param.name); });

// A load that a read or the length query ends is an error like any other:
// the object holds nothing, not a block of bytes that were never read.
TEST(LoadFaults, ReadErrorsLeaveTheObjectEmptyAtEveryBlock) {
    TempDir tmp;
    const std::string path = tmp.path("p.bmp");
    {
        CDib file;
        pal8(file);
        ASSERT_EQ(file.SaveDib2File(path.c_str()), 1);
    }
    // The file header, the header block, then the bits block.
    for (unsigned long n = 1; n <= 3; ++n) {
        // Each round starts from a full object, so an empty one afterwards shows the failed load
        // cleared it.
        CDib dib;
        picture24(dib);
        {
            ArmedFaults failing(DibFaultSite::FileRead, n);
            // The nth read fails: the file header, the header block or the bits block.
            EXPECT_THROW(dib.LoadFile2Dib(path.c_str()), DibFileError) << "read " << n;
        }
        EXPECT_EQ(dib.GetBitmapInfo(), nullptr) << "read " << n;
        EXPECT_EQ(state_of(dib), ObjectState{}) << "read " << n;
        // The object loads again afterwards.
        ASSERT_EQ(dib.LoadFile2Dib(path.c_str()), 1);
        // 21 is the width of the saved 8-bit picture, so the reload read the file in full.
        EXPECT_EQ(dib.Width(), 21u);
    }
}

}  // namespace
