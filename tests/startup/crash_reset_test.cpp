// A panic writes the crash report into the reset-surviving crash page, resets the handset, and
// the next start finds the page again; its CRC-32 is confirmed by python's zlib.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "ruda/port/types.h"
#include "sim/testing/harness.h"

using namespace sim::testing;

namespace {

std::string hex_to_bytes(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// zlib's CRC-32 of the page with the CRC word and the two words after it zeroed, as python
// computes it, compared with the stored CRC.
std::string python_crc_verdict(const std::string& page) {
    char path[] = "/tmp/crash_page_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "no temporary file";
    FILE* f = fdopen(fd, "wb");
    fwrite(page.data(), 1, page.size(), f);
    fclose(f);
    std::string cmd = std::string("python3 -c \"import sys, zlib; p = bytearray(open(sys.argv[1], "
                                  "'rb').read()); stored = int.from_bytes(p[12:16], 'little'); "
                                  "p[12:24] = bytes(12); print('crc', 'ok' if zlib.crc32(bytes(p)) "
                                  "== stored else 'bad', len(p))\" ") +
                      path;
    std::string result;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[128];
        while (fgets(buf, sizeof buf, p))
            result += buf;
        pclose(p);
    }
    unlink(path);
    return result;
}

u32 le32(const std::string& b, size_t at) {
    return u32(u8(b[at])) | u32(u8(b[at + 1])) << 8 | u32(u8(b[at + 2])) << 16 |
           u32(u8(b[at + 3])) << 24;
}

} // namespace

TEST(CrashReset, PanicReportSurvivesTheResetInTheCrashPage) {
    RunResult r = run_program(bin_dir() + "/crash_image", {"--time", "virtual"}, 120);
    // First run: the report on the debug channel, then the restart; the second run finds the
    // page and powers off.
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    const std::string& o = r.output;
    const std::string head = "\r\nAt: tests/startup/crash_image:77:\r\n SYSTEM MALFUNCTION:\r\n  "
                             "=> deliberate crash 42\r\n";
    size_t at = o.find(head);
    ASSERT_NE(at, std::string::npos) << o;
    // The register dump: r0 is the file argument of the call; the status register is user mode.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(o, m, std::regex(R"(\n cpsr 0x([0-9a-f]{8})  ctrl 0x)"))) << o;
    EXPECT_EQ(std::stoul(m[1], nullptr, 16) & 0x1F, 0x10u) << o;
    EXPECT_NE(o.find("\n    vm:  heap "), std::string::npos) << o;
    EXPECT_NE(o.find("\n    build: "), std::string::npos) << o;
    // The full backtrace starts at the panic's caller and goes on through the boot routine.
    ASSERT_TRUE(std::regex_search(
        o, m,
        std::regex(R"(Backtrace:\r\n    pc         sp         fp\r\n( 0x[0-9a-f]{8}){3}\r\n)"
                   R"(( 0x[0-9a-f]{8}){3}\r\n)")))
        << o;

    // Second run.
    ASSERT_TRUE(std::regex_search(
        o, m,
        std::regex(
            R"(rescued crash page (CRASH_INFO\.\d+\.txt)\r\npage:([0-9a-f]+)\r\nend of page)")))
        << o;
    std::string name = m[1];
    std::string page = hex_to_bytes(m[2]);
    ASSERT_EQ(page.size(), 4096u);
    EXPECT_EQ(python_crc_verdict(page), "crc ok 4096\n");
    // The header of a regular file and the report as its data.
    EXPECT_EQ(page.substr(0, 4), "Hsfr");
    u32 n = u32(u8(page[0x22])) | u32(u8(page[0x23])) << 8;
    ASSERT_EQ(n, name.size());
    EXPECT_EQ(le32(page, 8), 4060 - 2 * n);
    EXPECT_EQ(u8(page[0x20]) | u8(page[0x21]) << 8, 0x0B);
    EXPECT_EQ(name, "CRASH_INFO." + std::to_string(le32(page, 0x1C)) + ".txt");
    u32 length = le32(page, 0x18);
    std::string text = page.substr(0x24 + 2 * n, length);
    EXPECT_EQ(text.rfind("\nAt: tests/startup/crash_image:77:\n SYSTEM MALFUNCTION:\n  => "
                         "deliberate crash 42\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\n r0   0x"), std::string::npos) << text;
    EXPECT_NE(text.find("Backtrace:"), std::string::npos) << text;
    // The RAM file system's recovery finds it as a file with the crash time and the report.
    EXPECT_NE(o.find("ramfs: " + name + " time " + std::to_string(le32(page, 0x1C)) + " size " +
                     std::to_string(length) + " holds the report"),
              std::string::npos)
        << o;
}
