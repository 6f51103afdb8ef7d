// Board services: the "mfdata" record through the NV store on a scratch flash image, and the USB
// transceiver's power switch with its hold on the "USB" device.
#include <gtest/gtest.h>

#include <cstring>

#include "ruda/omap/board_services/board_services.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/power/model_devices.h"
#include "tests/power/power_kernel.h"
#include "tests/support/dev_regs.h"

using namespace sim::testing;

TEST(MfData, ReadsWritesOnceAndCutsToTheBuffer) {
    ffstest::ScratchImage img;
    auto r = run_kernel([&] {
        ffstest::attach(img.path);
        char buf[128];
        KCHECK(mfdata_read(buf, sizeof buf) == 0); // no record yet
        const char* text = "SN 4711-0815 line 3 test 2026-12-17";
        KCHECK(mfdata_write(text, u32(strlen(text))) == 1);
        long writes = sim::doc_page_writes();
        KCHECK(mfdata_write(text, u32(strlen(text))) == 0); // the same text: nothing written
        KCHECK(sim::doc_page_writes() == writes);
        KCHECK(mfdata_read(buf, sizeof buf) == 1 && !strcmp(buf, text));
        char small[10];
        memset(small, 'x', sizeof small);
        KCHECK(mfdata_read(small, sizeof small) == 1 && !strcmp(small, "SN 4711-0"));
        // A shorter text that the stored one starts with is a new text.
        KCHECK(mfdata_write("SN 4711", 7) == 1);
        KCHECK(mfdata_read(buf, sizeof buf) == 1 && !strcmp(buf, "SN 4711"));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The NV sector holds three such records: the limits are checked on a fresh one.
TEST(MfData, TheLengthAndThe127CharacterLimit) {
    ffstest::ScratchImage img;
    auto r = run_kernel([&] {
        ffstest::attach(img.path);
        char buf[128];
        // The length limits what is taken; at most 127 characters are kept.
        KCHECK(mfdata_write("ABCDEFGH", 3) == 1);
        KCHECK(mfdata_read(buf, sizeof buf) == 1 && !strcmp(buf, "ABC"));
        static char longer[300];
        memset(longer, 'L', 299);
        KCHECK(mfdata_write(longer, 299) == 1);
        static char big[300];
        KCHECK(mfdata_read(big, sizeof big) == 1 && strlen(big) == 127 && big[0] == 'L');
        KCHECK(mfdata_write(longer, 299) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(BoardUsbPower, SwitchesTheTransceiverAndHoldsTheUsbDevice) {
    auto r = power_test::run_with_device_manager([] {
        static DeviceDescriptor usb = {};
        usb.id = 150;
        usb.name = ptr_word("USB");
        usb.klass = kSystemClass;
        Device* d = deviceRegister(&usb, 0, 10, nullptr);
        KCHECK(!is_error_ptr(d));
        reg_write32(dev_reg(0xFFFB0404), 0);
        reg_write32(dev_reg(0xFFFB0408), 0x3F);
        u64 t0 = ticks_now();
        board_usb_power_on();
        KCHECK(ticks_now() - t0 >= 65000); // the clock was off: it settles first
        KCHECK(reg_read16(dev_reg(0xFFFECE24)) & 1);
        KCHECK(reg_read16(dev_reg(0xFFFE0834)) & (1u << 4));
        KCHECK(reg_read32(dev_reg(0xFFFB0408)) == 0);
        KCHECK(reg_read16(dev_reg(0xFFFB4018)) & 2);
        KCHECK(d->state_lock_count == 1 && word_ptr<DeviceStateLock>(d->state_locks)->level == 100);
        u64 t1 = ticks_now();
        board_usb_power_on(); // already on: no wait, no second hold
        KCHECK(ticks_now() == t1 && d->state_lock_count == 1);
        board_usb_power_off();
        KCHECK(!(reg_read16(dev_reg(0xFFFB4018)) & 2));
        KCHECK(reg_read32(dev_reg(0xFFFB0408)) == 0x16);
        KCHECK(reg_read32(dev_reg(0xFFFB0404)) & (1u << 13));
        KCHECK(!(reg_read16(dev_reg(0xFFFE0834)) & (1u << 4)));
        KCHECK(d->state_lock_count == 1 && word_ptr<DeviceStateLock>(d->state_locks)->level == 10);
        board_usb_power_off();
        KCHECK(d->state_lock_count == 1);
        // On again: the clock is still enabled, so there is no wait.
        u64 t2 = ticks_now();
        board_usb_power_on();
        KCHECK(ticks_now() == t2 && d->state_lock_count == 1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
