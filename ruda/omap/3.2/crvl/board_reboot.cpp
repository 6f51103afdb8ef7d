// Reset of the handset: the modem's file system saved and the modem, audio and LCD switched off
// (as far as a crash allows), then the software-reset bit of the ARM reset control.
#include "ruda/arm/crash/crash.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/regs.h"
#include "ruda/omap/3.2/crvl/crvl_pmgr.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/board/clock_regs.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/board/board.h"
#include "ruda/port/board/display.h"

namespace {
void modem_down() {
    eac_power_down();
    panic_short_delay(500);
    gsm_shutdown(0);
}
} // namespace

void board_reboot() {
    if (!crash_dump_in_progress()) {
        gsm_ffs_backup(0);
        lcd_suspend();
    }
    u32 nesting = panic_nesting_count();
    if (nesting == 0) {
        modem_down();
    } else if (nesting == 1) {
        if (gsm_alive())
            modem_down();
        else
            gsm_shutdown(0);
    }
    rtc_before_reset();
    rtc_alarm_cancel();
    u32 arm = dev_base(DEV_CLOCKS);
    reg_write16(arm + CLK_DPLL1, u16(reg_read16(arm + CLK_DPLL1) & ~CLK_DPLL_ENABLE));
    board_software_reset();
    panic(__FILE__, __LINE__, "reboot failed");
}

void board_software_reset() {
    u32 control = dev_base(DEV_CLOCKS) + CLK_RESET_CONTROL;
    reg_write32(control, reg_read32(control) | CLK_SOFTWARE_RESET);
}
