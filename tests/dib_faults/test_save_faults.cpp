// A save that fails at any step leaves the old file as it was and no new
// file behind: every write, the flush, the close and the rename are made to
// fail in turn.
#include <gtest/gtest.h>

#include <filesystem>

#include "DibFaults.h"
#include "fault_util.h"
#include "save_replace_util.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

// A 24-bit 100 x 40 picture with all of its 12000 bytes of rows.
void make_picture(CDib& dib) {
    dib.AttachDib(block_of(InfoHeader{40, 100, 40}.bytes()), block_of(pattern(12000, 3)));
}

struct OldFile {
    const char* name;
    bool exists;
    std::size_t size;
};

void PrintTo(const OldFile& old, std::ostream* out) { *out << old.name; }

class SaveFaults : public ::testing::TestWithParam<OldFile> {};

TEST_P(SaveFaults, EveryFailingStepLeavesTheTargetAsItWas) {
    const OldFile& old = GetParam();
    TempDir tmp;
    MessageCapture messages;
    const std::string target = tmp.path("picture.bmp");
    const Bytes oldBytes = pattern(old.size, 9);
    auto put_old_file = [&] {
        if (old.exists) {
            ASSERT_TRUE(write_file(target, oldBytes));
        } else {
            std::error_code ec;
            fs::remove(target, ec);
        }
    };
    const std::vector<std::string> before = old.exists ? std::vector<std::string>{"picture.bmp"} : std::vector<std::string>{};

    CDib dib;
    make_picture(dib);
    const Bytes header = bytes_of(dib.GetBitmapInfo());
    const Bytes bits = bytes_of(dib.GetBits());

    // A save that works, counted: each kind of step takes part.
    unsigned long steps = 0;
    for (DibFaultSite site : {DibFaultSite::FileWrite, DibFaultSite::FileFlush, DibFaultSite::FileClose,
                              DibFaultSite::FileRename, DibFaultSite::AllFile}) {
        put_old_file();
        ArmedFaults counting(site, 0);
        ASSERT_EQ(dib.SaveDib2File(target.c_str()), 1);
        EXPECT_GT(counting.count(), 0u) << "site " << static_cast<unsigned>(site) << " never reached";
        steps = counting.count();
    }
    const Bytes saved = read_file(target);
    ASSERT_EQ(saved.size(), 54u + 12000u);
    ASSERT_GE(steps, 6u);

    const int descriptors = open_descriptors();
    for (unsigned long n = 1; n <= steps; ++n) {
        SCOPED_TRACE("step " + std::to_string(n) + " of " + std::to_string(steps) + " fails");
        put_old_file();
        {
            ArmedFaults failing(DibFaultSite::AllFile, n);
            try {
                dib.SaveDib2File(target.c_str());
                ADD_FAILURE() << "have no error, want DibFileError";
            } catch (const DibFileError& e) {
                EXPECT_NE(e.osError(), 0);
            }
            EXPECT_EQ(failing.count(), n) << "the save went on after the failure";
        }
        if (old.exists) {
            EXPECT_EQ(read_file(target), oldBytes) << "the old file changed";
        } else {
            EXPECT_FALSE(fs::exists(target)) << "a failed save left a new file";
        }
        EXPECT_EQ(names_in(tmp.dir()), before) << "a temporary file remains";
    }
    if (descriptors >= 0) {
        EXPECT_EQ(open_descriptors(), descriptors) << "a file stayed open";
    }

    // The object is untouched, and the next save works.
    EXPECT_EQ(bytes_of(dib.GetBitmapInfo()), header);
    EXPECT_EQ(bytes_of(dib.GetBits()), bits);
    put_old_file();
    ASSERT_EQ(dib.SaveDib2File(target.c_str()), 1);
    EXPECT_EQ(read_file(target), saved);
    EXPECT_EQ(names_in(tmp.dir()), std::vector<std::string>{"picture.bmp"});
    EXPECT_TRUE(messages.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, SaveFaults,
                         ::testing::Values(OldFile{"no_old_file", false, 0}, OldFile{"empty_old_file", true, 0},
                                           OldFile{"shorter_old_file", true, 100},
                                           OldFile{"longer_old_file", true, 50000}),
                         [](const ::testing::TestParamInfo<OldFile>& i) { return std::string(i.param.name); });

// Faults are counted only at the armed sites, and only while armed.
TEST(FaultSwitches, CountOnlyTheArmedSites) {
    TempDir tmp;
    CDib dib;
    make_picture(dib);
    const std::string target = tmp.path("x.bmp");
    {
        ArmedFaults renames(DibFaultSite::FileRename, 0);
        ASSERT_EQ(dib.SaveDib2File(target.c_str()), 1);
        EXPECT_EQ(renames.count(), 1u);
    }
    {
        // The second rename fails, not the first.
        ArmedFaults second(DibFaultSite::FileRename, 2);
        EXPECT_EQ(dib.SaveDib2File(target.c_str()), 1);
        EXPECT_THROW(dib.SaveDib2File(target.c_str()), DibFileError);
    }
    EXPECT_EQ(DibFaultCount(), 0u);
    EXPECT_EQ(dib.SaveDib2File(target.c_str()), 1);
}

}  // namespace
