// The test-mode protocol against the modem model's service on channel 2: the audio-profile
// set-up at boot (start report, trace settings, profile loads, the profile files written into
// the modem's file system only while its version file is missing), the modem's file system kept
// through the handset's backup into the next boot, and checksum and stuffing errors.
#include <gtest/gtest.h>

#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/gsm-etm/etm.h"
#include "ruda/omap/debug/dbgcon.h"
#include "ruda/port/mem/heap.h"
#include "tests/modem/modem_fixture.h"

using namespace modem_test;
using sim::testing::run_kernel;

namespace {

std::string etm(const std::string& verb) {
    return sim::control_command("modem etm " + verb);
}

// A number or text of the service's "state" reply.
std::string etm_value(const char* key) {
    std::string r = etm("state");
    std::string k = std::string(" ") + key + "=";
    size_t at = r.find(k);
    if (at == std::string::npos) fail("no %s in '%s'", key, r.c_str());
    size_t end = r.find(' ', at + k.size());
    return r.substr(at + k.size(), end == std::string::npos ? end : end - at - k.size());
}

// Waits until the set-up is over: the version file is as written last, what it read is reads
// (the piece counts, "-" for none) and open handles are left.
void wait_setup_done(const char* reads, const char* open = "0") {
    for (int i = 0; i < 500; i++) {
        if (gsm_profile_count() == ETM_PROFILES && etm_value("reads") == reads &&
            etm_value("open") == open && etm("file /Veltra") == "ok 0001020d")
            return;
        sleep_ticks(65000);
    }
    fail("the audio-profile set-up did not finish: %s", etm("state").c_str());
}

void start_modem(const std::string& image, const std::string& fw, bool first) {
    if (first)
        boot(image, fw);
    else
        reboot(image);
    dbgcon_std_init();
    KCHECK(gsm_start() == 1);
    wait_restored();
}

std::string hex_of(const std::string& s) {
    std::string h;
    char b[3];
    for (unsigned char c : s) {
        snprintf(b, sizeof b, "%02x", c);
        h += b;
    }
    return h;
}

} // namespace

// First boot: no version file, so the set-up writes everything; the backup keeps the modem's
// file system. Second boot from that backup: the same exchange, nothing written.
TEST(AudioProfiles, WrittenOnTheFirstBootOnly) {
    std::string fw = modem_file("gsm.raw");
    ffstest::ScratchImage img;
    auto first = run_kernel([&] {
        start_modem(img.path, fw, true);
        KCHECK(omap_run_mode == GSM_MODE_DEFAULT);
        wait_setup_done("-"); // the missing version file: its size request fails
        std::string commands = etm("commands");
        KCHECK(etm_value("commands") == "42");
        for (const char* t : {"|SYSTGMM TRACECLASS 00000000|SYSTGMM DUPLICATE CLEAR|",
                              "|SYSTMM  TRACECLASS 00000000|", "|SYSTGRLCDUPLICATE CLEAR|",
                              "|SYSTL1  DUPLICATE CLEAR"})
            if (commands.find(t) == std::string::npos) fail("no %s in %s", t, commands.c_str());
        KCHECK(etm("file /aud/headset.vol") == "ok 00000401");
        KCHECK(etm("file /aud/bheadset.volst") == "ok 00001700");
        KCHECK(etm("file /gsm/com/rfcap") == "ok 000f411000000000500000a50500c000");
        std::string ls = etm("ls");
        for (const char* f :
             {"/aud/default.cfg:428", "/aud/handset.cfg:428", "/aud/headset.cfg:428",
              "/aud/bheadset.cfg:428", " /aud/ ", " /gsm/com/ "})
            if (ls.find(f) == std::string::npos) fail("no %s in %s", f, ls.c_str());
        KCHECK(gsm_ffs_backup(0) == 1);
        u32 magic = 0;
        FfsFile* f = ffs_open(0, "/gsm/backup.ffs", "r");
        KCHECK(f && !is_error_ptr(f) && fs_read(&magic, 1, 4, f) == 4);
        ffs_close(f);
        KCHECK(magic != GSM_FFS_MAGIC); // enciphered with the die identification
        gsm_ffs_backup_disable();
        KCHECK(gsm_ffs_backup(0) == 0 && gsm_ffs_backup(1) == 1);
        return 0;
    });
    ASSERT_EQ(first.exit_code, 0) << first.output << first.errors;
    EXPECT_NE(first.output.find("GSM STACK: Supports 4 profiles\r\n"), std::string::npos);
    EXPECT_NE(first.output.find("reloading audio profile data due to mismatched/missing "
                                "version file\r\n"),
              std::string::npos)
        << first.output;
    EXPECT_NE(first.output.find("ffs_backup_disabled\r\n"), std::string::npos);

    auto second = run_kernel([&] {
        start_modem(img.path, fw, false);
        KCHECK(omap_run_mode == GSM_MODE_BACKUP);
        wait_setup_done("4");
        KCHECK(etm_value("commands") == "42" && etm_value("writes") == "0");
        KCHECK(etm("file /aud/headset.vol") == "ok 00000401");
        return 0;
    });
    ASSERT_EQ(second.exit_code, 0) << second.output << second.errors;
    EXPECT_NE(second.output.find("GSM STACK: Supports 4 profiles\r\n"), std::string::npos);
    EXPECT_EQ(second.output.find("reloading audio profile"), std::string::npos) << second.output;
}

// Damaged answers: a wrong checksum is logged and the frame used as received (the size of a
// 600-octet version file read in pieces of 240, 240 and 120); a 0x10 sent unstuffed swallows
// the checksum, which is logged, and the set-up still completes.
TEST(AudioProfiles, ChecksumAndStuffingErrors) {
    std::string fw = modem_file("gsm.raw");
    struct Case {
        std::vector<std::string> setup;
        const char* message;
        const char* reads;
        const char* open; // the handle lost with its answer stays open
    };
    const Case kCases[] = {
        {{"put /Veltra " + hex_of(std::string(600, 'v')), "corrupt 1"},
         "recv_etm_frame() CSUM ERROR: read 0xa2, calc 0x5d\r\n",
         "240,240,120",
         "0"},
        // The second answer is the open's: status 0 and the first handle, 0x10.
        {{"put /Veltra 0001020d", "unstuffed 2"},
         "recv_etm_frame() CSUM ERROR: read 0x17, calc 0x07\r\n",
         "-",
         "1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        ffstest::ScratchImage img;
        auto r = run_kernel([&] {
            for (const std::string& s : c.setup)
                control("modem etm " + s);
            start_modem(img.path, fw, true);
            wait_setup_done(c.reads, c.open);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("reloading audio profile"), std::string::npos);
    }
}

// The file service called directly (the set-up thread kept from starting): reads in pieces of
// 240, writes read back, the status codes as kernel errors, and a write that runs out of room
// reported as such.
TEST(EtmFileService, ReadsWritesAndErrors) {
    std::string fw = modem_file("gsm.raw");
    std::string big(600, '\0');
    for (size_t i = 0; i < big.size(); i++)
        big[i] = char(i * 11 + 1);
    ffstest::ScratchImage img;
    auto r = run_kernel([&] {
        control("modem etm quiet on");
        control("modem ffs-size 1024"); // a small file system: the default image no longer fits
        control("modem etm put /big " + hex_of(big));
        boot(img.path, fw);
        gsm.profile_thread_started = 1; // the test has channel 2 to itself
        KCHECK(gsm_start() == 1);
        wait_restored();
        u8* data = nullptr;
        u32 length = 0;
        KCHECK(etm_file_read("/big", &data, &length) == 0 && length == 600);
        KCHECK(!memcmp(data, big.data(), 600));
        efree(data);
        KCHECK(etm_value("reads") == "240,240,120");
        KCHECK(etm_file_read("/none", &data, &length) == s32(0x80720000) && !data);
        KCHECK(etm_mkdir("/d") == 0 && etm_mkdir("/d") == s32(0x80710000));
        static const u8 kText[] = "\x02\x10 stuffed octets";
        KCHECK(etm_file_write("/d/t", kText, sizeof kText) == s32(sizeof kText));
        KCHECK(etm_file_read("/d/t", &data, &length) == 0 && length == sizeof kText);
        KCHECK(!memcmp(data, kText, sizeof kText));
        efree(data);
        KCHECK(etm_file_write("/nodir/t", kText, 4) == s32(0x80720000));
        // 400 more octets do not fit 1024 with what is there: the first piece of 240 is
        // taken, the second refused.
        static u8 more[400];
        KCHECK(etm_file_write("/more", more, sizeof more) == s32(0x80770000));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("Wrong length: 16384 should be 1024"), std::string::npos) << r.output;
}
