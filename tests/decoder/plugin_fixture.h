#pragma once
// A reference host with the plug-in loaded, for one test.
#include <gtest/gtest.h>

#include <string>

#include "decode_model.h"
#include "test_host.h"

namespace decoder_test {

std::string plugin_path();

// Allocations through the program's global operator new (alloc_count.cpp).
long global_allocations();
long global_deletes();

// Whether a region of the rendezvous name exists while no host is attaching:
// looked at with the attach lock held, since other hosts may run beside the
// test and their live regions come and go.
inline bool region_left_over() {
    refhost::platform::AttachLock lock;
    if (refhost::platform::attach_lock_take(lock, refhost::kDefaultAttachTimeoutMs) !=
        refhost::platform::LockTaken::Taken) {
        ADD_FAILURE() << "cannot take the attach lock";
        return false;
    }
    const bool exists = refhost::platform::region_exists();
    refhost::platform::attach_lock_release(lock);
    return exists;
}

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        const refhost::AttachStatus status = host.attach(plugin_path());
        ASSERT_EQ(status, refhost::AttachStatus::Attached) << plugin_path() << ": " << refhost::describe(status);
        codec = host.codec();
        host.clear_events();
    }
    // Serves bytes under a name from memory; their end is a guard page, so
    // the plug-in's view of them is exact on both builds.
    void serve(const std::string& name, const Bytes& bytes) { host.add_memory_file(name, bytes.data(), bytes.size()); }
    int decode(refhost::Surface& s, const char* name, DecodeRequest req = {}) {
        return codec->DecodeImage(1, s.image(), name, &req);
    }

    refhost::TestHost host;
    _ICodec* codec = nullptr;
};

}  // namespace decoder_test
