// A held handset answers a real host debugger (gdb-multiarch) on the debug channel's pty: it
// attaches, lists the threads with their states, reads memory and checks sections by CRC.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "ruda/port/types.h"
#include "sim/testing/harness.h"

extern char** environ;

using namespace sim::testing;

namespace {

bool have_program(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return system(cmd.c_str()) == 0;
}

// Reads what fd delivers until `done` holds for it, or the time runs out.
bool read_until(int fd, std::string* into, double seconds, bool (*done)(const std::string& text)) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buf[4096];
    while (!done(*into)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) continue;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        into->append(buf, size_t(n));
    }
    return true;
}

void put32(std::string* s, u32 v) {
    for (int i = 0; i < 4; i++)
        *s += char(v >> (8 * i));
}
void put16(std::string* s, u16 v) {
    *s += char(v);
    *s += char(v >> 8);
}

// An ARM executable whose only contents are two allocated sections: ".rodata" with the bytes
// that the handset holds at `address`, and ".wrong" with bytes it does not hold after them.
std::string arm_elf(u32 address, const std::string& right, const std::string& wrong) {
    const std::string names = std::string("\0.rodata\0.wrong\0.shstrtab\0", 26);
    u32 right_at = 52, wrong_at = right_at + u32(right.size()),
        names_at = wrong_at + u32(wrong.size());
    u32 sections_at = (names_at + u32(names.size()) + 3) & ~3u;
    std::string e = std::string("\x7f"
                                "ELF\x01\x01\x01",
                                7) +
                    std::string(9, '\0');
    put16(&e, 2);  // executable
    put16(&e, 40); // ARM
    put32(&e, 1);
    put32(&e, 0);           // entry
    put32(&e, 0);           // no program headers
    put32(&e, sections_at); // section headers
    put32(&e, 0x05000000u); // EABI version 5
    put16(&e, 52);
    put16(&e, 32);
    put16(&e, 0);
    put16(&e, 40);
    put16(&e, 4);
    put16(&e, 3);
    e += right + wrong + names;
    e.resize(sections_at, '\0');
    struct Section {
        u32 name, type, flags, addr, offset, size;
    };
    const Section sections[] = {{0, 0, 0, 0, 0, 0},
                                {1, 1, 2, address, right_at, u32(right.size())},
                                {9, 1, 2, address + u32(right.size()), wrong_at, u32(wrong.size())},
                                {16, 3, 0, 0, names_at, u32(names.size())}};
    for (const Section& s : sections) {
        for (u32 v : {s.name, s.type, s.flags, s.addr, s.offset, s.size, 0u, 0u, 4u, 0u})
            put32(&e, v);
    }
    return e;
}

struct HeldHandset {
    pid_t pid = -1;
    int err = -1;
    int channel = -1;
    std::string log, channel_text;

    ~HeldHandset() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (err >= 0) close(err);
        if (channel >= 0) close(channel);
    }

    // Starts the crash image holding after its crash, with the debug channel on a pty; returns
    // the pty's path.
    std::string start() {
        int pipe_err[2];
        if (pipe(pipe_err) != 0) return "";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, pipe_err[1], 2);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&fa, pipe_err[0]);
        std::string path = bin_dir() + "/crash_image";
        std::vector<char*> argv = {path.data(),
                                   const_cast<char*>("--debug"),
                                   const_cast<char*>("pty"),
                                   const_cast<char*>("--time"),
                                   const_cast<char*>("virtual"),
                                   nullptr};
        std::vector<std::string> env_text = {"CRASH_IMAGE_HOLD=1"};
        for (char** e = environ; *e; e++)
            env_text.push_back(*e);
        std::vector<char*> env;
        for (auto& s : env_text)
            env.push_back(s.data());
        env.push_back(nullptr);
        int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&fa);
        close(pipe_err[1]);
        err = pipe_err[0];
        if (rc != 0) return "";
        if (!read_until(err, &log, 30, [](const std::string& t) {
                return t.find("debug channel: /dev/") != std::string::npos &&
                       t.find('\n', t.find("debug channel: /dev/")) != std::string::npos;
            }))
            return "";
        size_t at = log.find("debug channel: ") + 15;
        std::string pty = log.substr(at, log.find('\n', at) - at);
        // The channel is read from the start (the image waits for a first character), so
        // nothing is lost and the handset never waits on a full pty.
        channel = open(pty.c_str(), O_RDWR | O_NOCTTY);
        if (channel < 0) return "";
        termios t;
        if (tcgetattr(channel, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(channel, TCSANOW, &t);
        }
        if (write(channel, "go", 1) != 1) return "";
        return pty;
    }
};

std::string run_capture(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

} // namespace

TEST(CrashDebugger, HostDebuggerAttachesListsThreadsReadsMemoryAndComparesSections) {
    if (!have_program("gdb-multiarch"))
        FAIL() << "gdb-multiarch is not installed: ./handset setup installs it";
    HeldHandset handset;
    std::string pty = handset.start();
    ASSERT_FALSE(pty.empty()) << handset.log;
    // The report has been sent in full once the full backtrace's frames have gone out.
    ASSERT_TRUE(read_until(handset.channel, &handset.channel_text, 60,
                           [](const std::string& t) {
                               size_t at = t.find("    pc         sp         fp");
                               size_t lines = 0;
                               for (; at != std::string::npos; at = t.find('\n', at + 1))
                                   lines++;
                               return lines >= 4;
                           }))
        << handset.channel_text << handset.log;
    read_until(handset.channel, &handset.channel_text, 0.3,
               [](const std::string&) { return false; });
    const std::string& text = handset.channel_text;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(table at 0x([0-9a-f]{8}))"))) << text;
    u32 table = u32(std::stoul(m[1], nullptr, 16));
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(crashed thread 0x([0-9a-f]{8}))")))
        << text;
    u32 crashed = u32(std::stoul(m[1], nullptr, 16));
    // Any other character on the channel has the held handset send its report again.
    ASSERT_EQ(write(handset.channel, "?", 1), 1);
    std::string again;
    EXPECT_TRUE(read_until(handset.channel, &again, 10, [](const std::string& t) {
        return t.find("Backtrace:") != std::string::npos;
    })) << again;
    EXPECT_EQ(again.rfind("\r\n\r\nAt: tests/startup/crash_image:77:\r\n SYSTEM MALFUNCTION:", 0),
              0u)
        << again;
    read_until(handset.channel, &again, 0.3, [](const std::string&) { return false; });

    std::string right;
    for (u32 i = 0; i < 16; i++)
        for (int b = 0; b < 4; b++)
            right += char(u8(0x11 * i));
    std::string elf = arm_elf(table, right, std::string(16, '\x5a'));
    char elf_path[] = "/tmp/crash_debugger_XXXXXX";
    int fd = mkstemp(elf_path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, elf.data(), elf.size()), ssize_t(elf.size()));
    close(fd);

    char x_command[64];
    snprintf(x_command, sizeof x_command, "x/16xw 0x%08x", table);
    std::string out = run_capture(std::string("timeout 120 gdb-multiarch -nx -batch") +
                                  " -ex 'set remotetimeout 10' -ex 'target remote " + pty +
                                  "' -ex 'info threads' -ex 'x/4xw 0xfffb0000' -ex '" + x_command +
                                  "' -ex 'compare-sections' -ex detach " + elf_path);
    unlink(elf_path);

    // The threads: the crashed one (the boot thread) running, the workers ready or waiting.
    char crashed_info[64];
    snprintf(crashed_info, sizeof crashed_info, "(thr 0x%08x RUNNING)", crashed & 0xFFFFFFu);
    EXPECT_NE(out.find(crashed_info), std::string::npos) << out;
    size_t threads = 0;
    for (size_t at = out.find("(thr 0x"); at != std::string::npos; at = out.find("(thr 0x", at + 1))
        threads++;
    EXPECT_GE(threads, 3u) << out;
    // Device registers (the UART block) are not read as memory; the session goes on.
    EXPECT_NE(out.find("Cannot access memory at address 0xfffb0000"), std::string::npos) << out;
    // The sixteen known words, four to a line.
    for (u32 i = 0; i < 16; i += 4) {
        char line[128];
        snprintf(line, sizeof line, "0x%08x\t0x%08x\t0x%08x\t0x%08x", 0x11111111u * i,
                 0x11111111u * (i + 1), 0x11111111u * (i + 2), 0x11111111u * (i + 3));
        EXPECT_NE(out.find(line), std::string::npos) << out;
    }
    EXPECT_TRUE(std::regex_search(
        out, std::regex(R"(Section \.rodata, range 0x[0-9a-f]+ -- 0x[0-9a-f]+: matched)")))
        << out;
    EXPECT_TRUE(std::regex_search(
        out, std::regex(R"(Section \.wrong, range 0x[0-9a-f]+ -- 0x[0-9a-f]+: MIS-MATCHED)")))
        << out;
}
