// A GoogleTest program with the main of the test programs (handset_gtest_main), for
// skipped_tests_test: one test passes, one skips, one fails; --gtest_filter picks which run.
#include <gtest/gtest.h>

TEST(Probe, Passes) {
    EXPECT_EQ(2 + 2, 4);
}

TEST(Probe, Skips) {
    GTEST_SKIP() << "no such device\nhere";
}

TEST(Probe, Fails) {
    EXPECT_EQ(2 + 2, 5);
}
