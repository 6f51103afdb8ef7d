// The debugger stub against a scripted host: framing, checksums, acknowledgements, run-length
// encoding, registers, memory reads and the CRC query, and what bad input does.
#include <gtest/gtest.h>

#include <string>

#include "ruda/arm/debug/gdb_stub.h"

namespace {

// The scripted host: what it sends, what the stub wrote, and a small readable memory.
std::string g_in, g_out;
size_t g_at;
u8 g_memory[0x2000];
constexpr u32 kMemBase = 0x10400000u;
u32 g_regs[16];

int script_getc() {
    return g_at < g_in.size() ? u8(g_in[g_at++]) : -1;
}
void script_putc(int c) {
    g_out += char(c);
}
bool mem_readable(u32 va) {
    return va >= kMemBase && va - kMemBase < sizeof g_memory;
}
u8 mem_read8(u32 va) {
    return g_memory[va - kMemBase];
}
[[noreturn]] void no_reboot() {
    throw 0;
}
// Forty threads, 0x40 bytes apart; thread n is in state n % 12 (10 and 11 are not states).
constexpr u32 kThreads = 40;
u32 thread_at(u32 n) {
    return n >= 1 && n <= kThreads ? 0x40001000u + 0x40 * n : 0;
}
u32 thread_state(u32 t) {
    return ((t - 0x40001000u) / 0x40) % 12;
}

// A thread's switch context: r4 to r11 as 0x0n0n0n0n, its stack pointer and resume address
// from its number; only the listed threads have one.
bool thread_regs(u32 t, u32 regs[16], u32* psr) {
    u32 n = (t - 0x40001000u) / 0x40;
    if (t < 0x40001000u || n < 1 || n > kThreads) return false;
    for (u32 i = 0; i < 16; i++)
        regs[i] = 0x01010101u * i;
    regs[13] = 0x10800000u + n * 0x100;
    regs[15] = 0x10410000u + n;
    *psr = 0x10;
    return true;
}
// The word of the running thread's VM environment, and each thread's own value.
constexpr u32 kVmEnvWord = kMemBase + 0x100;
u32 thread_vm_env(u32 t) {
    return t ^ 0xABC00000u;
}

GdbTarget target() {
    for (u32 i = 0; i < 16; i++)
        g_regs[i] = 0x11111111u * i;
    g_regs[15] = 0x10401234u;
    return {script_getc, script_putc, mem_readable, mem_read8, no_reboot,
            g_regs,      0x6000001Fu, 0x40001230u,  thread_at, thread_state,
            thread_regs, kVmEnvWord,  thread_vm_env};
}

std::string packet(const std::string& payload) {
    unsigned sum = 0;
    for (char c : payload)
        sum += u8(c);
    char tail[4];
    snprintf(tail, sizeof tail, "#%02x", sum & 0xFF);
    return "$" + payload + tail;
}

// Runs the stub on the host's input (ending with the detach character) and returns its output.
std::string session(const std::string& in) {
    g_in = in + "C";
    g_out.clear();
    g_at = 0;
    GdbTarget t = target();
    gdb_stub(&t);
    return g_out;
}

// Undoes the run-length encoding of a reply's payload.
std::string expand(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '*' && i + 1 < s.size() && !out.empty()) {
            out.append(size_t(u8(s[i + 1]) - 29), out.back());
            i++;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The payload of the first reply in the output, after the acknowledgement.
std::string reply(const std::string& out) {
    size_t d = out.find('$'), h = out.find('#', d);
    if (d == std::string::npos || h == std::string::npos) return "<none>";
    return expand(out.substr(d + 1, h - d - 1));
}

TEST(GdbStub, StatusPacketFramingAndChecksum) {
    EXPECT_EQ(session("$?#3f+"), "+$S11#b5");
}

// Detach is confirmed and leaves the stub; kill leaves it without a reply. Nothing after either
// is executed.
TEST(GdbStub, DetachAndKillLeaveTheStub) {
    EXPECT_EQ(session(packet("D") + "+" + packet("?") + "+"), "+$OK#9a");
    EXPECT_EQ(session(packet("k") + packet("?") + "+"), "+");
}

TEST(GdbStub, BadChecksumOversizedAndTruncatedPacketsAreRefused) {
    // Bad checksum, then non-hex checksum digits: both refused, nothing executed.
    EXPECT_EQ(session("$?#00$?#zz"), "--");
    // A packet longer than the buffer is refused even with the right checksum.
    EXPECT_EQ(session(packet(std::string(400, 'm'))), "-");
    // Noise between packets is ignored; a channel that ends mid-packet ends the stub.
    EXPECT_EQ(session("xyz" + packet("?") + "+"), "+$S11#b5");
    g_in = "$?#3";
    g_at = 0;
    g_out.clear();
    GdbTarget t = target();
    gdb_stub(&t);
    EXPECT_EQ(g_out, "");
}

TEST(GdbStub, UnacknowledgedReplyIsSentAtMostFiveTimes) {
    // Five refusals: five copies, then the stub reads on (the sixth '-' is noise to it).
    std::string five;
    for (int i = 0; i < 5; i++)
        five += "$S11#b5";
    EXPECT_EQ(session(packet("?") + "------"), "+" + five);
    // Acknowledged on the third try: three copies.
    std::string out = session(packet("?") + "--+");
    EXPECT_EQ(out, "+$S11#b5$S11#b5$S11#b5");
}

// The whole 42-word block (a host debugger refuses one cut inside a floating-point register).
TEST(GdbStub, RegistersOfTheCrashedThread) {
    std::string r = reply(session(packet("g") + "+"));
    ASSERT_EQ(r.size(), 42u * 8);
    EXPECT_EQ(r.substr(15 * 8, 8), "34124010"); // the faulting pc, little-endian bytes
    EXPECT_EQ(r.substr(1 * 8, 8), "11111111");
    EXPECT_EQ(r.substr(16 * 8, 25 * 8), std::string(25 * 8, '0'));
    EXPECT_EQ(r.substr(41 * 8), "1f000060"); // the crashed status register
}

TEST(GdbStub, MemoryReadsAndRanges) {
    for (u32 i = 0; i < sizeof g_memory; i++)
        g_memory[i] = u8(i * 7);
    struct Case {
        const char* packet;
        std::string want;
    } cases[] = {
        {"m10400000,4", "00070e15"},
        {"m10400000,0", ""},
        {"m20000000,4", "E03"},  // unmapped
        {"m10401ffe,4", "E03"},  // runs into an unmapped page
        {"mffffffff,2", "E03"},  // wraps
        {"m10400000", "E03"},    // no length
        {"m1x,4", "E03"},        // junk
        {"m123456789,4", "E03"}, // more than 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(reply(session(packet(c.packet) + "+")), c.want) << c.packet;
    // A long read stops after the byte that takes the reply above 251 characters.
    EXPECT_EQ(reply(session(packet("m10400000,1000") + "+")).size(), 252u);
}

TEST(GdbStub, RunLengthEncodingAvoidsFramingCountCharacters) {
    struct Case {
        std::string payload, wire;
    } cases[] = {
        {std::string(10, '0'), "0*&"}, // nine copies: '&'
        {"aa", "aa"},                  // too short for a run
        // Eight 'x': seven copies would be '$' and six '#', so five are encoded and the last two
        // go out plainly; a framing character never appears inside the payload.
        {std::string(8, 'x'), "x*\"xx"},
        {std::string(15, '-'), "-**-"},
        // 120 'z': 'z' and 97 copies ('~'), then 22 left: 'z' and 21 copies ('2').
        {std::string(120, 'z'), "z*~z*2"},
    };
    for (const Case& c : cases) {
        g_out.clear();
        g_in = "+";
        g_at = 0;
        GdbTarget t = target();
        ASSERT_TRUE(gdb_send(&t, c.payload.c_str()));
        size_t h = g_out.find('#', 1);
        while (h != std::string::npos && h + 3 != g_out.size())
            h = g_out.find('#', h + 1);
        EXPECT_EQ(g_out.substr(1, h - 1), c.wire) << c.payload;
        EXPECT_EQ(expand(c.wire), c.payload);
    }
}

TEST(GdbStub, QueriesOffsetsThreadAndCrc) {
    for (u32 i = 0; i < sizeof g_memory; i++)
        g_memory[i] = 0;
    memcpy(g_memory, "123456789", 9);
    EXPECT_EQ(reply(session(packet("qOffsets") + "+")), "Text=0;Data=0;Bss=0");
    EXPECT_EQ(reply(session(packet("qC") + "+")), "QC00001230");
    // CRC-32/MPEG-2 of "123456789" is 0x0376e6e7.
    EXPECT_EQ(reply(session(packet("qCRC:10400000,9") + "+")), "C0376e6e7");
    EXPECT_EQ(reply(session(packet("qCRC:20000000,9") + "+")), "E03");
    EXPECT_EQ(reply(session(packet("Hg-1") + "+")), "OK");
    EXPECT_EQ(reply(session(packet("g") + "+")), std::string(42 * 8, '0'));
    EXPECT_EQ(reply(session(packet("Hg1230") + "+")), "OK");
    EXPECT_EQ(reply(session(packet("qC") + "+")), "QC00001230");
    // The host debugger's "any thread" is the crashed one.
    EXPECT_EQ(reply(session(packet("Hg-1") + "+")), "OK");
    EXPECT_EQ(reply(session(packet("Hg0") + "+")), "OK");
    EXPECT_EQ(reply(session(packet("qC") + "+")), "QC00001230");
    EXPECT_EQ(reply(session(packet("vUnknown") + "+")), "");
}

// Registers of a thread other than the crashed one: r4 to r11, sp, and the resume address as lr
// and pc from its switch context, its status register as word 41, zeros elsewhere; an id that
// is no thread gives zeros.
TEST(GdbStub, OtherThreadsRegistersComeFromTheirSwitchContext) {
    auto word = [](u32 v) {
        char b[9];
        snprintf(b, sizeof b, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF,
                 v >> 24);
        return std::string(b);
    };
    // The selection holds from one visit of the stub to the next.
    EXPECT_EQ(reply(session(packet("Hg1100") + "+")), "OK");
    std::string r = reply(session(packet("g") + "+"));
    ASSERT_EQ(r.size(), 42u * 8) << r;
    for (u32 i = 0; i < 16; i++) {
        u32 want = i >= 4 && i <= 11 ? 0x01010101u * i
                   : i == 13         ? 0x10800000u + 4 * 0x100
                   : i >= 14         ? 0x10410004u
                                     : 0;
        EXPECT_EQ(r.substr(i * 8, 8), word(want)) << "r" << i;
    }
    EXPECT_EQ(r.substr(16 * 8, 25 * 8), std::string(25 * 8, '0'));
    EXPECT_EQ(r.substr(41 * 8), "10000000");
    session(packet("Hg7777") + "+");
    EXPECT_EQ(reply(session(packet("g") + "+")), std::string(42 * 8, '0'));
    session(packet("Hg1230") + "+");
}

// A 4-byte read of the running thread's VM environment word answers the selected thread's;
// other reads of it are plain memory.
TEST(GdbStub, VmEnvironmentWordReadsAsTheSelectedThreads) {
    for (u32 i = 0; i < sizeof g_memory; i++)
        g_memory[i] = 0x5A;
    struct Case {
        const char* select;
        const char* read;
        std::string want;
    } cases[] = {
        {"Hg1230", "m10400100,4", "3012c0eb"}, // the crashed thread: 0x40001230 ^ 0xABC00000
        {"Hg1100", "m10400100,4", "0011c0eb"},
        {"Hg1100", "m10400100,8", "5a5a5a5a5a5a5a5a"},
        {"Hg1100", "m10400101,4", "5a5a5a5a"},
        {"Hg-1", "m10400100,4", "5a5a5a5a"}, // no single thread selected
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reply(session(packet(c.select) + "+")), "OK");
        EXPECT_EQ(reply(session(packet(c.read) + "+")), c.want) << c.select << " " << c.read;
    }
    session(packet("Hg1230") + "+");
}

TEST(GdbStub, ThreadListInPiecesAndExtraInfo) {
    std::string first = reply(session(packet("qfThreadInfo") + "+"));
    ASSERT_EQ(first.size(), 1u + 27 * 9) << first;
    EXPECT_EQ(first.substr(0, 10), "m00001040,");
    std::string rest = reply(session(packet("qsThreadInfo") + "+"));
    EXPECT_EQ(rest.size(), 1u + 13 * 9) << rest;
    EXPECT_EQ(rest.substr(rest.size() - 9), "00001a00,");
    EXPECT_EQ(reply(session(packet("qsThreadInfo") + "+")), "l");
    // Thread 4 waits on a semaphore; thread 11's state is no state.
    auto hex = [](const std::string& s) {
        std::string out;
        char b[3];
        for (char c : s) {
            snprintf(b, sizeof b, "%02x", u8(c));
            out += b;
        }
        return out + "00";
    };
    EXPECT_EQ(reply(session(packet("qThreadExtraInfo,1100") + "+")), hex("thr 0x00001100 SEMWAIT"));
    EXPECT_EQ(reply(session(packet("qThreadExtraInfo,12c0") + "+")), hex("thr 0x000012c0 INVALID"));
    EXPECT_EQ(reply(session(packet("qThreadExtraInfo,zz") + "+")), "");
}

} // namespace
