// The BCSP framing and link engine on the host: frames checked byte by byte, and two link ends
// joined by a line that can lose, damage and reorder nothing but what each test says.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "kits/btstack/bcsp_frame.h"
#include "kits/btstack/bcsp_link.h"
#include "kits/btstack/hci.h"

using namespace bcsp;
using Bytes = std::vector<u8>;

namespace {

Bytes encode(const Header& h, const Bytes& payload) {
    Bytes out(MAX_FRAME);
    u32 n = frame_encode(h, payload.data(), out.data(), u32(out.size()));
    out.resize(n);
    return out;
}

// A raw packet (header, payload, CRC as given) SLIP-framed, without the encoder under test.
Bytes slip(const Bytes& raw) {
    Bytes f = {SLIP_END};
    for (u8 b : raw) {
        if (b == SLIP_END) f.insert(f.end(), {SLIP_ESC, SLIP_ESC_END});
        else if (b == SLIP_ESC) f.insert(f.end(), {SLIP_ESC, SLIP_ESC_ESC});
        else f.push_back(b);
    }
    f.push_back(SLIP_END);
    return f;
}

struct Fed {
    std::vector<RxResult> results;
    std::vector<Bytes> payloads;
};

Fed feed(Deframer& d, const Bytes& line) {
    Fed f;
    for (u8 b : line) {
        RxResult r = deframer_byte(&d, b);
        if (r == RxResult::None) continue;
        f.results.push_back(r);
        if (r == RxResult::Packet) f.payloads.emplace_back(d.payload, d.payload + d.header.length);
    }
    return f;
}

} // namespace

TEST(BcspFrame, HeaderFieldsAndChecksum) {
    // seq 5, ack 3, CRC, reliable, channel 5, 0x123 bytes: the bit layout of the header.
    Header h{5, 3, true, true, 5, 0x123};
    u8 b[4];
    header_pack(h, b);
    EXPECT_EQ(b[0], 0x80 | 0x40 | 3 << 3 | 5);
    EXPECT_EQ(b[1], 0x35);
    EXPECT_EQ(b[2], 0x12);
    EXPECT_EQ(u8(b[0] + b[1] + b[2] + b[3]), 0xFF);
    Header back;
    ASSERT_TRUE(header_unpack(b, &back));
    EXPECT_EQ(back.seq, 5);
    EXPECT_EQ(back.ack, 3);
    EXPECT_TRUE(back.crc && back.reliable);
    EXPECT_EQ(back.channel, 5);
    EXPECT_EQ(back.length, 0x123);
    b[3] ^= 1;
    EXPECT_FALSE(header_unpack(b, &back));
}

TEST(BcspFrame, CrcOfKnownInput) {
    // The register after "123456789" is the complement of the CRC-16/X.25 check value; the
    // packet CRC is that register with its bits reversed.
    const u8 text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    u16 reg = crc_update(0xFFFF, text, 9);
    EXPECT_EQ(u16(~reg), 0x906E); // the X.25 check value
    u16 rev = packet_crc(text, 9);
    u16 manual = 0;
    for (int i = 0; i < 16; i++)
        if (reg & (1 << i)) manual = u16(manual | 1 << (15 - i));
    EXPECT_EQ(rev, manual);
}

TEST(BcspFrame, SlipEscapesRoundTrip) {
    Bytes payload = {0xC0, 0xDB, 0x01, 0xDC, 0xDD, 0xC0, 0xC0, 0xDB};
    for (bool crc : {false, true}) {
        Header h{2, 6, crc, true, CH_BCCMD, u16(payload.size())};
        Bytes f = encode(h, payload);
        ASSERT_FALSE(f.empty());
        EXPECT_EQ(f.front(), SLIP_END);
        EXPECT_EQ(f.back(), SLIP_END);
        for (size_t i = 1; i + 1 < f.size(); i++)
            EXPECT_NE(f[i], SLIP_END) << i;
        Deframer d{};
        deframer_reset(&d);
        Fed got = feed(d, f);
        ASSERT_EQ(got.results.size(), 1u);
        EXPECT_EQ(got.results[0], RxResult::Packet);
        EXPECT_EQ(got.payloads[0], payload);
        EXPECT_EQ(d.header.seq, 2);
        EXPECT_EQ(d.header.ack, 6);
    }
}

TEST(BcspFrame, DamagedFramesAreDroppedAndCounted) {
    Bytes payload = {1, 2, 3, 4, 5};
    Header h{0, 0, true, true, CH_HCI, 5};
    Bytes good = encode(h, payload);
    struct Case {
        const char* what;
        Bytes line;
        RxResult want;
    };
    Bytes bad_sum = good;
    bad_sum[4] ^= 0x01; // the checksum byte (no escapes in this header)
    u8 head[4];
    header_pack(h, head);
    Bytes raw(head, head + 4);
    raw.insert(raw.end(), payload.begin(), payload.end());
    u16 crc = packet_crc(raw.data(), u32(raw.size()));
    raw.push_back(u8(crc >> 8));
    raw.push_back(u8(crc));
    ASSERT_EQ(slip(raw), good); // the encoder's frame is the format's, byte for byte
    Bytes bad_crc_raw = raw;
    bad_crc_raw.back() ^= 0x01;
    Bytes bad_crc = slip(bad_crc_raw);
    Bytes bad_payload = good;
    bad_payload[6] ^= 0x80; // a payload byte: the CRC no longer matches
    Bytes short_frame = good;
    short_frame.erase(short_frame.begin() + 6); // one payload byte lost
    Bytes bad_escape = good;
    bad_escape.insert(bad_escape.begin() + 6, {SLIP_ESC, 0x01});
    Bytes tiny = {SLIP_END, 0x01, 0x02, SLIP_END};
    Case cases[] = {
        {"header checksum", bad_sum, RxResult::BadHeader},
        {"CRC", bad_crc, RxResult::BadCrc},
        {"payload under CRC", bad_payload, RxResult::BadCrc},
        {"length", short_frame, RxResult::BadLength},
        {"escape", bad_escape, RxResult::BadEscape},
        {"too short for a header", tiny, RxResult::BadHeader},
    };
    for (const Case& c : cases) {
        Deframer d{};
        deframer_reset(&d);
        Bytes line = c.line;
        line.insert(line.end(), good.begin(), good.end()); // the line recovers on the next frame
        Fed got = feed(d, line);
        ASSERT_EQ(got.results.size(), 2u) << c.what;
        EXPECT_EQ(got.results[0], c.want) << c.what;
        EXPECT_EQ(got.results[1], RxResult::Packet) << c.what;
        EXPECT_EQ(d.counts[u32(c.want)], 1u) << c.what;
        EXPECT_EQ(got.payloads.size(), 1u) << c.what;
    }
    // A frame longer than any packet is dropped, and the next one still arrives.
    Deframer d{};
    deframer_reset(&d);
    Bytes line(MAX_PACKET + 10, 0x11);
    line.insert(line.begin(), SLIP_END);
    line.push_back(SLIP_END);
    line.insert(line.end(), good.begin(), good.end());
    Fed got = feed(d, line);
    ASSERT_EQ(got.results.size(), 2u);
    EXPECT_EQ(got.results[0], RxResult::TooLong);
    EXPECT_EQ(got.results[1], RxResult::Packet);
}

TEST(BcspFrame, EncodeRefusesWhatDoesNotFit) {
    Bytes payload(10, 0xC0);
    Header h{0, 0, true, false, CH_HCI, 10};
    u8 out[20];
    EXPECT_EQ(frame_encode(h, payload.data(), out, sizeof out), 0u); // 10 escaped bytes alone
    Header too_long{0, 0, false, false, CH_HCI, 4096};
    u8 big[16];
    EXPECT_EQ(frame_encode(too_long, payload.data(), big, sizeof big), 0u);
}

// Two link ends and the line between them.
namespace {

struct End;

struct Line {
    std::deque<Bytes> to[2]; // frames in flight towards end i
    int drop_next[2] = {0, 0}; // frames towards end i to lose
    std::function<bool(int, const Bytes&)> lose;
};

struct End {
    int index;
    Line* line;
    Link link;
    std::vector<std::pair<u8, Bytes>> got;
    std::vector<LinkState> states;
};

void end_write(void* ctx, const u8* p, u32 n) {
    End* e = static_cast<End*>(ctx);
    Bytes f(p, p + n);
    int other = 1 - e->index;
    if (e->line->lose && e->line->lose(other, f)) return;
    e->line->to[other].push_back(f);
}
void end_deliver(void* ctx, u8 ch, bool, const u8* p, u32 n) {
    static_cast<End*>(ctx)->got.emplace_back(ch, Bytes(p, p + n));
}
void end_state(void* ctx, LinkState s) {
    static_cast<End*>(ctx)->states.push_back(s);
}

struct Pair {
    Line line;
    End* e[2];
    u64 now = 1000;
    Pair(bool crc = true) {
        for (int i = 0; i < 2; i++) {
            e[i] = new End();
            e[i]->index = i;
            e[i]->line = &line;
            link_init(&e[i]->link, {end_write, end_deliver, end_state}, e[i], crc, now);
        }
    }
    ~Pair() {
        delete e[0];
        delete e[1];
    }
    // Moves frames until the line is quiet, then lets time pass; for `us` microseconds.
    void run(u64 us, u64 step = 10000) {
        u64 end = now + us;
        while (now < end) {
            for (int i = 0; i < 2; i++)
                link_poll(&e[i]->link, now);
            for (int round = 0; round < 100; round++) {
                bool moved = false;
                for (int i = 0; i < 2; i++) {
                    while (!line.to[i].empty()) {
                        Bytes f = line.to[i].front();
                        line.to[i].pop_front();
                        link_input(&e[i]->link, f.data(), u32(f.size()), now);
                        moved = true;
                    }
                }
                if (!moved) break;
            }
            now += step;
        }
    }
};

} // namespace

TEST(BcspLink, SyncAndConfBringBothEndsUp) {
    Pair p;
    EXPECT_FALSE(link_up(&p.e[0]->link));
    // Nothing but unreliable link messages may pass before the link is up.
    EXPECT_FALSE(link_send(&p.e[0]->link, CH_HCI, false, nullptr, 0, p.now));
    p.run(600000);
    for (End* e : p.e) {
        EXPECT_TRUE(link_up(&e->link));
        std::vector<LinkState> want = {LinkState::Curious, LinkState::Garrulous};
        EXPECT_EQ(e->states, want);
    }
}

TEST(BcspLink, OneEndStartingLateStillMeetsTheOther) {
    Pair p;
    int silent = 1;
    p.line.lose = [&](int to, const Bytes&) { return silent && to == 1; };
    p.run(1000000); // end 0 shouts sync into nothing for a second
    EXPECT_EQ(p.e[0]->link.le, LinkState::Shy);
    silent = 0;
    p.run(600000);
    EXPECT_TRUE(link_up(&p.e[0]->link) && link_up(&p.e[1]->link));
}

TEST(BcspLink, ReliablePacketsArriveInOrderThroughTheWindow) {
    Pair p;
    p.run(600000);
    // More packets than the window: the queue holds them and they go as acks come back.
    for (u8 i = 0; i < QUEUE; i++) {
        Bytes b = {i, u8(i * 3)};
        ASSERT_TRUE(link_send(&p.e[0]->link, CH_HCI, true, b.data(), 2, p.now)) << int(i);
    }
    Bytes extra = {99};
    EXPECT_FALSE(link_send(&p.e[0]->link, CH_HCI, true, extra.data(), 1, p.now)); // queue full
    EXPECT_LE(p.line.to[1].size(), WINDOW); // never more than the window in flight
    p.run(100000);
    ASSERT_EQ(p.e[1]->got.size(), QUEUE);
    for (u8 i = 0; i < QUEUE; i++) {
        EXPECT_EQ(p.e[1]->got[i].first, CH_HCI);
        EXPECT_EQ(p.e[1]->got[i].second, (Bytes{i, u8(i * 3)}));
    }
    EXPECT_EQ(p.e[0]->link.queued, 0u);
    EXPECT_EQ(p.e[0]->link.stats.resent, 0u);
    // Sequence numbers wrap past 7 without loss.
    for (int round = 0; round < 3; round++)
        for (u8 i = 0; i < 5; i++) {
            Bytes b = {u8(round), i};
            ASSERT_TRUE(link_send(&p.e[0]->link, CH_BCCMD, true, b.data(), 2, p.now));
            p.run(20000);
        }
    EXPECT_EQ(p.e[1]->got.size(), QUEUE + 15);
}

TEST(BcspLink, LostPacketsAndAcksAreResent) {
    Pair p;
    p.run(600000);
    // Lose the first two reliable frames towards end 1 and the first ack towards end 0.
    int lose_data = 2, lose_ack = 1;
    p.line.lose = [&](int to, const Bytes& f) {
        Deframer d{};
        deframer_reset(&d);
        for (u8 b : f)
            deframer_byte(&d, b);
        if (to == 1 && d.header.reliable && lose_data > 0) return lose_data-- > 0;
        if (to == 0 && d.header.channel == CH_ACK && lose_ack > 0) return lose_ack-- > 0;
        return false;
    };
    for (u8 i = 0; i < 3; i++) {
        Bytes b = {i};
        link_send(&p.e[0]->link, CH_HCI, true, b.data(), 1, p.now);
    }
    p.run(2000000);
    ASSERT_EQ(p.e[1]->got.size(), 3u); // each once, in order, whatever was resent
    for (u8 i = 0; i < 3; i++)
        EXPECT_EQ(p.e[1]->got[i].second, Bytes{i});
    EXPECT_GT(p.e[0]->link.stats.resent, 0u);
    EXPECT_GT(p.e[1]->link.stats.out_of_order, 0u);
    EXPECT_EQ(p.e[0]->link.queued, 0u);
}

TEST(BcspLink, DamagedFramesNeverReachTheChannel) {
    Pair p;
    p.run(600000);
    int damage = 1;
    p.line.lose = [&](int to, const Bytes& f) {
        if (to != 1 || f.size() < 10 || !damage) return false;
        damage = 0;
        Bytes bad = f;
        bad[f.size() - 3] ^= 0x40; // a CRC byte
        p.line.to[1].push_back(bad);
        return true;
    };
    Bytes b = {7, 7, 7, 7, 7};
    link_send(&p.e[0]->link, CH_HCI, true, b.data(), 5, p.now);
    p.run(1000000);
    EXPECT_EQ(p.e[1]->link.stats.bad_crc, 1u);
    ASSERT_EQ(p.e[1]->got.size(), 1u); // the resent copy only
    EXPECT_EQ(p.e[1]->got[0].second, b);
}

TEST(BcspLink, ResetStartsAgainAndThePeerFollows) {
    Pair p;
    p.run(600000);
    Bytes b = {1};
    link_send(&p.e[0]->link, CH_HCI, true, b.data(), 1, p.now);
    p.run(50000);
    link_reset(&p.e[0]->link, p.now);
    EXPECT_EQ(p.e[0]->link.le, LinkState::Shy);
    p.run(1000000);
    // The peer saw sync while up: it counts the restart and both come up with fresh numbers.
    EXPECT_EQ(p.e[1]->link.stats.peer_restarts, 1u);
    EXPECT_TRUE(link_up(&p.e[0]->link) && link_up(&p.e[1]->link));
    EXPECT_EQ(p.e[0]->link.txseq, 0);
    Bytes c = {2};
    link_send(&p.e[0]->link, CH_HCI, true, c.data(), 1, p.now);
    p.run(50000);
    ASSERT_EQ(p.e[1]->got.size(), 2u);
    EXPECT_EQ(p.e[1]->got[1].second, c);
}

TEST(Hci, EventsAreCheckedBeforeUse) {
    u8 ret[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    u8 ev[64];
    u32 n = hci::command_complete_encode(1, hci::OP_READ_BD_ADDR, 0, ret, 6, ev, sizeof ev);
    hci::Event e;
    ASSERT_TRUE(hci::event_decode(ev, n, &e));
    EXPECT_EQ(e.op, hci::OP_READ_BD_ADDR);
    EXPECT_EQ(e.ret_length, 6u);
    EXPECT_EQ(e.ret[5], 0x66);
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        bool ok;
    };
    Case cases[] = {
        {"empty", {}, false},
        {"length beyond the bytes", {0x0E, 5, 1, 3, 0x0C}, false},
        {"bytes beyond the length", {0x05, 1, 0, 0}, false},
        {"complete without op", {0x0E, 2, 1, 0}, false},
        {"complete without status", {0x0E, 3, 1, 3, 0x0C}, false},
        {"credit-only complete", {0x0E, 3, 1, 0, 0}, true},
        {"status of wrong size", {0x0F, 3, 0, 1, 3}, false},
        {"status", {0x0F, 4, 0, 1, 0x03, 0x0C}, true},
        {"other event", {0x05, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hci::event_decode(c.bytes.data(), u32(c.bytes.size()), &e), c.ok) << c.what;
}

TEST(Hci, InquiryResultsAndRemoteNames) {
    // Two responses as the controller lays them out: each parameter an array over the
    // responses (addresses, repetition modes, reserved bytes, classes, clock offsets).
    const u8 two[] = {0x02, 29, 2,
                      0x55, 0x44, 0x33, 0x22, 0x11, 0x00, 0xBB, 0xAA, 0x99, 0x88, 0x77, 0x66,
                      0x01, 0x02,
                      0x00, 0x00, 0x00, 0x00,
                      0x0C, 0x02, 0x5A, 0x04, 0x04, 0x20,
                      0x34, 0x12, 0x78, 0x56};
    hci::Event e;
    ASSERT_TRUE(hci::event_decode(two, sizeof two, &e));
    ASSERT_EQ(hci::inquiry_result_count(e), 2u);
    hci::InquiryResponse r[2];
    for (u32 i = 0; i < 2; i++)
        hci::inquiry_result_get(e, i, &r[i]);
    const u8 a0[6] = {0x55, 0x44, 0x33, 0x22, 0x11, 0x00}, a1[6] = {0xBB, 0xAA, 0x99, 0x88, 0x77, 0x66};
    EXPECT_EQ(memcmp(r[0].address, a0, 6), 0);
    EXPECT_EQ(memcmp(r[1].address, a1, 6), 0);
    EXPECT_EQ(r[0].page_scan_repetition, 1);
    EXPECT_EQ(r[1].page_scan_repetition, 2);
    EXPECT_EQ(r[0].cod, 0x5A020Cu);
    EXPECT_EQ(r[1].cod, 0x200404u);
    EXPECT_EQ(r[0].clock_offset, 0x1234);
    EXPECT_EQ(r[1].clock_offset, 0x5678);
    u8 again[64];
    ASSERT_EQ(hci::inquiry_result_encode(r, 2, again, sizeof again), sizeof two);
    EXPECT_EQ(memcmp(again, two, sizeof two), 0);
    // A count the length does not carry gives no responses.
    u8 lying[sizeof two];
    memcpy(lying, two, sizeof two);
    lying[2] = 3;
    ASSERT_TRUE(hci::event_decode(lying, sizeof lying, &e));
    EXPECT_EQ(hci::inquiry_result_count(e), 0u);

    // Remote names: cut at the first NUL, or at the event's end without one; a name of the
    // full 248 bytes arrives whole and terminated.
    struct Case {
        const char* what;
        std::string name_bytes;
        const char* want;
    } cases[] = {
        {"padded", std::string("Alpha") + std::string(243, '\0'), "Alpha"},
        {"short event without a NUL", "Beta", "Beta"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        std::vector<u8> ev = {0x07, u8(7 + c.name_bytes.size()), 0, 1, 2, 3, 4, 5, 6};
        ev.insert(ev.end(), c.name_bytes.begin(), c.name_bytes.end());
        ASSERT_TRUE(hci::event_decode(ev.data(), u32(ev.size()), &e)) << c.what;
        hci::RemoteName n;
        ASSERT_TRUE(hci::remote_name_decode(e, &n)) << c.what;
        EXPECT_STREQ(n.name, c.want) << c.what;
        EXPECT_EQ(n.address[5], 6) << c.what;
    }
    std::vector<u8> full = {0x07, 255, 0, 1, 2, 3, 4, 5, 6};
    full.insert(full.end(), 248, 'x');
    ASSERT_TRUE(hci::event_decode(full.data(), u32(full.size()), &e));
    hci::RemoteName n;
    ASSERT_TRUE(hci::remote_name_decode(e, &n));
    EXPECT_EQ(std::string(n.name), std::string(248, 'x'));
    const u8 cut[] = {0x07, 6, 0, 1, 2, 3, 4, 5}; // no room for the whole address
    ASSERT_TRUE(hci::event_decode(cut, sizeof cut, &e));
    EXPECT_FALSE(hci::remote_name_decode(e, &n));
}
