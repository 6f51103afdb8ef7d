// The factory autotest: the handset offers itself to a station on the Bluetooth UART's connector
// at start-up and, once the station answers, obeys its command frames for ever.
#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/regs.h"
#include "ruda/grl/surface/display.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/omap/3.2/factory-crvl/autotest_frame.h"
#include "ruda/omap/3.2/factory-crvl/factory.h"
#include "ruda/omap/3.2/factory-crvl/selftest.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/board_services/board_services.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/omap/keypad/keypad.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/sd/sdhost.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/board/display.h"
#include "ruda/port/board/power.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kBtResetGpio = 78, kKeypadLightGpio = 75;
constexpr u64 kMs = 6500;
constexpr u64 kDetectTicks = 2925000; // 450 ms without an answer: no station
constexpr u32 kHeadsetKey = 0xE0AB;

s32 line_byte(void*) {
    return autotest_get_hex();
}

void send_reply(u8 command, const u8* data, u32 n) {
    u8 frame[AUTOTEST_MAX_DATA + 4];
    u32 length = autotest_reply_frame(command, data, n, frame);
    for (u32 i = 0; i < length; i++)
        autotest_put_hex(frame[i]);
}

// Stops whatever served the line with interrupts: its interrupt thread and receive callback.
void release_line() {
    UartPort* port = uart_port(0);
    if (!port) return;
    uart_setrxcallback(port, 0);
    if (port->baud) uart_close(port);
}

bool detect() {
    kprintf("Starting autotest detect\n");
    release_line();
    sleep_ticks(100 * kMs);
    gpio_set_output(kBtResetGpio);
    gpio_write(kBtResetGpio, 1);
    sleep_ticks(10 * kMs);
    gpio_write(kBtResetGpio, 0); // the Bluetooth chip stays in reset
    sleep_ticks(10 * kMs);
    sleep_ticks(100 * kMs);
    autotest_open(0);
    while (autotest_getc_nowait() >= 0) {
    }
    autotest_close();
    autotest_open(-1);
    u64 start = ticks_now();
    for (;;) {
        autotest_putc('O');
        sleep_ticks(5 * kMs);
        if (autotest_getc_nowait() == 'I') break;
        if (ticks_now() - start >= kDetectTicks) {
            autotest_close();
            return false;
        }
        sleep_ticks(5 * kMs);
    }
    autotest_putc('I');
    autotest_putc(0);
    autotest_putc(1);
    kprintf("Entering autotest mode!\n");
    kprintf("Resetting RTC\n");
    rtc_set_factory_time();
    return true;
}

u32 charger_reply() {
    u32 state = charger_state();
    if (state == 0 || state == 1) return 0;
    if (state == 2) return board_usb_power_present() ? 2 : 1;
    panic(__FILE__, __LINE__, "invalid ac state %d", state);
}

// Runs a command that acts on the handset; the reply's length.
u32 run_command(const AutotestFrame& f, u8* reply) {
    u8 arg = f.data[0];
    switch (f.command) {
    case 0x21:
        if (arg)
            lcd_resume();
        else
            lcd_suspend();
        break;
    case 0x22:
        backlight_post_key(arg != 0);
        if (grl_primary_display && grl_primary_display->backlight)
            grl_primary_display->backlight(arg);
        break;
    case 0x23:
        reg_write8(dev_base(DEV_PWL), arg);
        break;
    case 0x40:
        gpio_write(kKeypadLightGpio, arg != 0);
        break;
    case 0x41:
        reply[0] = autotest_key_letter(keypad_last_char());
        reply[1] = 0;
        return 2;
    case 0x52: {
        u32 first = u32(battery_code()), second = u32(battery_code());
        reply[0] = u8(first >> 8);
        reply[1] = u8(second);
        reply[2] = 0;
        return 3;
    }
    case 0x54:
        reply[0] = u8(charger_reply());
        reply[1] = 0;
        return 2;
    case 0x70: {
        u8 t[6];
        rtc_read_bytes(t);
        reply[0] = u8(bcd_value(t[2] & 0x3F));
        reply[1] = u8(bcd_value(t[1]));
        reply[2] = u8(bcd_value(t[0]));
        reply[3] = 0;
        return 4;
    }
    case 0x72:
        vibrator_set(arg);
        break;
    case 0x75:
        reply[0] = sd_card_absent() == 0;
        reply[1] = 0;
        return 2;
    case 0x76:
        reply[0] = keypad_last_char() == kHeadsetKey;
        reply[1] = 0;
        return 2;
    case 0x77:
        reply[0] = eac_headset_connected() != 0;
        reply[1] = 0;
        return 2;
    case 0x80:
        if (arg) autotest_tone();
        break;
    case 0x82:
        autotest_audio_loop(f.data[0], f.data[1]);
        break;
    case 0x83:
        autotest_audio_loop(1, 1);
        break;
    case 0x91: {
        u8 record[16];
        gsm_read_imsi(record);
        reply[0] = record[0] == GSM_NO_SIM ? 0 : record[0] == GSM_NO_GSM ? 8 : 1;
        reply[1] = 0;
        return 2;
    }
    case 0x92:
        gsm_read_imsi(reply);
        reply[16] = 0;
        return 17;
    case 0xB1:
        memset(reply, 0, MFDATA_TEXT);
        mfdata_read(reinterpret_cast<char*>(reply), MFDATA_TEXT);
        reply[MFDATA_TEXT] = 0;
        return MFDATA_TEXT + 1;
    case 0xB2:
        mfdata_write(reinterpret_cast<const char*>(f.data), f.count);
        break;
    }
    reply[0] = 0;
    return 1;
}

[[noreturn]] void serve() {
    static AutotestFrame frame;
    static u8 reply[AUTOTEST_MAX_DATA];
    for (;;) {
        memset(&frame, 0, sizeof frame);
        if (autotest_read_frame(line_byte, nullptr, &frame) != 1) {
            kprintf("\nsum: c:0x%x, a:0x%x\n", frame.checksum, frame.sum);
            continue;
        }
        kprintf("command: 0x%x 0x%x\n", frame.command, frame.count);
        s32 n = autotest_fixed_reply(frame.command, reply);
        if (n < 0) n = s32(run_command(frame, reply));
        send_reply(frame.command, reply, u32(n));
    }
}

} // namespace

void factory_autotest() {
    if (detect()) serve();
}
