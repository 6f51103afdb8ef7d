// The loader's start routine: the kernel, the console, its own digests, the card detection, then
// a boot thread on the fixed boot URL for ever.
#include "images/loader/boot_image.h"
#include "images/loader/loader.h"
#include "ruda/arm/cpu.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/sd/sdhost.h"
#include "ruda/port/crypto/md5_check.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

constexpr const char* kSource = "ruda/port/lmain";
constexpr s32 kBootPriority = 10;

u32 boot_thread(u32 url) {
    bootFromUrl(word_ptr<const char>(url));
}

} // namespace

void bootProgress(u32 done, u32 total) {
    if (done == 0) return;
    con_progress("KBytes loaded", s32(done / 1024), s32(total / 1024));
}

void tftpBootStub(u32, const char*, BootProgress) {
    panic(kSource, 77, "TFTP Boot support not linked in");
}

void bootFromUrl(const char* url) {
    BootUrl u = bootUrlParse(url);
    switch (u.kind) {
    case kBootUrlTftp:
        tftpBootStub(u.address, u.path, bootProgress);
    case kBootUrlFile:
        for (;;)
            fatBoot(u.path, bootProgress);
    default:
        panic(kSource, 167, "bad boot url: %s", url);
    }
}

extern "C" [[noreturn]] void __start(u32, u32) {
    for (auto init : loader_init_table)
        init();
    arm_cpsr_write(PSR_USR);
    con_attach();
    if (!md5_check_sections()) panic(kSource, 209, "MD5 Hashes failed - image corrupt!");
    stdio_printf("\nveltra Loader (%s)\n\n", __DATE__ " " __TIME__);
    sd_detect_start();
    for (;;) {
        KernelThread* t = thr_create(group_current(), boot_thread, ptr_word(kLoaderBootUrl));
        if (!is_error_ptr(t) && !thr_joinable(t)) {
            thr_set_priority(t, kBootPriority);
            thr_join(t);
        }
        stdio_printf("Should not have got passed the thr_join in lmain __start()\n");
    }
}
