// The modem link against the modem model: firmware loading and the start handshake, mailbox
// commands and their refusals, the channel rings, the image request and the abort report.
#include <gtest/gtest.h>

#include "ruda/omap/3.2/crvl/crvl_board.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/gsm-etm/etm.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/omap/engines/engines.h"
#include "tests/modem/modem_fixture.h"

using namespace modem_test;
using sim::testing::run_kernel;

// Raw firmware (64 KB) and zipped firmware (1.5 MB inflated: a new, larger code memory, two
// entries in the modem's memory unit and the 2 MB control value) both reach state 6; with no
// image file on the flash the default image of the system image is handed over.
TEST(ModemLink, BootsRawAndZippedFirmware) {
    struct Case {
        const char* file;
        u32 size;
        long entries, control;
    };
    const Case kCases[] = {{"gsm.raw", 65536, 2, 0x0A49}, {"gsm.zip", 1572864, 3, 0x0A4B}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        std::string fw = modem_file(c.file);
        ASSERT_FALSE(fw.empty()) << MODEM_FILES << "/" << c.file;
        ffstest::ScratchImage img;
        auto r = run_kernel([&] {
            boot(img.path, fw);
            KCHECK(omap_run_mode == GSM_MODE_UNSTARTED);
            KCHECK(gsm_start() == 1);
            wait_restored();
            KCHECK(model("state") == 6 && gsm_alive() == 1);
            KCHECK(gsm.code_size == c.size && gsm.code_phys % (1u << 20) == 0);
            KCHECK(model("entries") == c.entries && model("control") == c.control);
            KCHECK(u32(model("code")) == gsm.code_phys && u32(model("channels")) == gsm.chan_phys);
            KCHECK(omap_run_mode == GSM_MODE_DEFAULT && model("image") == 1);
            KCHECK(deviceLookup(0x65) != nullptr);
            // The GSM serial ports are created after the handshake, once the modem greeted on
            // their channels.
            wait_ports();
            KCHECK(!strcmp(gsmport_name(gsmport_at(0)), "mailbox01") &&
                   gsmport_at(0)->channel == 0);
            KCHECK(!strcmp(gsmport_name(gsmport_at(1)), "mailbox02") &&
                   gsmport_at(1)->channel == 1);
            KCHECK(!strcmp(gsmport_name(gsmport_at(2)), "mailbox03") &&
                   gsmport_at(2)->channel == 3);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

// Firmware the link refuses: a broken vector table, a damaged archive, an archive whose member is
// larger than the largest code memory, no file at all.
TEST(ModemLink, BadFirmwareIsRefused) {
    std::string good = modem_file("gsm.raw");
    ASSERT_FALSE(good.empty());
    std::string bad_vector = good;
    bad_vector[4 * 4 + 3] = 0; // the fifth word's upper half is no longer 0xEA00
    std::string bad_zip = modem_file("gsm.zip").substr(0, 60);
    std::string huge_zip = modem_file("gsm-huge.zip");
    ASSERT_FALSE(huge_zip.empty());
    for (const std::string& fw : {bad_vector, bad_zip, huge_zip, std::string()}) {
        ffstest::ScratchImage img;
        auto r = run_kernel([&] {
            boot(img.path, fw);
            KCHECK(gsm_start() == 0);
            KCHECK(model("state") != 6 && deviceLookup(0x65) == nullptr);
            u8 m[16] = {};
            KCHECK(gsm_mbox_command(GC_FFS_RESTORE_REQ, m) == -1);
            KCHECK(gsm_chan_read(0, m, -4) == -1 && gsm_chan_write(0, m, 1) == -1);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

TEST(ModemLink, SizeClassesAndVectorTable) {
    auto r = run_kernel([] {
        struct Case {
            u32 size, rounded;
        };
        static const Case kCases[] = {{1, 1u << 20},
                                      {1u << 20, 1u << 20},
                                      {(1u << 20) + 1, 2u << 20},
                                      {3u << 20, 4u << 20},
                                      {4u << 20, 4u << 20}};
        for (const Case& c : kCases)
            if (gsm_code_size_round(c.size) != c.rounded)
                fail("%u: %u", c.size, gsm_code_size_round(c.size));
        u32 v[8];
        for (u32& w : v)
            w = 0xEA000010u;
        KCHECK(gsm_code_valid(v, 32) && !gsm_code_valid(v, 31));
        v[4] = 0xE1A00000u;
        KCHECK(!gsm_code_valid(v, 32));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Commands before the image request is answered are refused without touching the mailbox;
// unknown codes always are; the known ones get the model's answers.
TEST(ModemLink, CommandsAndTheirRefusals) {
    std::string fw = modem_file("gsm.raw");
    ffstest::ScratchImage img;
    auto r = run_kernel([&] {
        boot(img.path, fw);
        control("modem hold");
        KCHECK(gsm_start() == 1 && model("state") == 6);
        u32 m[4] = {};
        long before = model("commands");
        KCHECK(gsm_mbox_command(GC_SW_VERSION_REQ, m) == -1);
        KCHECK(gsm_mbox_command(GC_BATTERY_STATUS_REQ, m) == -1);
        KCHECK(model("commands") == before && model("restored") == 0);
        control("modem request");
        wait_restored();
        // The audio-profile set-up sends commands of its own: counting starts after them.
        for (int i = 0; i < 500 && gsm_profile_count() != 4; i++)
            sleep_ticks(65000);
        KCHECK(gsm_profile_count() == 4);
        before = model("commands");
        KCHECK(gsm_mbox_command(0x24, m) == -1 && gsm_mbox_command(0x42, m) == -1);
        KCHECK(model("commands") == before);

        KCHECK(gsm_mbox_command(GC_SW_VERSION_REQ, m) == 0 && m[0] == 0x1001 && m[1] == 0x1000D);
        control("modem battery 4012");
        u8 b[16] = {};
        KCHECK(gsm_mbox_command(GC_BATTERY_STATUS_REQ, b) == 0);
        KCHECK(b[0] == 0x05 && b[1] == 0x10 && (b[4] | b[5] << 8) == 4012);
        for (u8 profile = 0; profile < 5; profile++) {
            u8 p[16] = {};
            p[4] = profile;
            KCHECK(gsm_mbox_command(GC_AUDIO_PROFILE_LOAD_REQ, p) == 0);
            KCHECK(p[4] == (profile < 4 ? 1 : 0));
        }
        // Register writes and reads of the analogue baseband.
        gsm_mbox_command64(2, 23, 0x1234);
        gsm_mbox_command64(1, 5, 0x0042);
        u16 v = 0;
        KCHECK(gsm_abb_read(2, 23, &v) == 0 && v == 0x1234);
        KCHECK(gsm_abb_read(1, 5, &v) == 0 && v == 0x0042);
        // A command without an answer returns once the modem took it.
        u8 s[16] = {};
        s[4] = 1;
        KCHECK(gsm_mbox_command(GC_SERIAL_CONFIG_REQ, s) == 0 && model("serial_config") == 1);
        KCHECK(gsm_mbox_idle() == 1);
        // After the shutdown every call is refused.
        gsm_shutdown(0);
        KCHECK(model("state") == 0 && gsm_alive() == 0);
        KCHECK(gsm_mbox_command(GC_SW_VERSION_REQ, m) == -1 && gsm_chan_read(0, m, -1) == -1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The rings: refusals, a read that does not wait, the AT interpreter on channel 0, and a write
// far longer than the ring, which goes in ring-sized pieces and comes back whole.
TEST(ModemLink, ChannelRings) {
    std::string fw = modem_file("gsm.raw");
    ffstest::ScratchImage img;
    auto r = run_kernel([&] {
        boot(img.path, fw);
        KCHECK(gsm_start() == 1);
        wait_restored();
        u8 b[64];
        KCHECK(gsm_chan_read(7, b, 4) == -1 && gsm_chan_read(7, b, -4) == -1);
        KCHECK(gsm_chan_write(7, b, 1) == -1 && gsm_chan_read_atleast(7, b, 4, 1) == -1);
        KCHECK(gsm_chan_read(4, b, -s32(sizeof b)) == 0); // a channel the modem leaves quiet
        KCHECK(gsm_chan_read_atleast(4, b, sizeof b, 0) == 0);
        KCHECK(gsm_chan_txspace(0) == 4096);

        wait_ports(); // the ports took the greetings
        KCHECK(gsm_chan_write(0, "ATE0\r", 5) == 5);
        std::string got = read_until(0, "OK\r\n");
        if (got != "ATE0\r\r\nOK\r\n") fail("'%s'", got.c_str());
        KCHECK(gsm_chan_write(0, "AT+CREG?\r", 9) == 9);
        got = read_until(0, "OK\r\n");
        if (got != "\r\n+CREG: 0,1\r\n\r\nOK\r\n") fail("'%s'", got.c_str());

        static u8 out[10000], in[10000];
        for (u32 i = 0; i < sizeof out; i++)
            out[i] = u8(i * 7 + (i >> 8));
        KCHECK(gsm_chan_write(1, out, sizeof out) == s32(sizeof out));
        KCHECK(gsm_chan_read_atleast(1, in, sizeof in, sizeof in) == s32(sizeof in));
        KCHECK(memcmp(in, out, sizeof out) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The AT interpreter on channel 0, command by command: what a person types and the handset
// sends, the error forms of AT+CMEE, the radio switched off and on again, and a call.
TEST(ModemLink, AtInterpreterCommands) {
    std::string fw = modem_file("gsm.raw");
    const std::string ok = "\r\nOK\r\n";
    struct Step {
        const char* typed;
        std::string reply;
    };
    const Step kSteps[] = {
        {"ATE0\r", "ATE0\r" + ok}, // the echo of the line that turns it off
        {"ATI\r", "\r\nGSM modem model 1.13\r\n" + ok},
        {"AT+CIMI\r", "\r\n001010123456789\r\n" + ok},
        {"AT+COPS?\r", "\r\n+COPS: 0,0,\"Model Net\"\r\n" + ok},
        {"hello\r  at\r", ok}, // a line that is not a command is ignored
        {"AT+CMEE?\r", "\r\n+CMEE: 0\r\n" + ok},
        {"ATX\r", "\r\nERROR\r\n"},
        {"AT+CMEE=5\r", "\r\nERROR\r\n"},
        {"AT+CMEE=1\r", ok},
        {"ATX\r", "\r\n+CME ERROR: 3\r\n"},
        {"AT+CFUN=4\r", ok},
        {"AT+CFUN?\r", "\r\n+CFUN: 4\r\n" + ok},
        {"AT+CREG?\r", "\r\n+CREG: 0,0\r\n" + ok},
        {"AT+COPS?\r", "\r\n+COPS: 0\r\n" + ok},
        {"ATD123;\r", "\r\n+CME ERROR: 30\r\n"},
        {"AT+CMEE=2\r", ok},
        {"ATD123;\r", "\r\n+CME ERROR: no network service\r\n"},
        {"AT+CFUN=1\r", ok},
        {"ATDabc\r", "\r\n+CME ERROR: operation not allowed\r\n"},
        {"ATD+44*12#;\r", ok},
        {"ATH\r", ok},
    };
    ffstest::ScratchImage img;
    auto r = run_kernel([&] {
        boot(img.path, fw);
        KCHECK(gsm_start() == 1);
        wait_ports(); // the ports took the greeting
        for (const Step& s : kSteps) {
            u32 n = u32(strlen(s.typed));
            KCHECK(gsm_chan_write(0, s.typed, n) == s32(n));
            std::string got;
            for (int i = 0; i < 50 && got.size() < s.reply.size(); i++) {
                char b[256];
                s32 k = gsm_chan_read(0, b, -s32(sizeof b));
                if (k > 0) got.append(b, u32(k));
                if (k <= 0) sleep_ticks(6500);
            }
            if (got != s.reply) fail("%s: '%s', expected '%s'", s.typed, got.c_str(), s.reply.c_str());
        }
        std::string at = sim::control_command("modem at");
        if (at.find("echo=0 cmee=2 cfun=1 call=0 dialled=+44*12#") == std::string::npos)
            fail("%s", at.c_str());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Received short messages handed in through the control socket wait in the message store: the
// handset lists them in PDU mode (an empty service-centre address before each TPDU) and
// deletes them by index; text mode lists nothing, a bad index and bad hex are refused.
TEST(ModemLink, ReceivedShortMessagesAreListedAndDeleted) {
    std::string fw = modem_file("gsm.raw");
    const std::string ok = "\r\nOK\r\n";
    ffstest::ScratchImage img;
    auto r = run_kernel([&] {
        boot(img.path, fw);
        KCHECK(gsm_start() == 1);
        wait_ports();
        auto say = [&](const char* typed, const std::string& reply) {
            u32 n = u32(strlen(typed));
            KCHECK(gsm_chan_write(0, typed, n) == s32(n));
            std::string got;
            for (int i = 0; i < 50 && got.size() < reply.size(); i++) {
                char b[512];
                s32 k = gsm_chan_read(0, b, -s32(sizeof b));
                if (k > 0) got.append(b, u32(k));
                if (k <= 0) sleep_ticks(6500);
            }
            if (got != reply) fail("%s: '%s', expected '%s'", typed, got.c_str(), reply.c_str());
        };
        say("ATE0\r", "ATE0\r" + ok);
        for (const char* bad : {"modem sms", "modem sms 0", "modem sms zz"})
            if (sim::control_command(bad).rfind("error sms", 0) != 0) fail("%s taken", bad);
        std::string first = sim::control_command("modem sms 0404812143000062107261924540016131");
        std::string second = sim::control_command("modem sms 0404812143000462107261924540020102");
        if (first != "ok 1" || second != "ok 2") fail("%s / %s", first.c_str(), second.c_str());
        say("AT+CMGF?\r", "\r\n+CMGF: 0\r\n" + ok); // PDU mode from the start
        say("AT+CMGF=1\r", ok);
        say("AT+CMGL=4\r", "\r\nERROR\r\n"); // text mode: not listed
        say("AT+CMGF=0\r", ok);
        say("AT+CMGL=4\r",
            "\r\n+CMGL: 1,0,,17\r\n000404812143000062107261924540016131\r\n"
            "\r\n+CMGL: 2,0,,17\r\n000404812143000462107261924540020102\r\n" + ok);
        say("AT+CMGD=1\r", ok);
        say("AT+CMGD=1\r", "\r\nERROR\r\n");
        say("AT+CMGD=\r", "\r\nERROR\r\n");
        say("AT+CMGL=0\r", "\r\n+CMGL: 2,0,,17\r\n000404812143000462107261924540020102\r\n" + ok);
        say("AT+CMGD=2\r", ok);
        say("AT+CMGL=4\r", ok);
        std::string at = sim::control_command("modem at");
        if (at.find("cmgf=0 stored=0") == std::string::npos) fail("%s", at.c_str());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Images for the modem's boot request: a backup wins over a factory image; a plain image is
// taken as it is, an enciphered one after deciphering with this handset's die identification;
// an image of the wrong length is dropped and the modem is told that none follows.
TEST(ModemLink, ImageForTheBootRequest) {
    std::string fw = modem_file("gsm.raw");
    std::string plain = modem_file("factory.ffs");
    ASSERT_EQ(plain.size(), 16384u);
    std::string wrong = plain.substr(0, 4096);
    struct Case {
        const char* name;
        std::string factory, backup;
        bool encipher;
        u32 mode;
        long image;
        const char* log;
    };
    const Case kCases[] = {
        {"factory", plain, "", false, GSM_MODE_FACTORY, 1, nullptr},
        {"backup", plain, plain, false, GSM_MODE_BACKUP, 1, nullptr},
        {"enciphered", plain, "", true, GSM_MODE_FACTORY, 1, nullptr},
        {"wrong length", wrong, "", false, GSM_MODE_NONE, 0, "Wrong length: 4096 should be 16384"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ffstest::ScratchImage img;
        auto r = run_kernel([&] {
            std::string factory = c.factory;
            boot(img.path, fw);
            if (c.encipher) {
                u64 id = chip_die_id();
                KCHECK(des_crypt(u32(id), u32(id >> 32), 1, factory.data(), u32(factory.size())) ==
                       0);
                KCHECK(memcmp(factory.data(), "Ffs#", 4) != 0);
            }
            KCHECK(write_to_ffs(0, "/gsm/factory.ffs", factory.data(), u32(factory.size())) == 0);
            if (!c.backup.empty())
                KCHECK(write_to_ffs(0, "/gsm/backup.ffs", c.backup.data(), u32(c.backup.size())) ==
                       0);
            KCHECK(gsm_start() == 1);
            wait_restored();
            KCHECK(omap_run_mode == c.mode && model("image") == c.image);
            // Commands are unlocked either way.
            u32 m[4] = {};
            KCHECK(gsm_mbox_command(GC_HW_VERSION_REQ, m) == 0 && m[1] == 0x730);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
        if (c.log) {
            EXPECT_NE(r.output.find(c.log), std::string::npos) << r.output;
        }
    }
}

// An abort report stops the system after dumping the given modem memory into a file; a range
// beyond the modem's megabyte writes nothing.
TEST(ModemLink, AbortStopsTheSystemAfterTheDump) {
    std::string fw = modem_file("gsm.raw");
    for (bool in_range : {true, false}) {
        ffstest::ScratchImage img;
        auto r = run_kernel([&] {
            boot(img.path, fw);
            KCHECK(gsm_start() == 1);
            wait_restored();
            control(in_range ? "modem abort 0 40" : "modem abort fff00 100");
            sleep_ticks(650000);
            fail("still running after the abort");
            return 0;
        });
        EXPECT_NE(r.exit_code, 0);
        EXPECT_NE(r.output.find(in_range
                                    ? "GSM ABORT: 0x00000001 0x0000dead 0x00000000 0x00000040"
                                    : "GSM ABORT: 0x00000001 0x0000dead 0x000fff00 0x00000100"),
                  std::string::npos)
            << r.output;
        // The dump holds the firmware's first bytes.
        auto r2 = run_kernel([&] {
            ffstest::attach(img.path);
            KCHECK(ffs_mount_volume(0, 0) == 0);
            std::string list = ffstest::listing(0);
            size_t at = list.find("/gsm/dump.");
            if (!in_range) {
                KCHECK(at == std::string::npos);
                return 0;
            }
            KCHECK(at != std::string::npos);
            std::string name = list.substr(at, list.find(' ', at) - at);
            std::string dump = ffstest::get(0, name.c_str());
            KCHECK(dump.size() == 0x40 && dump == fw.substr(0, 0x40));
            return 0;
        });
        EXPECT_EQ(r2.exit_code, 0) << r2.output << r2.errors;
    }
}
