// The stream's text and packets as the player takes them apart: GStreamer's RTSP server's own
// description and PLAY answer, response heads cut short or malformed, URLs, and RTP packets of
// both payload formats built here bit by bit (a frame over several packets, a new timestamp
// closing a frame whose marker was lost, AU headers with several units, a unit in fragments,
// headers that overrun their packet), and H.263 from GStreamer's payloader against ffmpeg's
// elementary stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kits/mediakit/player/rtsp/rtp_unpack.h"
#include "kits/mediakit/player/rtsp/rtsp_text.h"
#include "kits/mediakit/player/rtsp/sdp.h"

namespace {

// As GStreamer's RTSP server describes an MPEG-4 clip with AAC.
const char kDescription[] =
    "v=0\r\no=- 1038486174657365108 1 IN IP4 127.0.0.1\r\ns=Session streamed with GStreamer\r\n"
    "i=rtsp-server\r\nt=0 0\r\na=tool:GStreamer\r\na=type:broadcast\r\na=control:*\r\n"
    "a=range:npt=now-4\r\nm=video 0 RTP/AVP 96\r\nc=IN IP4 0.0.0.0\r\nb=AS:200\r\n"
    "a=rtpmap:96 MP4V-ES/90000\r\na=framerate:10\r\n"
    "a=fmtp:96 "
    "profile-level-id=1;config=000001b001000001b58913000001000000012000c48d8800550584121443"
    "000001b24c61766335392e33372e313030\r\na=control:stream=0\r\na=ts-refclk:local\r\n"
    "m=audio 0 RTP/AVP 97\r\nc=IN IP4 0.0.0.0\r\nb=AS:32\r\na=rtpmap:97 MPEG4-GENERIC/16000/1\r\n"
    "a=fmtp:97 streamtype=5;profile-level-id=2;mode=AAC-hbr;config=140856e500;sizelength=13;"
    "indexlength=3;indexdeltalength=3\r\na=control:stream=1\r\n";

const char kPlay[] =
    "RTSP/1.0 200 OK\r\nCSeq: 4\r\nRTP-Info: url=rtsp://127.0.0.1:8554/clip/stream=0;seq=5058;"
    "rtptime=2214011439, url=rtsp://127.0.0.1:8554/clip/stream=1;seq=11474;rtptime=2015100170\r\n"
    "Range: npt=0-4\r\nServer: GStreamer RTSP server\r\nSession: xDaoP9TRWOuhkj.J;timeout=60\r\n"
    "Transport: RTP/AVP/TCP;unicast;interleaved=2-3;ssrc=1\r\n\r\n";

} // namespace

TEST(MediaStreamText, GStreamerDescriptionGivesBothTracks) {
    SdpSession s;
    ASSERT_TRUE(sdp_parse(kDescription, sizeof kDescription - 1, &s));
    EXPECT_EQ(s.duration_ms, 4000u);
    EXPECT_STREQ(s.control, "*");
    ASSERT_EQ(s.track_count, 2u);
    const SdpTrack& v = s.tracks[0];
    EXPECT_TRUE(v.video);
    EXPECT_EQ(v.payload, 96);
    EXPECT_STREQ(v.encoding, "MP4V-ES");
    EXPECT_EQ(v.clock, 90000u);
    EXPECT_EQ(v.frame_rate, 10u);
    EXPECT_STREQ(v.control, "stream=0");
    ASSERT_EQ(v.config_length, 47u);
    EXPECT_EQ(v.config[3], 0xB0);
    EXPECT_EQ(v.config[46], 0x30);
    const SdpTrack& a = s.tracks[1];
    EXPECT_FALSE(a.video);
    EXPECT_STREQ(a.encoding, "MPEG4-GENERIC");
    EXPECT_EQ(a.clock, 16000u);
    EXPECT_EQ(a.channels, 1u);
    EXPECT_STREQ(a.mode, "AAC-hbr");
    EXPECT_EQ(a.size_length, 13u);
    EXPECT_EQ(a.index_length, 3u);
    EXPECT_EQ(a.index_delta_length, 3u);
    ASSERT_EQ(a.config_length, 5u);
    EXPECT_EQ(memcmp(a.config, "\x14\x08\x56\xe5\x00", 5), 0);
}

TEST(MediaStreamText, DescriptionEdges) {
    struct Case {
        const char* text;
        bool parsed;
        u32 duration_ms, tracks, config_length;
    } cases[] = {
        {"v=0\na=range:npt=0-12.5\nm=audio 0 RTP/AVP 0\n", true, 12500, 1, 0},
        {"v=0\na=range:npt=2.25-3\n", true, 750, 0, 0},
        {"v=0\na=range:npt=0-\n", true, 0, 0, 0},                             // open: a live stream
        {"a=range:npt=0-5\n", false, 5000, 0, 0},                             // no version line
        {"v=0\nm=video 0 RTP/AVP 96\na=fmtp:96 config=0g\n", true, 0, 1, 0},  // not hex
        {"v=0\nm=video 0 RTP/AVP 96\na=fmtp:96 config=abc\n", true, 0, 1, 0}, // odd digits
        {"v=0\nm=video 0 RTP/AVP 96\na=fmtp:97 config=abcd\n", true, 0, 1, 0}, // another payload
        {"v=0\nm=text 0 RTP/AVP 98\nm=application 0 RTP/AVP 99\n", true, 0, 0, 0},
        {"v=0\nm=audio 0 RTP/AVP 1\nm=audio 0 RTP/AVP 2\nm=audio 0 RTP/AVP 3\n"
         "m=audio 0 RTP/AVP 4\nm=audio 0 RTP/AVP 5\n",
         true, 0, SDP_MAX_TRACKS, 0},
    };
    for (const Case& c : cases) {
        SdpSession s;
        EXPECT_EQ(sdp_parse(c.text, u32(strlen(c.text)), &s), c.parsed) << c.text;
        if (!c.parsed) continue;
        EXPECT_EQ(s.duration_ms, c.duration_ms) << c.text;
        EXPECT_EQ(s.track_count, c.tracks) << c.text;
        if (s.track_count) {
            EXPECT_EQ(s.tracks[0].config_length, c.config_length) << c.text;
        }
    }
    // AMR as GStreamer's payloader describes it; only the octet-aligned form is taken.
    for (const char* align : {"1", "0"}) {
        std::string amr = std::string("v=0\r\nm=audio 0 RTP/AVP 97\r\na=rtpmap:97 AMR/8000/1\r\n"
                                      "a=fmtp:97 octet-align=") +
                          align + ";crc=0\r\n";
        SdpSession s;
        ASSERT_TRUE(sdp_parse(amr.c_str(), u32(amr.size()), &s));
        ASSERT_EQ(s.track_count, 1u);
        EXPECT_STREQ(s.tracks[0].encoding, "AMR");
        EXPECT_EQ(s.tracks[0].clock, 8000u);
        EXPECT_EQ(s.tracks[0].channels, 1u);
        EXPECT_EQ(s.tracks[0].octet_align, align[0] == '1' ? 1 : 0) << amr;
    }
    // A line longer than the parser holds is refused, not cut.
    std::string longer = "v=0\ns=" + std::string(2000, 'x') + "\n";
    SdpSession s;
    EXPECT_FALSE(sdp_parse(longer.c_str(), u32(longer.size()), &s));
}

TEST(MediaStreamText, PlayAnswerGivesEachTracksStartTime) {
    RtspResponse r;
    ASSERT_EQ(rtsp_parse_response(kPlay, sizeof kPlay - 1, &r), RTSP_COMPLETE);
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.cseq, 4u);
    EXPECT_EQ(r.head_length, sizeof kPlay - 1);
    EXPECT_STREQ(r.session, "xDaoP9TRWOuhkj.J");
    EXPECT_EQ(r.interleaved, 2);
    u32 t = 0;
    ASSERT_TRUE(rtsp_rtp_time(r.rtp_info, "stream=0", &t));
    EXPECT_EQ(t, 2214011439u);
    ASSERT_TRUE(rtsp_rtp_time(r.rtp_info, "stream=1", &t));
    EXPECT_EQ(t, 2015100170u);
    EXPECT_FALSE(rtsp_rtp_time(r.rtp_info, "stream=2", &t));
    EXPECT_FALSE(rtsp_rtp_time("url=x/stream=0;seq=1", "stream=0", &t)); // no rtptime
    // Every cut short of the blank line waits for more.
    for (u32 n = 0; n < sizeof kPlay - 1; n++)
        ASSERT_EQ(rtsp_parse_response(kPlay, n, &r), RTSP_INCOMPLETE) << n;
}

TEST(MediaStreamText, MalformedResponseHeads) {
    const char* heads[] = {
        "HTTP/1.1 200 OK\r\nCSeq: 1\r\n\r\n",
        "RTSP/1.0 2x0 OK\r\nCSeq: 1\r\n\r\n",
        "RTSP/1.0 200 OK\r\n\r\n", // no CSeq
        "RTSP/1.0 200 OK\r\nCSeq: 1a\r\n\r\n",
        "RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: 99999999999\r\n\r\n",
        "RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: 8193\r\n\r\n", // a body beyond the buffer
    };
    for (const char* h : heads) {
        RtspResponse r;
        EXPECT_EQ(rtsp_parse_response(h, u32(strlen(h)), &r), RTSP_MALFORMED) << h;
    }
    // A head that never ends within its limit.
    std::string endless = "RTSP/1.0 200 OK\r\nCSeq: 1\r\nX: " + std::string(RTSP_HEAD_MAX, 'a');
    RtspResponse r;
    EXPECT_EQ(rtsp_parse_response(endless.c_str(), u32(endless.size()), &r), RTSP_MALFORMED);
}

TEST(MediaStreamText, UrlsAndTrackUrls) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        u16 port;
    } cases[] = {
        {"rtsp://192.168.254.2:8554/clip", true, "192.168.254.2", 8554},
        {"RTSP://media.example/a/b", true, "media.example", 554},
        {"rtsp://host:65535", true, "host", 65535},
        {"rtsp://host:0/x", false, "", 0},
        {"rtsp://host:65536/x", false, "", 0},
        {"rtsp://host:12x/x", false, "", 0},
        {"rtsp:///clip", false, "", 0},
        {"rtsp://us er@host/x", false, "", 0},
        {"http://host/x", false, "", 0},
    };
    for (const Case& c : cases) {
        RtspUrl u;
        EXPECT_EQ(rtsp_parse_url(c.url, &u), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_STREQ(u.host, c.host) << c.url;
        EXPECT_EQ(u.port, c.port) << c.url;
    }
    char out[64];
    ASSERT_TRUE(rtsp_track_url("rtsp://h/clip/", "stream=0", out, sizeof out));
    EXPECT_STREQ(out, "rtsp://h/clip/stream=0");
    ASSERT_TRUE(rtsp_track_url("rtsp://h/clip", "stream=0", out, sizeof out));
    EXPECT_STREQ(out, "rtsp://h/clip/stream=0");
    ASSERT_TRUE(rtsp_track_url("rtsp://h/clip", "rtsp://other/t1", out, sizeof out));
    EXPECT_STREQ(out, "rtsp://other/t1");
    ASSERT_TRUE(rtsp_track_url("rtsp://h/clip", "*", out, sizeof out));
    EXPECT_STREQ(out, "rtsp://h/clip");
    EXPECT_FALSE(rtsp_track_url("rtsp://h/clip", std::string(80, 'x').c_str(), out, sizeof out));
}

namespace {

std::vector<u8> rtp(u8 pt, bool marker, u16 seq, u32 ts, const std::vector<u8>& payload,
                    u8 csrcs = 0, bool extension = false, u8 padding = 0) {
    std::vector<u8> p = {u8(0x80 | csrcs | (extension ? 0x10 : 0) | (padding ? 0x20 : 0)),
                         u8((marker ? 0x80 : 0) | pt),
                         u8(seq >> 8),
                         u8(seq),
                         u8(ts >> 24),
                         u8(ts >> 16),
                         u8(ts >> 8),
                         u8(ts),
                         1,
                         2,
                         3,
                         4};
    for (u8 i = 0; i < csrcs * 4; i++)
        p.push_back(0xCC);
    if (extension) p.insert(p.end(), {0xBE, 0xDE, 0, 1, 9, 9, 9, 9});
    p.insert(p.end(), payload.begin(), payload.end());
    for (u8 i = 0; i < padding; i++)
        p.push_back(i + 1 == padding ? padding : 0);
    return p;
}

struct Units {
    std::vector<std::vector<u8>> data;
    std::vector<u32> times;
    static void take(void* owner, const u8* d, u32 n, u32 ts) {
        auto* u = static_cast<Units*>(owner);
        u->data.emplace_back(d, d + n);
        u->times.push_back(ts);
    }
};

// AU headers of 13-bit sizes and 3-bit indexes for the given unit sizes, then the units (unit
// i filled with byte i + 1), fragment bytes of the first unit only when given.
std::vector<u8> generic(const std::vector<u32>& sizes, u32 carried = ~0u) {
    u32 bits = u32(sizes.size()) * 16;
    std::vector<u8> p = {u8(bits >> 8), u8(bits)};
    for (u32 s : sizes)
        p.insert(p.end(), {u8(s >> 5), u8((s & 31) << 3)});
    for (u32 i = 0; i < sizes.size(); i++)
        p.insert(p.end(), carried == ~0u ? sizes[i] : carried, u8(i + 1));
    return p;
}

} // namespace

TEST(MediaStreamText, RtpHeadersWithCsrcsExtensionAndPadding) {
    RtpPacket p;
    std::vector<u8> plain = rtp(96, true, 7, 0x01020304, {0xAA, 0xBB});
    ASSERT_TRUE(rtp_parse(plain.data(), u32(plain.size()), &p));
    EXPECT_EQ(p.marker, 1);
    EXPECT_EQ(p.payload_type, 96);
    EXPECT_EQ(p.sequence, 7);
    EXPECT_EQ(p.timestamp, 0x01020304u);
    EXPECT_EQ(p.ssrc, 0x01020304u);
    ASSERT_EQ(p.length, 2u);
    EXPECT_EQ(p.payload[0], 0xAA);
    std::vector<u8> all = rtp(97, false, 1, 2, {0x11, 0x22, 0x33}, 2, true, 3);
    ASSERT_TRUE(rtp_parse(all.data(), u32(all.size()), &p));
    ASSERT_EQ(p.length, 3u);
    EXPECT_EQ(p.payload[0], 0x11);
    EXPECT_EQ(p.payload[2], 0x33);
    // Cut or wrong: a short header, CSRCs or extension past the end, padding beyond the
    // payload, version 1.
    std::vector<u8> csrcs = plain, padded = rtp(96, false, 0, 0, {1, 2}, 0, false, 9);
    csrcs[0] |= 15;     // 60 bytes of CSRCs in a 14-byte packet
    padded.back() = 20; // more padding than payload
    std::vector<std::vector<u8>> bad = {std::vector<u8>(plain.begin(), plain.begin() + 11), csrcs,
                                        std::vector<u8>(all.begin(), all.begin() + 20), padded};
    std::vector<u8> v1 = plain;
    v1[0] = 0x40;
    bad.push_back(v1);
    for (const auto& b : bad)
        EXPECT_FALSE(rtp_parse(b.data(), u32(b.size()), &p)) << b.size();
}

TEST(MediaStreamText, VideoFramesEndAtTheMarkerOrANewTimestamp) {
    u8 buffer[8];
    RtpUnit unit{buffer, sizeof buffer, 0, 0, false, false};
    Units out;
    auto feed = [&](bool marker, u32 ts, std::vector<u8> payload) {
        std::vector<u8> b = rtp(96, marker, 0, ts, payload);
        RtpPacket p;
        ASSERT_TRUE(rtp_parse(b.data(), u32(b.size()), &p));
        rtp_video_packet(&unit, p, Units::take, &out);
    };
    feed(false, 100, {1, 2});
    feed(true, 100, {3});     // frame 100: 1 2 3
    feed(false, 200, {4, 5}); // its marker lost ...
    feed(true, 300, {6});     // ... so 300 closes 200 and is a frame of its own
    feed(false, 400, {1, 2, 3, 4, 5});
    feed(true, 400, {6, 7, 8, 9}); // 9 bytes: over the buffer, dropped whole
    feed(true, 500, {7});
    ASSERT_EQ(out.data.size(), 4u);
    EXPECT_EQ(out.data[0], (std::vector<u8>{1, 2, 3}));
    EXPECT_EQ(out.data[1], (std::vector<u8>{4, 5}));
    EXPECT_EQ(out.data[2], (std::vector<u8>{6}));
    EXPECT_EQ(out.data[3], (std::vector<u8>{7}));
    EXPECT_EQ(out.times, (std::vector<u32>{100, 200, 300, 500}));
}

TEST(MediaStreamText, GenericPayloadUnitsAndFragments) {
    u8 buffer[64];
    RtpUnit fragments{buffer, sizeof buffer, 0, 0, false, false};
    Units out;
    auto feed = [&](bool marker, u32 ts, const std::vector<u8>& payload) {
        std::vector<u8> b = rtp(97, marker, 0, ts, payload);
        RtpPacket p;
        EXPECT_TRUE(rtp_parse(b.data(), u32(b.size()), &p));
        return rtp_generic_packet(&fragments, p, 13, 3, 3, 1024, Units::take, &out);
    };
    // Three units in one packet: their times step by one frame.
    EXPECT_TRUE(feed(true, 5000, generic({3, 1, 2})));
    // A 40-byte unit in fragments of 16, 16 and 8 bytes, each header giving the whole size.
    EXPECT_TRUE(feed(false, 9000, generic({40}, 16)));
    EXPECT_TRUE(feed(false, 9000, generic({40}, 16)));
    EXPECT_TRUE(feed(true, 9000, generic({40}, 8)));
    // Fragments whose sizes do not add up: dropped.
    EXPECT_TRUE(feed(false, 9500, generic({40}, 16)));
    EXPECT_TRUE(feed(true, 9500, generic({40}, 8)));
    ASSERT_EQ(out.data.size(), 4u);
    EXPECT_EQ(out.data[0], (std::vector<u8>{1, 1, 1}));
    EXPECT_EQ(out.data[1], (std::vector<u8>{2}));
    EXPECT_EQ(out.data[2], (std::vector<u8>{3, 3}));
    EXPECT_EQ(out.data[3].size(), 40u);
    EXPECT_EQ(out.times, (std::vector<u32>{5000, 6024, 7048, 9000}));
    // Headers beyond the packet, and a unit beyond it behind a second header.
    std::vector<u8> overrun = {0x01, 0x00, 0x00};
    EXPECT_FALSE(feed(true, 1, overrun));
    std::vector<u8> second = generic({1, 50}, 1);
    EXPECT_FALSE(feed(true, 1, second));
    EXPECT_FALSE(feed(true, 1, {0x00}));
    EXPECT_EQ(out.data.size(), 4u + 1); // the first unit of the packet that failed came out
}

// Octet-aligned AMR-NB: the mode request, the table (follow bit, type, quality), the speech
// bytes. Each frame comes out as a file stores it, 160 ticks after the one before.
TEST(MediaStreamText, AmrFramesBehindTheirTableOfContents) {
    Units out;
    auto feed = [&](u32 ts, const std::vector<u8>& payload) {
        std::vector<u8> b = rtp(97, true, 0, ts, payload);
        RtpPacket p;
        EXPECT_TRUE(rtp_parse(b.data(), u32(b.size()), &p));
        return rtp_amr_packet(p, Units::take, &out);
    };
    // Mode 7 (31 bytes), then SID (5), then no data (0), the last without the follow bit.
    std::vector<u8> three = {0xF0, 0x80 | 7 << 3 | 4, 0x80 | 8 << 3 | 4, 15 << 3 | 4};
    three.insert(three.end(), 31, 0x11);
    three.insert(three.end(), 5, 0x22);
    EXPECT_TRUE(feed(8000, three));
    ASSERT_EQ(out.data.size(), 3u);
    std::vector<u8> mode7 = {7 << 3 | 4};
    mode7.insert(mode7.end(), 31, 0x11);
    EXPECT_EQ(out.data[0], mode7);
    EXPECT_EQ(out.data[1], (std::vector<u8>{8 << 3 | 4, 0x22, 0x22, 0x22, 0x22, 0x22}));
    EXPECT_EQ(out.data[2], (std::vector<u8>{15 << 3 | 4}));
    EXPECT_EQ(out.times, (std::vector<u32>{8000, 8160, 8320}));
    // Nothing comes of a packet whose speech is one byte short, whose table runs off its end,
    // that names a reserved type, or that holds only the mode request; a GSM SID's bytes are
    // stepped over.
    std::vector<u8> shorter = three;
    shorter.pop_back();
    std::vector<u8> endless = {0xF0, 0x84, 0x84};
    std::vector<u8> reserved = {0xF0, 13 << 3 | 4, 0, 0};
    std::vector<u8> gsm = {0xF0, 0x80 | 9 << 3 | 4, 0 << 3 | 4};
    gsm.insert(gsm.end(), 6, 0x33);
    gsm.insert(gsm.end(), 12, 0x44);
    for (const auto& bad : {shorter, endless, reserved, std::vector<u8>{0xF0}})
        EXPECT_FALSE(feed(1, bad)) << bad.size();
    EXPECT_EQ(out.data.size(), 3u);
    EXPECT_TRUE(feed(16000, gsm));
    ASSERT_EQ(out.data.size(), 4u);
    EXPECT_EQ(out.data[3].size(), 13u);
    EXPECT_EQ(out.data[3][1], 0x44);
    EXPECT_EQ(out.times[3], 16160u);
}

TEST(MediaStreamText, InterleavedFramesAndRtcpBye) {
    u8 channel = 9;
    u32 length = 0;
    const u8 frame[] = {'$', 2, 0, 3, 7, 8, 9, '$'};
    EXPECT_EQ(rtsp_interleaved(frame, 8, &channel, &length), RTSP_COMPLETE);
    EXPECT_EQ(channel, 2);
    EXPECT_EQ(length, 3u);
    for (u32 n = 0; n < 7; n++)
        EXPECT_EQ(rtsp_interleaved(frame, n, &channel, &length), RTSP_INCOMPLETE) << n;
    EXPECT_EQ(rtsp_interleaved(frame + 4, 4, &channel, &length), RTSP_MALFORMED);
    // A sender report, then a BYE; a report alone; a length running past the end.
    const u8 sr_bye[] = {0x80, 200, 0, 1, 0, 0, 0, 1, 0x81, 203, 0, 1, 0, 0, 0, 1};
    EXPECT_TRUE(rtcp_has_bye(sr_bye, sizeof sr_bye));
    EXPECT_FALSE(rtcp_has_bye(sr_bye, 8));
    const u8 runaway[] = {0x80, 200, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_FALSE(rtcp_has_bye(runaway, sizeof runaway));
}

// H.263 packets: the 2-byte header's P bit gives back the start code's two zero bytes, V skips
// the VRC byte and PLEN the extra picture header; frames end at the marker or a new timestamp;
// headers that do not fit are refused and hand nothing on.
TEST(MediaStreamText, H263PacketsGiveBackTheirStartCodes) {
    u8 buffer[64];
    RtpUnit unit{buffer, sizeof buffer, 0, 0, false, false};
    Units out;
    auto feed = [&](bool marker, u32 ts, std::vector<u8> payload) {
        std::vector<u8> b = rtp(96, marker, 0, ts, payload);
        RtpPacket p;
        EXPECT_TRUE(rtp_parse(b.data(), u32(b.size()), &p));
        return rtp_h263_packet(&unit, p, Units::take, &out);
    };
    EXPECT_TRUE(feed(false, 100, {0x04, 0x00, 0x80, 0x02})); // P: a picture start
    EXPECT_TRUE(feed(false, 100, {0x00, 0x00, 0x11, 0x12}));  // a continuation
    EXPECT_TRUE(feed(true, 100, {0x04, 0x00, 0x83}));         // P again: a slice start
    EXPECT_TRUE(feed(true, 200, {0x06, 0x00, 0x55, 0x80}));   // V: the VRC byte 0x55
    EXPECT_TRUE(feed(true, 300, {0x04, 0x18, 0xAA, 0xBB, 0xCC, 0x80})); // PLEN 3
    EXPECT_TRUE(feed(false, 400, {0x04, 0x00, 0x81}));         // marker lost ...
    EXPECT_TRUE(feed(true, 500, {0x04, 0x00, 0x82})); // ... so 500 closes 400
    EXPECT_FALSE(feed(true, 600, {0x05, 0x00, 1, 2, 3})); // PLEN 32 does not fit
    EXPECT_FALSE(feed(true, 600, {0x04}));
    ASSERT_EQ(out.data.size(), 5u);
    EXPECT_EQ(out.data[0], (std::vector<u8>{0, 0, 0x80, 0x02, 0x11, 0x12, 0, 0, 0x83}));
    EXPECT_EQ(out.data[1], (std::vector<u8>{0, 0, 0x80}));
    EXPECT_EQ(out.data[2], (std::vector<u8>{0, 0, 0x80}));
    EXPECT_EQ(out.data[3], (std::vector<u8>{0, 0, 0x81}));
    EXPECT_EQ(out.data[4], (std::vector<u8>{0, 0, 0x82}));
    EXPECT_EQ(out.times, (std::vector<u32>{100, 200, 300, 400, 500}));
}

namespace {

// Bits written most significant first.
struct BitWriter {
    std::vector<u8> bytes;
    u32 bits = 0;
    void put(u32 v, u32 n) {
        for (u32 i = n; i-- > 0; bits++) {
            if (bits % 8 == 0) bytes.push_back(0);
            if ((v >> i) & 1) bytes.back() |= u8(0x80 >> (bits % 8));
        }
    }
};

// A picture header: start code, TR, PTYPE with the format; behind format 7 PLUSPTYPE with its
// update flag, the optional part's format and, for 6, a custom width and height.
std::vector<u8> h263_header(u32 format, u32 ufep = 1, u32 plus = 0, u32 w = 0, u32 h = 0,
                            u32 cpm = 0) {
    BitWriter b;
    b.put(0x20, 22);
    b.put(5, 8);
    b.put(2, 2);
    b.put(0, 3);
    b.put(format, 3);
    if (format == 7) {
        b.put(ufep, 3);
        b.put(plus, 3);
        b.put(0, 15);
        b.put(0, 9);
        b.put(cpm, 1);
        if (cpm) b.put(3, 2);
        if (plus == 6) {
            b.put(2, 4);
            b.put(w / 4 - 1, 9);
            b.put(1, 1);
            b.put(h / 4, 9);
        }
    } else {
        b.put(0, 5);
    }
    b.put(0, 16);
    return b.bytes;
}

} // namespace

TEST(MediaStreamText, H263PictureSizes) {
    struct Case {
        const char* what;
        std::vector<u8> header;
        bool ok;
        u32 width, height;
    } cases[] = {
        {"sub-QCIF", h263_header(1), true, 128, 96},
        {"QCIF", h263_header(2), true, 176, 144},
        {"CIF", h263_header(3), true, 352, 288},
        {"16CIF", h263_header(5), true, 1408, 1152},
        {"QCIF behind PLUSPTYPE", h263_header(7, 1, 2), true, 176, 144},
        {"custom 320 x 240", h263_header(7, 1, 6, 320, 240), true, 320, 240},
        {"custom with CPM", h263_header(7, 1, 6, 96, 80, 1), true, 96, 80},
        {"forbidden format 0", h263_header(0), false, 0, 0},
        {"reserved format 6", h263_header(6), false, 0, 0},
        {"PLUSPTYPE without its optional part", h263_header(7, 0, 2), false, 0, 0},
        {"custom height 0", h263_header(7, 1, 6, 320, 0), false, 0, 0},
        {"no start code", {0, 0, 0x40, 0x02, 0x08, 0, 0}, false, 0, 0},
        {"cut short", {0, 0, 0x80, 0x02}, false, 0, 0},
    };
    for (const Case& c : cases) {
        u32 w = 0, h = 0;
        EXPECT_EQ(h263_picture_size(c.header.data(), u32(c.header.size()), &w, &h), c.ok) << c.what;
        if (c.ok) {
            EXPECT_TRUE(w == c.width && h == c.height) << c.what << ": " << w << "x" << h;
        }
    }
    // Every shorter cut of a good header is refused, never read past.
    std::vector<u8> custom = h263_header(7, 1, 6, 320, 240);
    for (u32 n = 0; n < 9; n++) {
        std::vector<u8> cut(custom.begin(), custom.begin() + n);
        u32 w, h;
        EXPECT_FALSE(h263_picture_size(cut.data(), n, &w, &h)) << n;
    }
}

// GStreamer's H263-1998 payloader on an H.263 clip ffmpeg made, its packets small enough to
// split pictures: the frames taken apart again are ffmpeg's own elementary stream of the clip,
// byte for byte, and the first says QCIF.
TEST(MediaStreamText, H263FromGStreamerIsFfmpegsElementaryStream) {
    char dir[] = "/tmp/h263_rtp_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string d = dir;
    std::string make =
        "ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=10 -t 3 -c:v h263 " + d +
        "/clip.3gp && ffmpeg -v error -y -i " + d + "/clip.3gp -c:v copy -f h263 " + d +
        "/es.h263 && /usr/bin/python3 -c 'import sys, gi\n"
        "gi.require_version(\"Gst\", \"1.0\")\nfrom gi.repository import Gst\nGst.init(None)\n"
        "p = Gst.parse_launch(sys.argv[1])\np.set_state(Gst.State.PLAYING)\n"
        "m = p.get_bus().timed_pop_filtered(20 * Gst.SECOND, Gst.MessageType.ERROR | "
        "Gst.MessageType.EOS)\np.set_state(Gst.State.NULL)\n"
        "sys.exit(0 if m and m.type == Gst.MessageType.EOS else 1)' 'filesrc location=" +
        d + "/clip.3gp ! qtdemux ! capssetter caps=video/x-h263,h263version=(string)h263 ! "
        "rtph263ppay mtu=300 ! rtpstreampay ! filesink location=" + d + "/packets'";
    ASSERT_EQ(system(make.c_str()), 0) << make;
    auto read = [](const std::string& path) {
        std::vector<u8> v;
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) return v;
        u8 b[4096];
        size_t n;
        while ((n = fread(b, 1, sizeof b, f)) > 0)
            v.insert(v.end(), b, b + n);
        fclose(f);
        return v;
    };
    std::vector<u8> stream = read(d + "/packets"), es = read(d + "/es.h263");
    system(("rm -rf " + d).c_str());
    ASSERT_FALSE(stream.empty() || es.empty());
    static u8 buffer[128 * 1024];
    RtpUnit unit{buffer, sizeof buffer, 0, 0, false, false};
    Units out;
    u32 packets = 0, split = 0, at = 0;
    for (; at + 2 <= stream.size(); packets++) {
        u32 n = u32(stream[at]) << 8 | stream[at + 1];
        ASSERT_LE(at + 2 + n, stream.size());
        RtpPacket p;
        ASSERT_TRUE(rtp_parse(stream.data() + at + 2, n, &p));
        split += !p.marker;
        ASSERT_TRUE(rtp_h263_packet(&unit, p, Units::take, &out));
        at += 2 + n;
    }
    EXPECT_EQ(at, stream.size());
    EXPECT_GT(split, 10u); // pictures over several packets
    ASSERT_EQ(out.data.size(), 30u);
    std::vector<u8> joined;
    for (const auto& f : out.data)
        joined.insert(joined.end(), f.begin(), f.end());
    EXPECT_TRUE(joined == es) << joined.size() << " bytes taken apart, ffmpeg wrote " << es.size();
    u32 w = 0, h = 0;
    EXPECT_TRUE(h263_picture_size(out.data[0].data(), u32(out.data[0].size()), &w, &h));
    EXPECT_TRUE(w == 176 && h == 144) << w << "x" << h;
}
