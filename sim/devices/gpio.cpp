// Six GPIO banks of 32 lines with edge interrupts. A bank's interrupt output is high while an
// unmasked status bit is set; every newly latched unmasked event gives the controller an edge.
#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/gpio/gpio_regs.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

constexpr uint32_t kBase = regblock::gpio.phys;

struct Bank {
    uint32_t pins = 0; // levels driven from outside
    uint32_t data_out = 0, direction = 0xFFFFFFFFu, edge = 0, mask = 0xFFFFFFFFu, status = 0;
};

Bank g_banks[GPIO_BANKS];
GpioOutputHook g_hook;

// The levels the handset drives on its output lines (1 bits of direction are inputs).
uint32_t driven(const Bank& b) {
    return b.data_out & ~b.direction;
}

// Tells the hook of every output line whose driven level or direction changed.
void report(unsigned i, uint32_t out_before, uint32_t dir_before) {
    const Bank& b = g_banks[i];
    uint32_t changed = ((out_before ^ driven(b)) | (dir_before ^ b.direction)) & ~b.direction;
    for (unsigned n = 0; g_hook && changed; n++, changed >>= 1)
        if (changed & 1) g_hook(i * 32 + n, (b.data_out >> n & 1) != 0);
}

uint32_t data_in(const Bank& b) {
    return (b.pins & b.direction) | (b.data_out & ~b.direction);
}

void update_output(unsigned i, bool new_event) {
    const Bank& b = g_banks[i];
    bool active = (b.status & ~b.mask) != 0;
    if (active && new_event) intc_set_input(GPIO_BANK_IRQ[i], false);
    intc_set_input(GPIO_BANK_IRQ[i], active);
}

void latch(unsigned i, uint32_t before, uint32_t after) {
    Bank& b = g_banks[i];
    uint32_t rose = ~before & after, fell = before & ~after;
    uint32_t events = ((rose & b.edge) | (fell & ~b.edge)) & b.direction;
    uint32_t fresh = events & ~b.status & ~b.mask;
    b.status |= events;
    update_output(i, fresh != 0);
}

uint32_t gpio_read(void*, uint32_t off, unsigned) {
    unsigned i = off / GPIO_BANK_STRIDE;
    if (i >= GPIO_BANKS) return 0;
    models_lock();
    const Bank& b = g_banks[i];
    uint32_t v = 0;
    switch (off % GPIO_BANK_STRIDE) {
    case GPIO_DATA_IN:
        v = data_in(b);
        break;
    case GPIO_DATA_OUT:
        v = b.data_out;
        break;
    case GPIO_DIRECTION:
        v = b.direction;
        break;
    case GPIO_IRQ_EDGE:
        v = b.edge;
        break;
    case GPIO_IRQ_MASK:
        v = b.mask;
        break;
    case GPIO_IRQ_STATUS:
        v = b.status;
        break;
    }
    models_unlock();
    return v;
}

void gpio_write(void*, uint32_t off, uint32_t v, unsigned) {
    unsigned i = off / GPIO_BANK_STRIDE;
    if (i >= GPIO_BANKS) return;
    models_lock();
    Bank& b = g_banks[i];
    uint32_t before = data_in(b), out_before = driven(b), dir_before = b.direction;
    bool unmasking = false;
    switch (off % GPIO_BANK_STRIDE) {
    case GPIO_DATA_OUT:
        b.data_out = v;
        break;
    case GPIO_DIRECTION:
        b.direction = v;
        break;
    case GPIO_IRQ_EDGE:
        b.edge = v;
        break;
    case GPIO_IRQ_MASK:
        unmasking = (b.status & b.mask & ~v) != 0;
        b.mask = v;
        break;
    case GPIO_IRQ_STATUS:
        b.status &= ~v;
        break;
    }
    latch(i, before, data_in(b));
    if (unmasking) update_output(i, true);
    report(i, out_before, dir_before);
    models_unlock();
}

const DeviceOps kOps = {gpio_read, gpio_write};

} // namespace

void gpio_model_init() {
    for (auto& b : g_banks)
        b = Bank{};
    g_hook = nullptr;
    map_device(kBase, GPIO_BANKS * GPIO_BANK_STRIDE, &kOps, nullptr, "GPIO");
}

void gpio_drive(unsigned line, bool level) {
    if (line >= GPIO_BANKS * 32) return;
    models_lock();
    unsigned i = line / 32;
    Bank& b = g_banks[i];
    uint32_t before = data_in(b);
    if (level)
        b.pins |= 1u << (line % 32);
    else
        b.pins &= ~(1u << (line % 32));
    latch(i, before, data_in(b));
    models_unlock();
}

GpioBankState gpio_bank_state(unsigned bank) {
    models_lock();
    const Bank& b = g_banks[bank < GPIO_BANKS ? bank : 0];
    GpioBankState s{data_in(b), b.data_out, b.direction, b.edge, b.mask, b.status};
    models_unlock();
    return s;
}

} // namespace sim

namespace sim {

void gpio_output_hook(GpioOutputHook hook) {
    models_lock();
    g_hook = hook;
    models_unlock();
}

} // namespace sim
