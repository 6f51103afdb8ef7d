// The TFTP client in kernel runs, against a scripted server on the kernel's own loopback: files
// of 0, 1427, 1428 and 2857 bytes arrive whole with one acknowledgement a block, repeated and
// out-of-order blocks and a stranger's datagrams are left aside, a server without "tsize", one
// that ends early or sends more than it announced, one that answers with an error and one that
// never answers (the request again every 5 s, the end after 25 s of the kernel's clock). Also the
// boot file name an interface's BOOTP answer leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "images/updater/tftp.h"
#include "images/updater/umain.h"
#include "ruda/ip/ether.h"
#include "ruda/port/board/ticks.h"
#include "tests/ip/ip_fixture.h"

using namespace iptest;
using sim::testing::run_kernel;

u8 updater_package_digests[kPackageDigests][16];
u8 updater_boot_digests[kBootDigests][16];
const u8 updater_gsm_digest[16] = {};
const char* updaterInstallIpl() {
    return nullptr;
}

namespace {

enum Mode : u32 {
    kWellBehaved,
    kRepeats,      // every data block sent twice
    kBlockAhead,   // block 2 sent before block 1
    kStranger,     // another port sends a block 1 of its own first
    kNoSize,       // the acknowledgement has no "tsize"
    kEarlyEnd,     // an empty block after the first, short of the size announced
    kOverrun,      // more bytes than announced
    kServerError,  // an error packet in place of the acknowledgement
    kSilent,       // never answers
};

struct Scenario {
    const char* what;
    Mode mode;
    u32 size;           // the file's bytes
    u32 client_result;  // 0: the file arrives whole
};

const Scenario* g_case;
Bytes g_file;

// What the server saw (the kernel run reports it in its checks).
volatile u32 g_requests, g_acks[8], g_stray_acks;
u8 g_request[600];
volatile u32 g_request_length;
volatile u64 g_first_request, g_last_request;
volatile bool g_server_done;

UdpSocket* bound(u32 address, u32 port) {
    UdpSocket* s = udp_open();
    KCHECK(s && !is_error_ptr(s));
    KCHECK(udp_bind(s, address, port) == 0);
    return s;
}

void send_to(UdpSocket* s, const Bytes& d, u32 port) {
    KCHECK(udp_sendto(s, d.data(), s32(d.size()), 0, IP_LOOPBACK, port) == s32(d.size()));
}

Bytes block_packet(u16 block, const u8* data, u32 n) {
    Bytes d = {0, 3, u8(block >> 8), u8(block)};
    d.insert(d.end(), data, data + n);
    return d;
}

// Waits for the acknowledgement of block (others are counted as stray); false on silence.
bool await_ack(UdpSocket* s, u16 block) {
    for (;;) {
        u8 a[16];
        s32 n = udp_recvfrom(s, a, sizeof a, nullptr, nullptr, 3000);
        if (n < 0) return false;
        if (n == 4 && a[1] == 4 && u16(a[2] << 8 | a[3]) == block) {
            if (block < 8) g_acks[block]++;
            return true;
        }
        g_stray_acks++;
    }
}

u32 serve(u32);
u32 server(u32 arg) {
    serve(arg);
    g_server_done = true;
    return 0;
}

u32 serve(u32) {
    UdpSocket* listen = bound(0, kTftpPort);
    u32 port = 0;
    for (;;) {
        s32 n = udp_recvfrom(listen, g_request, sizeof g_request, nullptr, &port, 40000);
        if (n < 0) return 0;
        if (!g_requests) g_first_request = ticks_now();
        g_last_request = ticks_now();
        g_request_length = u32(n);
        g_requests++;
        if (g_case->mode != kSilent) break;
    }
    const Scenario& c = *g_case;
    UdpSocket* t = bound(0, 0); // the transfer's own port
    if (c.mode == kServerError) {
        static const char kError[] = "\0\5\0\1File not found";
        send_to(t, Bytes(kError, kError + sizeof kError), port);
        return 0;
    }
    std::string oack("\0\6blksize\0001428\0", 15);
    if (c.mode != kNoSize) {
        u32 announced = c.mode == kOverrun ? c.size - 1 : c.size;
        oack += "tsize";
        oack += '\0';
        oack += std::to_string(announced);
        oack += '\0';
    }
    send_to(t, Bytes(oack.begin(), oack.end()), port);
    if (!await_ack(t, 0)) return 0;
    if (c.mode == kStranger) {
        UdpSocket* other = bound(0, 0);
        u8 junk[100];
        memset(junk, 0xAA, sizeof junk);
        send_to(other, block_packet(1, junk, sizeof junk), port);
    }
    for (u16 block = 1;; block++) {
        u32 at = (block - 1) * kTftpBlockSize;
        u32 n = c.size - at < kTftpBlockSize ? c.size - at : kTftpBlockSize;
        if (c.mode == kEarlyEnd && block == 2) n = 0;
        if (c.mode == kBlockAhead && block == 1) {
            u8 junk[kTftpBlockSize];
            memset(junk, 0xBB, sizeof junk);
            send_to(t, block_packet(2, junk, sizeof junk), port);
        }
        Bytes d = block_packet(block, g_file.data() + at, n);
        send_to(t, d, port);
        if (c.mode == kRepeats) send_to(t, d, port);
        if (!await_ack(t, block)) return 0;
        if (n < kTftpBlockSize) return 0;
    }
}

Bytes file_of(u32 size, u32 seed) {
    Bytes b(size);
    for (u32 i = 0; i < size; i++)
        b[i] = u8(i * 7 + seed + i / 1428);
    return b;
}

} // namespace

TEST(UpdaterTftp, Transfers) {
    const Scenario cases[] = {
        {"an empty file", kWellBehaved, 0, 0},
        {"one byte short of a block", kWellBehaved, 1427, 0},
        {"exactly one block", kWellBehaved, 1428, 0},
        {"two blocks and a byte", kWellBehaved, 2857, 0},
        {"every block twice", kRepeats, 4000, 0},
        {"block 2 ahead of block 1", kBlockAhead, 3000, 0},
        {"a stranger's block", kStranger, 2000, 0},
        {"no size", kNoSize, 100, kTftpBadReply},
        {"an early end", kEarlyEnd, 3000, kUpdaterShortRead},
        {"one byte more than announced", kOverrun, 1429, kUpdaterTooLarge},
        {"the server's error", kServerError, 10, kTftpServerError},
        {"a silent server", kSilent, 10, kTftpTimedOut},
    };
    for (const Scenario& c : cases) {
        g_case = &c;
        g_file = file_of(c.size, c.size);
        auto r = run_kernel([] {
            boot();
            kt::spawn(server, 0, 12);
            settle();
            u64 start = ticks_now();
            TftpHandle* h = tftp_connect(nullptr, IP_LOOPBACK, "pkg/file.bin");
            u32 result = 0, length = 0;
            u8* data = nullptr;
            if (is_error_ptr(h)) {
                result = ptr_word(h);
            } else {
                KCHECK(tftpFileSize(h) == (g_case->mode == kOverrun ? g_case->size - 1
                                                                     : g_case->size));
                data = tftpReadAll(h, "Reading", 0, &length);
                if (is_error_ptr(data)) result = ptr_word(data), data = nullptr;
            }
            if (result != g_case->client_result)
                fail("result %08x, expected %08x", result, g_case->client_result);
            // The request, as the server received it.
            static const char kRequest[] =
                "\0\1pkg/file.bin\0octet\0blksize\0001428\0timeout\0001\0tsize\0000";
            KCHECK(g_request_length == sizeof kRequest &&
                   !memcmp(g_request, kRequest, sizeof kRequest));
            if (g_case->mode == kSilent) {
                // Sent at 0, 5, 10, 15 and 20 s; given up at 25 s.
                u64 waited = ticks_now() - start;
                if (g_requests != 5) fail("%u requests, expected 5", g_requests);
                u64 resent = g_last_request - g_first_request;
                KCHECK(resent >= 20000 * TICKS_PER_MS && resent < 20100 * TICKS_PER_MS);
                KCHECK(waited >= 25000 * TICKS_PER_MS && waited < 25100 * TICKS_PER_MS);
                return 0;
            }
            KCHECK(g_requests == 1);
            if (result) return 0;
            // The server takes the last acknowledgement.
            for (u32 i = 0; i < 100 && !g_server_done; i++)
                settle(10);
            KCHECK(g_server_done);
            if (length != g_file.size() || (length && memcmp(data, g_file.data(), length)))
                fail("%u bytes arrived of %u, or other bytes", length, u32(g_file.size()));
            // One acknowledgement for the options and for every block, none for a repeat.
            u32 blocks = length / kTftpBlockSize + 1;
            for (u32 b = 0; b <= blocks && b < 8; b++)
                if (g_acks[b] != 1) fail("block %u acknowledged %u times", b, g_acks[b]);
            KCHECK(g_stray_acks == 0);
            efree(data);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.output << r.errors;
    }
}

// The boot file name of the answer that configured an interface: the file field, option 67 in
// its place, cut to the room it has.
TEST(UpdaterTftp, BootFileOfTheBootpAnswer) {
    auto r = run_kernel([] {
        boot();
        struct Case {
            const char* file;
            const char* option;
            const char* kept;
        };
        const std::string longest(128, 'x'), kept(127, 'x');
        const Case cases[] = {
            {"tftp:10.0.0.1/pkg", nullptr, "tftp:10.0.0.1/pkg"},
            {"boot.img", "tftp:10.0.0.9/other", "tftp:10.0.0.9/other"},
            {nullptr, nullptr, ""},
            {longest.c_str(), nullptr, kept.c_str()},
        };
        for (const Case& c : cases) {
            auto* e = static_cast<EtherIf*>(emallocz(sizeof(EtherIf)));
            memset(e->boot_file, 'z', sizeof e->boot_file);
            u8 msg[DHCP_BUFFER] = {};
            msg[0] = 2;
            if (c.file) memcpy(msg + 108, c.file, strlen(c.file));
            const u8 magic[4] = {99, 130, 83, 99};
            memcpy(msg + 236, magic, 4);
            u32 at = 240;
            if (c.option) {
                msg[at++] = 67;
                msg[at++] = u8(strlen(c.option));
                memcpy(msg + at, c.option, strlen(c.option));
                at += u32(strlen(c.option));
            }
            msg[at++] = 255;
            bootp_apply(e, msg, at);
            if (strcmp(e->boot_file, c.kept)) fail("boot file '%.130s'", e->boot_file);
            efree(e);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
