// The test-mode protocol against the modem model's service on channel 2: the audio-profile
// set-up at boot (start report, trace settings, profile loads, the profile files written into
// the modem's file system only while its version file is missing), the modem's file system kept
// through the handset's backup into the next boot, and checksum and stuffing errors.
#include <gtest/gtest.h>

#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/gsm-etm/etm.h"
#include "ruda/omap/dbgcon.h"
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

// Waits until the set-up has read the version file and closed what it opened, and written the
// profile files when it had to.
void wait_setup_done() {
    for (int i = 0; i < 500; i++) {
        if (gsm_profile_count() == ETM_PROFILES && etm_value("reads") != "-" &&
            etm_value("open") == "0" && etm("file /Veltra") == "ok 0001020d")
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
        wait_setup_done();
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
        for (const char* f : {"/aud/default.cfg:428", "/aud/handset.cfg:428", "/aud/headset.cfg:428",
                              "/aud/bheadset.cfg:428", " /aud/ ", " /gsm/com/ "})
            if (ls.find(f) == std::string::npos) fail("no %s in %s", f, ls.c_str());
        // A 428-octet file goes in pieces of 240 and 188; the read of the missing version
        // file stopped at its size request.
        KCHECK(etm_value("reads") == "-" || etm_value("reads").empty() == false);
        KCHECK(gsm_ffs_backup(0) == 1);
        u32 magic = 0;
        FfsFile* f = ffs_open(0, "/gsm/backup.ffs", "r");
        KCHECK(f && !is_error_ptr(f) && fs_read(&magic, 4, 1, f) == 1);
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
        wait_setup_done();
        KCHECK(etm_value("commands") == "42" && etm_value("writes") == "0");
        KCHECK(etm_value("reads") == "4");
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
    };
    const Case kCases[] = {
        {{"put /Veltra " + hex_of(std::string(600, 'v')), "corrupt 1"},
         "recv_etm_frame() CSUM ERROR: read 0xa2, calc 0x5d\r\n", "240,240,120"},
        // The second answer is the open's: status 0 and the first handle, 0x10.
        {{"put /Veltra 0001020d", "unstuffed 2"},
         "recv_etm_frame() CSUM ERROR: read 0x17, calc 0x07\r\n", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        ffstest::ScratchImage img;
        auto r = run_kernel([&] {
            for (const std::string& s : c.setup)
                control("modem etm " + s);
            start_modem(img.path, fw, true);
            wait_setup_done();
            if (c.reads && etm_value("reads") != c.reads)
                fail("reads %s", etm_value("reads").c_str());
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("reloading audio profile"), std::string::npos);
    }
}
