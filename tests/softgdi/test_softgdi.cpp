#include <gtest/gtest.h>

#include "softgdi_test_util.h"

using namespace testing_support;

TEST(SoftGdi, Placeholder) {}
