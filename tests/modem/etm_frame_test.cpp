// Test-mode frames: stuffing of payload and checksum, the command frame's layout, and a
// receiver that resynchronises, keeps a frame with a bad checksum as received, and never
// stores past its buffer.
#include <gtest/gtest.h>

#include <vector>

#include "ruda/omap/3.2/gsm-etm/etm_frame.h"

namespace {

using Bytes = std::vector<u8>;

Bytes frame(u8 type, const Bytes& payload) {
    Bytes out(2 * payload.size() + 8);
    out.resize(etm_encode_frame(type, payload.data(), u32(payload.size()), out.data()));
    return out;
}

// The frames the decoder finishes on the stream: kind, type, stored octets.
struct Frame {
    u8 kind, type;
    Bytes data;
    u32 dropped;
};
std::vector<Frame> decode(const Bytes& stream) {
    static EtmDecoder d;
    etm_decoder_reset(&d);
    std::vector<Frame> frames;
    for (u8 c : stream)
        if (etm_decoder_put(&d, c))
            frames.push_back({d.kind, d.type, Bytes(d.data, d.data + d.length), d.dropped});
    return frames;
}

} // namespace

TEST(EtmFrame, StuffingOfPayloadAndChecksum) {
    struct Case {
        u8 type;
        Bytes payload, wire;
    };
    const Case kCases[] = {
        // 0x02 in the payload is sent as 0x10 0x02; the checksum 7 ^ 2 = 5.
        {7, {0x02}, {0x02, 0x14, 0x07, 0x10, 0x02, 0x05, 0x02}},
        // A checksum of 0x10 is sent as 0x10 0x10.
        {0x11, {0x01}, {0x02, 0x14, 0x11, 0x01, 0x10, 0x10, 0x02}},
        {7, {}, {0x02, 0x14, 0x07, 0x07, 0x02}},
        {7, {0x10, 0x41}, {0x02, 0x14, 0x07, 0x10, 0x10, 0x41, 0x56, 0x02}},
    };
    for (const Case& c : kCases) {
        Bytes wire = frame(c.type, c.payload);
        EXPECT_EQ(wire, c.wire);
        auto got = decode(wire);
        ASSERT_EQ(got.size(), 1u);
        Bytes with_sum = c.payload;
        u8 sum = c.type;
        for (u8 b : c.payload)
            sum ^= b;
        with_sum.push_back(sum);
        EXPECT_EQ(got[0].kind, ETM_DATA);
        EXPECT_EQ(got[0].type, c.type);
        EXPECT_EQ(got[0].data, with_sum);
    }
}

TEST(EtmFrame, CommandFrameLayout) {
    u8 out[32];
    u32 n = etm_encode_command(0x50, "ABC", out);
    Bytes want = {0x02, 0x13, 0xB7, 0x08, 0x00, 0x50, 0x00,
                  0x00, 0x00, 0x41, 0x42, 0x43, 0x00, 0x02};
    EXPECT_EQ(Bytes(out, out + n), want);
}

// Noise before a frame, a command frame from the modem, a data frame with a bad checksum (kept
// as received; the checksum compare tells), and a frame longer than the buffer (its excess
// dropped and counted).
TEST(EtmFrame, ReceiverResynchronisesAndBoundsItsBuffer) {
    Bytes stream = {0x55, 0x14, 0x02, 0x99, 0x02};
    Bytes data = frame(3, {1, 2, 3});
    data[data.size() - 2] ^= 0xFF; // the checksum
    stream.insert(stream.end(), data.begin(), data.end());
    Bytes cmd = {0x02, 0x13, 'O', 'K', 0x10, 0x02, 0x02};
    stream.insert(stream.end(), cmd.begin(), cmd.end());
    Bytes big = frame(9, Bytes(ETM_MAX_PAYLOAD + 40, 0x41));
    stream.insert(stream.end(), big.begin(), big.end());
    auto got = decode(stream);
    ASSERT_EQ(got.size(), 3u);
    EtmDecoder d;
    etm_decoder_reset(&d);
    for (u8 c : data)
        etm_decoder_put(&d, c);
    u8 read_sum = 0, sum = 0;
    EXPECT_EQ(etm_frame_payload(&d, &read_sum, &sum), 3u);
    EXPECT_EQ(sum, 3 ^ 1 ^ 2 ^ 3);
    EXPECT_EQ(read_sum, u8(sum ^ 0xFF));
    EXPECT_EQ(got[1].kind, ETM_COMMAND);
    EXPECT_EQ(got[1].data, (Bytes{'O', 'K', 0x02}));
    EXPECT_EQ(got[2].data.size(), ETM_MAX_PAYLOAD + 1);
    EXPECT_EQ(got[2].dropped, 40u);
}
