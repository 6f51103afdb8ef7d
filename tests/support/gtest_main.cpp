// The main of every GoogleTest program (handset_test links it instead of GoogleTest's own): the
// tests run as with GoogleTest's main, and a run in which no test failed but one or more skipped
// (GTEST_SKIP: the machine lacks a device or a peer the test needs) ends with status 77, which
// CTest reports as "skipped" (SKIP_RETURN_CODE of handset_test) instead of "passed". Each skipped
// test's reason goes out last as one line "skipped: SUITE.TEST: REASON" for ./handset test's list.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kSkipped = 77;

// The reason GTEST_SKIP gave, on one line.
std::string skip_reason(const testing::TestResult& result) {
    for (int i = 0; i < result.total_part_count(); i++) {
        const testing::TestPartResult& part = result.GetTestPartResult(i);
        if (!part.skipped()) continue;
        std::string text = part.message();
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        if (text.empty()) text = "no reason given";
        if (part.file_name())
            text += " (" + std::string(part.file_name()) + ":" +
                    std::to_string(part.line_number()) + ")";
        return text;
    }
    return "no reason given";
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (status != 0 || unit.skipped_test_count() == 0) return status;
    for (int s = 0; s < unit.total_test_suite_count(); s++) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); t++) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            if (info.should_run() && info.result()->Skipped())
                std::printf("skipped: %s.%s: %s\n", info.test_suite_name(), info.name(),
                            skip_reason(*info.result()).c_str());
        }
    }
    std::fflush(stdout);
    return kSkipped;
}
