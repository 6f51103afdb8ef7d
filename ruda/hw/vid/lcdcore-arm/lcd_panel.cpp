// The two panel types on the serial command link (GPIO lines driven by software): detection by
// the identification register, the Toppoly and Sony on, standby and off sequences.
#include "ruda/hw/vid/lcdcore-arm/lcd.h"
#include "ruda/hw/vid/lcdcore-arm/panel_regs.h"
#include "ruda/omap/board/platform.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

s32 g_panel; // 0 not yet read, 1 Toppoly, -1 another panel

void wait_ms(u32 ms) {
    sleep_ticks(u64(ms) * 6500);
}

void send_bit(u32 bit) {
    gpio_write(PANEL_CLOCK_GPIO, 0);
    gpio_write(PANEL_DATA_GPIO, bit);
    gpio_write(PANEL_CLOCK_GPIO, 1);
    gpio_write(PANEL_CLOCK_GPIO, 1); // stretches the high time
}

void send_byte(u32 byte) {
    for (int i = 7; i >= 0; i--)
        send_bit((byte >> i) & 1);
}

void link_pins_gpio() {
    pinmux_select(0xFEE9);
    pinmux_select(0xFE69);
    pinmux_select(0xFDE9);
}

void toppoly_write(u32 reg, u32 value) {
    gpio_write(PANEL_SELECT_GPIO, 0);
    send_byte(reg * 2);
    gpio_write(PANEL_CLOCK_GPIO, 0);
    gpio_write(PANEL_DATA_GPIO, 0);
    send_byte(value);
    gpio_write(PANEL_CLOCK_GPIO, 0);
    gpio_write(PANEL_DATA_GPIO, 0);
    gpio_write(PANEL_SELECT_GPIO, 1);
}

void sony_write(u32 reg, u32 value) {
    gpio_write(PANEL_SELECT_GPIO, 0);
    send_bit(1);
    send_byte(reg);
    gpio_write(PANEL_SELECT_GPIO, 1);
    gpio_write(PANEL_SELECT_GPIO, 0);
    send_bit(0);
    send_byte(value);
    gpio_write(PANEL_SELECT_GPIO, 1);
}

void power_reset() {
    pinmux_select(0xFE66);
    gpio_set_output(PANEL_POWER_GPIO);
    gpio_write(PANEL_POWER_GPIO, 1);
    wait_ms(20);
    pinmux_select(0xFFE1);
    gpio_set_output(PANEL_RESET_GPIO);
    gpio_write(PANEL_RESET_GPIO, 0);
    wait_ms(10);
    gpio_write(PANEL_RESET_GPIO, 1);
}

void toppoly_poweron() {
    link_pins_gpio();
    gpio_write(PANEL_CLOCK_GPIO, 0);
    gpio_write(PANEL_SELECT_GPIO, 1);
    gpio_write(PANEL_DATA_GPIO, 0);
    gpio_set_output(PANEL_CLOCK_GPIO);
    gpio_set_output(PANEL_SELECT_GPIO);
    gpio_set_output(PANEL_DATA_GPIO);
    power_reset();
}

void toppoly_on() {
    toppoly_poweron();
    wait_ms(50);
    gpio_write(PANEL_SELECT_GPIO, 1);
    static const u8 kInit[][2] = {{1, 36},  {2, 128}, {38, 25}, {39, 30}, {40, 25}, {41, 30},
                                  {20, 0},  {21, 0},  {22, 175}, {23, 219}, {53, 2}};
    for (const auto& w : kInit)
        toppoly_write(w[0], w[1]);
}

void sony_on() {
    gpio_write(PANEL_SELECT_GPIO, 1);
    link_pins_gpio();
    gpio_write(PANEL_CLOCK_GPIO, 1);
    gpio_write(PANEL_SELECT_GPIO, 1);
    gpio_write(PANEL_DATA_GPIO, 1);
    gpio_set_output(PANEL_CLOCK_GPIO);
    gpio_set_output(PANEL_SELECT_GPIO);
    gpio_set_output(PANEL_DATA_GPIO);
    power_reset();
    wait_ms(100);
    static const u8 kInit[][2] = {{17, 1}, {11, 10}, {12, 2}, {13, 16}, {10, 8}, {17, 129}};
    for (const auto& w : kInit)
        sony_write(w[0], w[1]);
}

void sony_off() {
    sony_write(17, 1);
    gpio_write(PANEL_POWER_GPIO, 0);
}

void panel_on_sequence() {
    if (panel_is_toppoly() == 1)
        toppoly_on();
    else
        sony_on();
}

} // namespace

s32 panel_is_toppoly() {
    if (g_panel) return g_panel;
    toppoly_poweron();
    wait_ms(50);
    gpio_write(PANEL_SELECT_GPIO, 1);
    gpio_write(PANEL_SELECT_GPIO, 0);
    send_byte(1); // read of register 0
    gpio_set_input(PANEL_DATA_GPIO);
    u32 id = 0;
    for (int i = 0; i < 8; i++) {
        gpio_write(PANEL_CLOCK_GPIO, 0);
        gpio_write(PANEL_CLOCK_GPIO, 0);
        gpio_write(PANEL_CLOCK_GPIO, 1);
        id = id << 1 | gpio_read(PANEL_DATA_GPIO);
    }
    gpio_set_output(PANEL_DATA_GPIO);
    gpio_write(PANEL_CLOCK_GPIO, 0);
    gpio_write(PANEL_DATA_GPIO, 0);
    gpio_write(PANEL_SELECT_GPIO, 1);
    g_panel = (id & 0x3F) == PANEL_TOPPOLY_ID ? 1 : -1;
    return g_panel;
}

void lcd_panel_on() {
    panel_on_sequence();
    kprintf(panel_is_toppoly() == 1 ? "[Toppoly LCD panel]\n" : "[Sony LCD panel]\n");
}

void lcd_panel_wake() {
    panel_on_sequence();
}

void lcd_panel_off() {
    if (panel_is_toppoly() == 1)
        toppoly_write(2, 192);
    else
        sony_off();
}
