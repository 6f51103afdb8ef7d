// The H4 receive machine on the host: every stream is fed whole and in pieces of every size, and
// what comes out (packets with their bytes, sleep bytes, errors, restarts) is the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bluetooth/port/h4_framing.h"

namespace {

using Bytes = std::vector<u8>;

struct Sink {
    std::vector<std::string> seen; // "ev:0e0401", "sleep:30", "error", "restart"
    u32 live = 0;                  // buffers handed out and not yet delivered or discarded
    u32 refuse_over = 0xFFFFFFFF;  // no buffer above this size
};

std::string hex(const u8* p, u32 n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (u32 i = 0; i < n; i++) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

u8* alloc(void* ctx, u8, u32 size, void** packet) {
    Sink* s = static_cast<Sink*>(ctx);
    if (size > s->refuse_over) return nullptr;
    auto* b = new Bytes(size ? size : 1, 0xEE);
    b->resize(size);
    *packet = b;
    s->live++;
    return b->data();
}

void deliver(void* ctx, u8 kind, void* packet, u32 size) {
    Sink* s = static_cast<Sink*>(ctx);
    auto* b = static_cast<Bytes*>(packet);
    const char* name = kind == H4_EVENT ? "ev:" : kind == H4_ACL ? "acl:" : "sco:";
    EXPECT_EQ(size, b->size());
    s->seen.push_back(name + hex(b->data(), u32(b->size())));
    s->live--;
    delete b;
}

void discard(void* ctx, void* packet) {
    static_cast<Sink*>(ctx)->live--;
    delete static_cast<Bytes*>(packet);
}

u32 sleep_byte(void* ctx, u8 b) {
    if (b < '0' || b > '3') return 0;
    static_cast<Sink*>(ctx)->seen.push_back("sleep:" + hex(&b, 1));
    return 1;
}

void error(void* ctx, u32) {
    static_cast<Sink*>(ctx)->seen.push_back("error");
}

void restart(void* ctx) {
    static_cast<Sink*>(ctx)->seen.push_back("restart");
}

const H4RxOps kOps = {alloc, deliver, discard, sleep_byte, error, restart};

std::vector<std::string> run(const Bytes& stream, u32 piece, u32 refuse_over = 0xFFFFFFFF) {
    Sink s;
    s.refuse_over = refuse_over;
    H4Receiver r;
    h4_rx_init(&r, &kOps, &s);
    for (size_t at = 0; at < stream.size(); at += piece) {
        size_t n = stream.size() - at < piece ? stream.size() - at : piece;
        h4_rx_input(&r, stream.data() + at, u32(n));
    }
    h4_rx_abort(&r);
    EXPECT_EQ(s.live, 0u) << "a buffer was lost or freed twice";
    return s.seen;
}

Bytes acl_of(u32 payload) {
    Bytes b = {H4_ACL, 0x01, 0x20, u8(payload), u8(payload >> 8)};
    for (u32 i = 0; i < payload; i++)
        b.push_back(u8(i * 7 + 4)); // payload bytes that look like indicators and sleep bytes
    return b;
}

} // namespace

TEST(H4Receive, PacketsSleepBytesAndErrorsInEveryPiecing) {
    Bytes acl = acl_of(0x0102); // a length above 255 needs both bytes
    std::string acl_text = "acl:" + hex(acl.data() + 1, u32(acl.size() - 1));
    struct Case {
        const char* what;
        Bytes stream;
        std::vector<std::string> want;
    } cases[] = {
        {"command complete", {4, 0x0E, 4, 1, 0x03, 0x0C, 0}, {"ev:0e0401030c00"}},
        {"empty event then sleep bytes",
         {4, 0x1A, 0, '0', '3'},
         {"ev:1a00", "sleep:30", "sleep:33"}},
        {"SCO with its 8-bit length",
         {3, 0x05, 0x00, 2, 0xAA, 0xBB, 4, 0x13, 1, 9},
         {"sco:050002aabb", "ev:130109"}},
        {"a byte that is no indicator the host takes", {1, 4, 0x0E, 1, 1}, {"error", "ev:0e0101"}},
        {"hardware error restarts, is not delivered",
         {4, 0x10, 1, 0, 4, 0x0E, 0},
         {"restart", "ev:0e00"}},
    };
    for (const Case& c : cases)
        for (u32 piece = 1; piece <= c.stream.size(); piece++)
            EXPECT_EQ(run(c.stream, piece), c.want) << c.what << ", pieces of " << piece;
    for (u32 piece : {1u, 2u, 5u, 64u, 1000u})
        EXPECT_EQ(run(acl, piece), std::vector<std::string>{acl_text}) << piece;
}

TEST(H4Receive, NoBufferDropsThePacketAndReadsPastItsPayload) {
    Bytes stream = acl_of(300);
    Bytes after = {4, 0x0E, 1, 7};
    stream.insert(stream.end(), after.begin(), after.end());
    for (u32 piece : {1u, 3u, 17u, 400u})
        EXPECT_EQ(run(stream, piece, 100), (std::vector<std::string>{"error", "ev:0e0107"}))
            << piece;
}

TEST(H4Receive, AbortDropsAHalfPacket) {
    Sink s;
    H4Receiver r;
    h4_rx_init(&r, &kOps, &s);
    const u8 half[] = {4, 0x0E, 4, 1};
    h4_rx_input(&r, half, sizeof half);
    EXPECT_EQ(s.live, 1u);
    h4_rx_abort(&r);
    EXPECT_EQ(s.live, 0u);
    const u8 next[] = {4, 0x0E, 0};
    h4_rx_input(&r, next, sizeof next);
    EXPECT_EQ(s.seen, std::vector<std::string>{"ev:0e00"});
}
