#pragma once
// A reference host with the plug-in loaded, for one test.
#include <gtest/gtest.h>

#include <string>

#include "decode_model.h"
#include "host.h"

namespace decoder_test {

std::string plugin_path();

// Whether a host's mapped view tells its exact length (Linux, on either word
// size) or reaches only as far as the end of its last page (Windows).
extern const bool kViewsAreExact;

// Allocations through the program's global operator new (alloc_count.cpp).
long global_allocations();
long global_deletes();

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.create_region());
        ASSERT_TRUE(host.load(plugin_path())) << "loading " << plugin_path();
        codec = host.codec();
        host.clear_events();
    }
    // Serves bytes under a name from memory; their end is a guard page, so
    // the plug-in's view of them is exact on both builds.
    void serve(const std::string& name, const Bytes& bytes) { host.add_memory_file(name, bytes.data(), bytes.size()); }
    int decode(refhost::Surface& s, const char* name, DecodeRequest req = {}) {
        return codec->DecodeImage(1, s.image(), name, &req);
    }

    refhost::Host host;
    _ICodec* codec = nullptr;
};

}  // namespace decoder_test
