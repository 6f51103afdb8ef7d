// Multiplexer frames against an encoder and decoder written apart (mux_codec.py): its frames
// parse to what it encoded, ours decode with it; short, foreign and unknown frames are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ruda/omap/3.2/gsm-mux/mux_frame.h"

namespace {

using Bytes = std::vector<u8>;

std::string run(const std::string& args) {
    std::string cmd = "python3 " + std::string(MUX_CODEC) + " " + args;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string out;
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, p)) > 0)
        out.append(b, n);
    pclose(p);
    return out;
}

Bytes unhex(const std::string& h) {
    Bytes b;
    if (h == "-") return b;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        b.push_back(u8(std::stoi(h.substr(i, 2), nullptr, 16)));
    return b;
}

std::string hex(const u8* p, u32 n) {
    std::string s;
    char b[3];
    for (u32 i = 0; i < n; i++) {
        snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s.empty() ? "-" : s;
}

const char* name_of(u8 control) {
    switch (control) {
    case MUX_SABM:
        return "SABM";
    case MUX_UA:
        return "UA";
    case MUX_DM:
        return "DM";
    default:
        return "UIH";
    }
}

} // namespace

TEST(MuxFrame, FramesOfTheIndependentEncoderParse) {
    std::istringstream lines(run("encode"));
    std::string name, frame_hex, payload_hex;
    int dlci, cr, pf, count = 0;
    while (lines >> name >> dlci >> cr >> pf >> frame_hex >> payload_hex) {
        SCOPED_TRACE(name + " " + std::to_string(dlci));
        Bytes frame = unhex(frame_hex);
        MuxFrame f;
        MuxParse r = mux_parse(frame.data(), u32(frame.size()), &f);
        if (name == "UIH" && dlci == 0) {
            EXPECT_EQ(r, MUX_FLOW);
        } else {
            ASSERT_EQ(r, MUX_OK);
            EXPECT_STREQ(name_of(f.control), name.c_str());
            EXPECT_EQ(hex(f.payload, f.payload_length), payload_hex);
        }
        EXPECT_EQ(f.dlci, dlci);
        EXPECT_EQ(f.cr, cr);
        EXPECT_EQ(f.pf, pf);
        count++;
    }
    EXPECT_EQ(count, 8);
}

TEST(MuxFrame, OurFramesDecodeWithTheIndependentDecoder) {
    u8 b[64];
    std::string args = "decode";
    std::vector<std::string> want;
    auto add = [&](u32 n, const std::string& w) {
        args += " " + hex(b, n);
        want.push_back(w);
    };
    // SABM on DLCI 0 as a command of the initiator, UA as the responder's answer, DM.
    add(mux_build_control(0, mux_cr(true, true), MUX_SABM | MUX_PF, b), "SABM 0 1 1 -");
    add(mux_build_control(1, mux_cr(false, false), MUX_UA | MUX_PF, b), "UA 1 1 1 -");
    add(mux_build_control(2, mux_cr(true, false), MUX_DM, b), "DM 2 0 0 -");
    const u8 datagram[] = {0x45, 0x00, 0x10, 0x02};
    add(mux_build_uih(1, true, datagram, sizeof datagram, b), "UIH 1 1 0 45001002");
    add(mux_build_control(0, true, MUX_UIH, b), "UIH 0 1 0 -"); // the flow-control frame
    std::istringstream got(run(args));
    std::string line;
    for (const std::string& w : want) {
        ASSERT_TRUE(std::getline(got, line));
        EXPECT_EQ(line, w);
    }
}

TEST(MuxFrame, RefusedFrames) {
    struct Case {
        Bytes frame;
        MuxParse result;
    };
    const Case kCases[] = {
        {{}, MUX_SHORT},
        {{0x05}, MUX_SHORT},
        {{0x05, 0xEF}, MUX_SHORT},       // a UIH without its header
        {{0x05, 0xEF, 0x00}, MUX_SHORT}, // one octet short of it
        {{0x05, 0xEF, 0x00, 0x57, 1}, MUX_BAD_PROTOCOL},
        {{0x01, 0xEF, 0x00, 0x21, 1}, MUX_BAD_PROTOCOL}, // data on the control channel
        {{0xF9, 0x3F}, MUX_BAD_DLCI},                    // DLCI 62
        {{0x05, 0x53}, MUX_UNKNOWN},
    };
    for (const Case& c : kCases) {
        MuxFrame f;
        EXPECT_EQ(mux_parse(c.frame.data(), u32(c.frame.size()), &f), c.result)
            << hex(c.frame.data(), u32(c.frame.size()));
        EXPECT_EQ(f.payload_length, 0u);
    }
    // An empty datagram is a frame of exactly the header.
    const u8 header[] = {0x05, 0xEF, 0x00, 0x21};
    MuxFrame f;
    EXPECT_EQ(mux_parse(header, 4, &f), MUX_OK);
    EXPECT_EQ(f.payload_length, 0u);
}
