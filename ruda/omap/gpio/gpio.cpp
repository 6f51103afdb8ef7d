#include "ruda/omap/gpio/gpio.h"

#include "ruda/arm/regs.h"
#include "ruda/arm/sync/lock.h"

namespace {

LockWord g_gpio_lock;

void update(u32 line, u32 reg, u32 clear, u32 set) {
    if (line >= GPIO_LINES) return;
    lock_acquire(&g_gpio_lock);
    u32 at = gpio_bank(line / 32) + reg;
    reg_write32(at, (reg_read32(at) & ~clear) | set);
    lock_release(&g_gpio_lock);
}

u32 bit(u32 line) {
    return 1u << (line % 32);
}

u32 read_reg(u32 line, u32 reg) {
    if (line >= GPIO_LINES) return 0;
    lock_acquire(&g_gpio_lock);
    u32 v = reg_read32(gpio_bank(line / 32) + reg);
    lock_release(&g_gpio_lock);
    return v;
}

} // namespace

u32 gpio_field_mask(u32 high, u32 low) {
    u32 h = high % 32, l = low % 32;
    u32 upto_high = h == 31 ? 0xFFFFFFFFu : (2u << h) - 1;
    return upto_high - ((1u << l) - 1);
}

void gpio_write(u32 line, u32 value) {
    u32 b = bit(line);
    update(line, GPIO_DATA_OUT, b, (value & 0xFF) ? b : 0);
}

void gpio_write_field(u32 high, u32 low, u32 value) {
    u32 m = gpio_field_mask(high, low);
    update(high, GPIO_DATA_OUT, m, (value << (low % 32)) & m);
}

u32 gpio_read(u32 line) {
    return (read_reg(line, GPIO_DATA_IN) & bit(line)) ? 1 : 0;
}

u32 gpio_read_field(u32 high, u32 low) {
    return (read_reg(high, GPIO_DATA_OUT) & gpio_field_mask(high, low)) >> (low % 32);
}

void gpio_set_output(u32 line) {
    update(line, GPIO_DIRECTION, bit(line), 0);
}
void gpio_set_input(u32 line) {
    update(line, GPIO_DIRECTION, 0, bit(line));
}

void gpio_set_field_output(u32 high, u32 low) {
    update(high, GPIO_DIRECTION, gpio_field_mask(high, low), 0);
}

void gpio_set_field_input(u32 high, u32 low) {
    u32 m = gpio_field_mask(high, low);
    update(high, GPIO_DIRECTION, 0, m);
}
