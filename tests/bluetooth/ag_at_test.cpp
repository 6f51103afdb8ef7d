// The audio gateway's AT lines, commands and result codes, on the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kits/btstack/ag/ag_at.h"

namespace {

using agat::Cmd;

struct Lines {
    std::vector<std::string> got; // "<overlong>" for a discarded line
};

void collect(const char* line, u32 n, void* cookie) {
    auto* l = static_cast<Lines*>(cookie);
    l->got.push_back(line ? std::string(line, n) : "<overlong>");
}

std::vector<std::string> feed_all(const std::string& bytes, u32 piece) {
    agat::LineBuffer b = {};
    Lines l;
    for (u32 at = 0; at < bytes.size(); at += piece) {
        u32 n = u32(bytes.size() - at < piece ? bytes.size() - at : piece);
        agat::feed(&b, reinterpret_cast<const u8*>(bytes.data() + at), n, collect, &l);
    }
    return l.got;
}

} // namespace

TEST(AgAtLines, EndAtCarriageReturnWhateverThePieces) {
    const std::string stream = "AT+BRSF=24\r\nAT+CIND=?\r\r\nATA\rAT+CHUP";
    const std::vector<std::string> want = {"AT+BRSF=24", "AT+CIND=?", "ATA"};
    for (u32 piece : {1u, 2u, 7u, 100u})
        EXPECT_EQ(feed_all(stream, piece), want) << piece;
}

TEST(AgAtLines, AnOverlongLineIsDiscardedUpToItsCarriageReturn) {
    std::string longline = "AT+VGS=" + std::string(300, '1');
    auto got = feed_all(longline + "\rATA\r" + std::string(256, 'A') + "\rAT\r", 13);
    // 256 characters leave no room for the terminator: also overlong.
    EXPECT_EQ(got, (std::vector<std::string>{"<overlong>", "ATA", "<overlong>", "AT"}));
    got = feed_all(std::string(255, 'B') + "\r", 5);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::string(255, 'B'));
}

TEST(AgAtCommands, KnownCommandsAndTheirValues) {
    struct Case {
        const char* line;
        Cmd cmd;
        s32 value;
        const char* text;
    } cases[] = {
        {"AT+BRSF=24", Cmd::Brsf, 24, ""},
        {"at+brsf=0", Cmd::Brsf, 0, ""},
        {"AT+CIND=?", Cmd::CindTest, 0, ""},
        {"AT+CIND?", Cmd::CindRead, 0, ""},
        {"AT+CMER=3,0,0,1", Cmd::Cmer, 1, ""},
        {"AT+CMER=3,0,0,0", Cmd::Cmer, 0, ""},
        {"AT+CHLD=?", Cmd::ChldTest, 0, ""},
        {"AT+CHLD=2", Cmd::Chld, 2, ""},
        {"ATA", Cmd::Answer, 0, ""},
        {"AT+CHUP", Cmd::HangUp, 0, ""},
        {"ATD+4912345;", Cmd::Dial, 0, "+4912345"},
        {"ATD*31#0123;", Cmd::Dial, 0, "*31#0123"},
        {"ATD>12;", Cmd::DialMemory, 0, "12"},
        {"AT+BLDN", Cmd::Redial, 0, ""},
        {"AT+VGS=15", Cmd::SpeakerGain, 15, ""},
        {"AT+VGM=0", Cmd::MicrophoneGain, 0, ""},
        {"AT+CKPD=200", Cmd::KeyPress, 200, ""},
        {"AT+VTS=#", Cmd::Dtmf, '#', ""},
        {"AT+VTS=b", Cmd::Dtmf, 'B', ""},
        {"AT+BVRA=1", Cmd::VoiceRecognition, 1, ""},
        {"AT+NREC=0", Cmd::NoiseReduction, 0, ""},
        {"AT+CLIP=1", Cmd::CallerId, 1, ""},
        {"AT+CCWA=1", Cmd::CallWaiting, 1, ""},
        {"AT+CMEE=1", Cmd::ErrorReports, 1, ""},
    };
    for (const Case& c : cases) {
        agat::Command got = agat::parse(c.line, u32(strlen(c.line)));
        EXPECT_EQ(got.cmd, c.cmd) << c.line;
        EXPECT_EQ(got.value, c.value) << c.line;
        EXPECT_STREQ(got.text, c.text) << c.line;
    }
}

TEST(AgAtCommands, MalformedAndUnknownLinesAreUnknown) {
    const char* lines[] = {
        "",
        "AT",
        "ATZ",
        "AT+COPS?",
        "AT+VGS=16",
        "AT+VGS=",
        "AT+VGS=1x",
        "AT+VGS=-1",
        "AT+BRSF=9999999999",
        "AT+CMER=3,0,0",
        "AT+CMER=3,0,0,2",
        "AT+CMER=3,0,0,",
        "ATD;",
        "ATD123",
        "ATD12\"3;",
        "ATD1+2;",
        "ATD>+1;",
        "ATD123456789012345678901234567890123;",
        "AT+VTS=12",
        "AT+VTS=x",
        "ATAB",
        "AT+CIND=?x",
        "AT+CHLD=5",
    };
    for (const char* l : lines)
        EXPECT_EQ(agat::parse(l, u32(strlen(l))).cmd, Cmd::Unknown) << l;
    EXPECT_EQ(agat::parse(nullptr, 0).cmd, Cmd::Unknown);
}

TEST(AgAtResults, CallerNumbersCannotBreakTheResultCode) {
    struct Case {
        std::string number;
        const char* clip;
    } cases[] = {
        {"+4912345", "\r\n+CLIP: \"+4912345\",145\r\n"},
        {"0301234", "\r\n+CLIP: \"0301234\",129\r\n"},
        // CR, LF and quotes would end the line or the string: dropped, as are letters.
        {"+49\r\nOK\r\n\"1", "\r\n+CLIP: \"+491\",145\r\n"},
        {"12\"\r\n+CIEV: 2,1", "\r\n+CLIP: \"12C21\",129\r\n"},
        {"1+2+3", "\r\n+CLIP: \"123\",129\r\n"},
        {std::string(40, '7'), nullptr}, // cut at 32
        {"", "\r\n+CLIP: \"\",129\r\n"},
    };
    for (const Case& c : cases) {
        char out[128];
        u32 n = agat::format_clip(c.number.data(), u32(c.number.size()), out, sizeof out);
        std::string want = c.clip ? c.clip : "\r\n+CLIP: \"" + std::string(32, '7') + "\",129\r\n";
        EXPECT_EQ(std::string(out, n), want) << c.number;
    }
    char out[128];
    u32 n = agat::format_ccwa("+44\r\n7", 6, out, sizeof out);
    EXPECT_EQ(std::string(out, n), "\r\n+CCWA: \"+447\",145,1\r\n");
    // A buffer too small gives nothing rather than half a line.
    EXPECT_EQ(agat::format_clip("+4912345", 8, out, 20), 0u);
    EXPECT_EQ(agat::format_result_number("+VGS: ", 9, out, sizeof out), 11u);
    EXPECT_STREQ(out, "\r\n+VGS: 9\r\n");
}
