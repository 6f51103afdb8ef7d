// The level-1 and level-2 interrupt controllers. Each bank keeps pending (status), mask and the
// level of every input; the level-1 bank drives the processor's IRQ and FIQ inputs and the two
// level-2 banks together drive level-1 line 1.
#include "ruda/omap/3.2/irq/intc_regs.h"
#include "ruda/omap/board/board_regs.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

constexpr uint32_t kL1Base = regblock::intc_l1.phys;
constexpr uint32_t kL2Base = regblock::intc_l2.phys;

struct Bank {
    uint32_t status = 0;
    uint32_t mask = 0xFFFFFFFFu;
    uint32_t input = 0;
    uint32_t level[INTC_LINES_PER_BANK] = {};
    uint32_t word_9c = 0, word_a0 = 0;
    // The lines whose level registers make them level-sensitive, and FIQ lines: kept with the
    // level registers, as every input change asks for them.
    uint32_t level_sensitive = 0, fiq = 0;
};

Bank g_banks[3];

void set_level(Bank& b, unsigned line, uint32_t v) {
    b.level[line] = v;
    uint32_t m = 1u << line;
    b.level_sensitive = (v & INTC_LEVEL_SENSITIVE) ? b.level_sensitive | m : b.level_sensitive & ~m;
    b.fiq = (v & INTC_LEVEL_FIQ) ? b.fiq | m : b.fiq & ~m;
}

void update_outputs();

// A level-sensitive line is pending exactly while its input is high.
void relatch(Bank& b) {
    uint32_t lvl = b.level_sensitive;
    b.status = (b.status & ~lvl) | (b.input & lvl);
}

void set_input(unsigned bank, unsigned bit, bool high) {
    Bank& b = g_banks[bank];
    uint32_t m = 1u << bit;
    bool was = (b.input & m) != 0;
    if (high)
        b.input |= m;
    else
        b.input &= ~m;
    if (high && !was) b.status |= m;
    relatch(b);
    update_outputs();
}

void update_outputs() {
    bool l2 =
        ((g_banks[1].status & ~g_banks[1].mask) | (g_banks[2].status & ~g_banks[2].mask)) != 0;
    Bank& l1 = g_banks[0];
    uint32_t m = 1u << INTC_CASCADE_LINE;
    bool was = (l1.input & m) != 0;
    if (l2)
        l1.input |= m;
    else
        l1.input &= ~m;
    if (l2 && !was) l1.status |= m;
    relatch(l1);
    uint32_t pending = l1.status & ~l1.mask;
    uint32_t fiq = l1.fiq;
    set_irq_line((pending & ~fiq) != 0);
    set_fiq_line((pending & fiq) != 0);
}

uint32_t bank_read(Bank& b, uint32_t off) {
    if (off == INTC_STATUS) return b.status;
    if (off == INTC_MASK) return b.mask;
    if (off == INTC_CONTROL) return 0;
    if (off >= INTC_LEVEL && off < INTC_LEVEL + 4 * INTC_LINES_PER_BANK)
        return b.level[(off - INTC_LEVEL) / 4];
    if (off == INTC_WORD_9C) return b.word_9c;
    if (off == INTC_WORD_A0) return b.word_a0;
    return 0;
}

void bank_write(Bank& b, uint32_t off, uint32_t v) {
    if (off == INTC_STATUS) {
        b.status &= v;
        relatch(b);
    } else if (off == INTC_MASK) {
        b.mask = v;
    } else if (off == INTC_CONTROL) {
        // End of the current interrupt: inputs that are still active are pending again.
        if (v & 1) relatch(b);
    } else if (off >= INTC_LEVEL && off < INTC_LEVEL + 4 * INTC_LINES_PER_BANK) {
        set_level(b, (off - INTC_LEVEL) / 4, v);
        relatch(b);
    } else if (off == INTC_WORD_9C) {
        b.word_9c = v;
    } else if (off == INTC_WORD_A0) {
        b.word_a0 = v;
    }
    update_outputs();
}

uint32_t l1_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = bank_read(g_banks[0], off & ~3u);
    models_unlock();
    return v;
}

void l1_write(void*, uint32_t off, uint32_t v, unsigned) {
    models_lock();
    bank_write(g_banks[0], off & ~3u, v);
    models_unlock();
}

uint32_t l2_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = bank_read(g_banks[1 + off / INTC_L2_BANK_STRIDE], off % INTC_L2_BANK_STRIDE & ~3u);
    models_unlock();
    return v;
}

void l2_write(void*, uint32_t off, uint32_t v, unsigned) {
    models_lock();
    bank_write(g_banks[1 + off / INTC_L2_BANK_STRIDE], off % INTC_L2_BANK_STRIDE & ~3u, v);
    models_unlock();
}

const DeviceOps kL1Ops = {l1_read, l1_write};
const DeviceOps kL2Ops = {l2_read, l2_write};

} // namespace

void intc_init() {
    for (auto& b : g_banks)
        b = Bank{};
    map_device(kL1Base, INTC_L1_SIZE, &kL1Ops, nullptr, "level-1 interrupt controller");
    map_device(kL2Base, INTC_L2_SIZE, &kL2Ops, nullptr, "level-2 interrupt controller");
}

void intc_set_input(unsigned line, bool level) {
    if (line >= 96) return;
    models_lock();
    if (line < 32)
        set_input(0, line, level);
    else
        set_input(1 + (line - 32) / 32, (line - 32) % 32, level);
    models_unlock();
}

void intc_pulse(unsigned line) {
    models_lock();
    intc_set_input(line, true);
    intc_set_input(line, false);
    models_unlock();
}

IntcBankState intc_state(unsigned bank) {
    models_lock();
    const Bank& b = g_banks[bank < 3 ? bank : 0];
    IntcBankState s{b.status, b.mask, b.input, b.level_sensitive};
    models_unlock();
    return s;
}

} // namespace sim
