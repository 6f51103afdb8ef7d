// The modem's files between the flash and the SD card (save with and without overwriting,
// install, the firmware update's messages) and the files kept in memory across a reformat of
// the flash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/sd/sdhost.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/sd/sd.h"
#include "ruda/sysmgr/flash-fat/flash_fat.h"
#include "sim/devices/devices.h"
#include "tests/modem/modem_fixture.h"

using namespace modem_test;
using sim::testing::run_kernel;

namespace {

std::string sd_file(const char* name) {
    u16 w[32];
    utf8_to_wstr(w, 32, name);
    u32 size = 0;
    void* d = readFatFile(w, &size);
    if (!d || is_error_ptr(d)) return "(none)";
    std::string s(static_cast<char*>(d), size);
    efree(d);
    return s;
}

std::string flash_file(const char* path) {
    FfsFile* f = ffs_open(0, path, "r");
    if (is_error_ptr(f) || !f) return "(none)";
    std::string s(ffs_size(f), '\0');
    u32 got = fs_read(s.data(), 1, u32(s.size()), f);
    ffs_close(f);
    return got == s.size() ? s : "(short)";
}

void put(const char* path, const std::string& data) {
    KCHECK(write_to_ffs(0, path, data.data(), u32(data.size())) == 0);
}

} // namespace

TEST(GsmFiles, SdCopiesAndFilesKeptAcrossAReformat) {
    char tmpl[] = "/tmp/gsm_sd_test.XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string card = dir + "/card.img";
    ASSERT_EQ(system((std::string(MAKE_SD_IMAGE) + " " + card + " 16").c_str()), 0);
    const std::string fw(70000, '\x5a'), factory = "Ffs#factory image", big(5000, 'b');
    ffstest::ScratchImage img;
    auto r = run_kernel([&] {
        boot(img.path, fw, {{"/gsm/factory.ffs", factory}});
        KCHECK(gsm_save_to_sd(1) == -1); // no card yet
        dma_init();
        sd_detect_start();
        KCHECK(sim::sd_insert(card.c_str()));
        for (int i = 0; i < 3000 && !fat_volume_at(0); i++)
            sleep_ticks(TICKS_PER_MS);
        KCHECK(fat_volume_at(0) != nullptr);
        // No backup image on the flash: one error, which still counts as success.
        KCHECK(gsm_save_to_sd(0) == 2);
        KCHECK(sd_file("gsm.raw") == fw && sd_file("factory.ffs") == factory);
        KCHECK(sd_file("backup.ffs") == "(none)");
        // The firmware on the card is kept unless asked; the images are always replaced.
        put("/gsm/gsm.raw", big);
        put("/gsm/factory.ffs", "Ffs#newer");
        KCHECK(gsm_save_to_sd(0) == 1);
        KCHECK(sd_file("gsm.raw") == fw && sd_file("factory.ffs") == "Ffs#newer");
        KCHECK(gsm_save_to_sd_all() == 2 && sd_file("gsm.raw") == big);

        // Installing: the flash gets what the card has; a new factory image stops backups and
        // deletes the old backup.
        put("/gsm/backup.ffs", "Ffs#old backup");
        ffs_delete(0, "/gsm/gsm.raw");
        ffs_delete(0, "/gsm/factory.ffs");
        KCHECK(gsm_install_from_sd() == 2);
        KCHECK(flash_file("/gsm/gsm.raw") == big && flash_file("/gsm/factory.ffs") == "Ffs#newer");
        KCHECK(flash_file("/gsm/backup.ffs") == "(none)");
        KCHECK(gsm_ffs_backup(0) == 0);
        u16 none[16], target[16];
        utf8_to_wstr(none, 16, "absent.bin");
        utf8_to_wstr(target, 16, "/gsm/absent");
        KCHECK(gsm_install_file_from_sd(none, target) == -1);
        gsm_update_from_sd(1);
        gsm_update_from_sd(0);

        // A reformat: the kept files come back, the one image serving for both.
        put("/SERIALNUM", "SN-0042");
        KCHECK(ffs_mkdir(0, "/diziv") == 0 && ffs_mkdir(0, "/diziv/hcdata") == 0);
        put("/diziv/hcdata/BDADDR", "00:11:22:33:44:55");
        KCHECK(gsm_backup_files() == 0);
        KCHECK(ffs_format(0) == 0 && flash_file("/SERIALNUM") == "(none)");
        KCHECK(gsm_restore_files() == 0);
        KCHECK(flash_file("/gsm/gsm.raw") == big && flash_file("/SERIALNUM") == "SN-0042");
        KCHECK(flash_file("/diziv/hcdata/BDADDR") == "00:11:22:33:44:55");
        KCHECK(flash_file("/gsm/factory.ffs") == "Ffs#newer");
        KCHECK(flash_file("/gsm/backup.ffs") == "Ffs#newer");
        return 0;
    });
    system(("rm -rf " + dir).c_str());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    for (const char* line :
         {"Saving /gsm/gsm.raw to SD:gsm.raw\r\n",
          "GSM save to SD succeeded\r\n", "Not overwriting SD:gsm.raw\r\n",
          "*** NOTE: GSM update not supported via TFTP ***\r\n", "GSM not updated\r\n",
          "Backing up /SERIALNUM to SDRAM\r\n",
          "Restoring /gsm/backup.ffs: ", "Error opening file /gsm/backup.ffs"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}
