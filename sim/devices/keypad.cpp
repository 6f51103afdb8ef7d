// Keypad matrix model in the MPU I/O block: 5 columns and 6 rows of keys (index column +
// 5 x row), the row latch that reads 0 for a pressed key in a driven column, the column
// register, the keypad interrupt (level-2 line 67) on every change while the columns are all
// driven and the interrupt is unmasked, and the headset key, which also drives GPIO 82 high
// while it is held. Control verbs (device "key"): CODE [HOLD_MS] (press, release after the hold,
// 100 ms by default), press CODE, release CODE, status. CODE is a key's character ("5", "*",
// "#"), its 16-bit code in hex ("0xE0B2") or "headset". A timed press is held until the scan
// has read it from the row latch and then for its hold, as a finger would: on a loaded host the
// handset's clock can jump past a whole hold before its scan thread runs, and a press released
// unseen is lost (one that no scan reads for 10 s of the handset's time is let go).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/keypad/keypad_regs.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"
#include "sim/sim.h"

namespace sim {

namespace {

constexpr unsigned kBase = regblock::mpu_io.phys, kSize = regblock::mpu_io.length;
constexpr unsigned kHeadsetIndex = KEYPAD_HEADSET_INDEX;


struct Keypad {
    uint16_t reg[kSize / 2];
    uint32_t down;  // bit per key index
    uint32_t presses, releases;
    int release_event[kKeypadKeys];
    uint32_t hold_ms[kKeypadKeys];    // of a timed press
    uint64_t pressed_at[kKeypadKeys]; // ticks
    uint64_t seen_at[kKeypadKeys];    // ticks of the first scan that read the press; 0: none yet
} g;

constexpr uint64_t kUnseenLimitMs = 10000;
constexpr uint64_t kRecheckMs = 20;

uint64_t ms_ticks(uint64_t ms) {
    return ms * (kTicksPerSecond / 1000);
}

uint16_t& r(unsigned off) {
    return g.reg[off / 2];
}

uint16_t rows(bool scan) {
    uint16_t driven = uint16_t(~r(KBC_REG) & KEYPAD_COLUMNS_MASK), v = 0x3F;
    for (unsigned i = 0; i < kKeypadKeys; i++)
        if ((g.down >> i & 1) && (driven >> (i % 5) & 1)) {
            v &= uint16_t(~(1u << (i / 5)));
            if (scan && !g.seen_at[i]) g.seen_at[i] = ticks() | 1;
        }
    return v;
}

void changed() {
    if ((r(KBC_REG) & KEYPAD_COLUMNS_MASK) == 0 && !(r(KBD_MASKIT) & 1)) {
        r(KBD_INT) = 1;
        intc_pulse(IRQ_KEYPAD);
    }
}

void set_key(unsigned index, bool down) {
    bool was = g.down >> index & 1;
    if (was == down) return;
    g.down = down ? g.down | 1u << index : g.down & ~(1u << index);
    down ? g.presses++ : g.releases++;
    if (down) g.seen_at[index] = 0;
    if (index == kHeadsetIndex) gpio_drive(KEYPAD_HEADSET_GPIO, down || headset_jack_in());
    changed();
}

// scan: the model for the processor's reads, null for a peek (which is not a scan).
uint32_t kp_read(void* scan, uint32_t off, unsigned size) {
    models_lock();
    uint32_t v = 0;
    if (off == KBR_LATCH) {
        v = rows(scan != nullptr);
    } else if (off < kSize) {
        v = r(off & ~1u);
        if (size == 4 && off + 2 < kSize) v |= uint32_t(r((off & ~1u) + 2)) << 16;
    }
    models_unlock();
    return v;
}

void kp_write(void*, uint32_t off, uint32_t value, unsigned size) {
    models_lock();
    if (off < kSize && off != KBR_LATCH) {
        r(off & ~1u) = uint16_t(value);
        if (size == 4 && off + 2 < kSize) r((off & ~1u) + 2) = uint16_t(value >> 16);
        if (off == KBC_REG || off == KBD_MASKIT) {
            if (g.down && (r(KBC_REG) & KEYPAD_COLUMNS_MASK) == 0 && !(r(KBD_MASKIT) & 1) && off == KBD_MASKIT)
                changed();  // a key already held when the interrupt is enabled
        }
    }
    models_unlock();
}

const DeviceOps kOps = {kp_read, kp_write};

void release_now(void* ctx) {
    unsigned index = unsigned(uintptr_t(ctx));
    models_lock();
    g.release_event[index] = -1;
    uint64_t now = ticks(), at = 0;
    if (g.seen_at[index])
        at = g.seen_at[index] + ms_ticks(g.hold_ms[index]);
    else if (now < g.pressed_at[index] + ms_ticks(kUnseenLimitMs))
        at = now + ms_ticks(kRecheckMs);
    if (at > now)
        g.release_event[index] = schedule_event(at, release_now, ctx);
    else
        set_key(index, false);
    models_unlock();
}

std::string control(const std::vector<std::string>& args) {
    if (args.size() == 1 && args[0] == "status") {
        models_lock();
        char buf[96];
        snprintf(buf, sizeof buf, "ok down %#x presses %u releases %u", g.down, g.presses, g.releases);
        models_unlock();
        return buf;
    }
    const char* usage = "error usage: key CODE [HOLD_MS] | key press CODE | key release CODE | key status";
    bool press = args.size() == 2 && args[0] == "press", release = args.size() == 2 && args[0] == "release";
    if (press || release) {
        int index = keypad_index(args[1].c_str());
        if (index < 0) return "error no such key " + args[1];
        keypad_set(unsigned(index), press);
        return "ok";
    }
    if (args.size() != 1 && args.size() != 2) return usage;
    int index = keypad_index(args[0].c_str());
    if (index < 0) return "error no such key " + args[0];
    unsigned long hold = 100;
    if (args.size() == 2) {
        char* end;
        hold = strtoul(args[1].c_str(), &end, 10);
        if (end == args[1].c_str() || (*end && strcmp(end, "ms") != 0) || hold > 600000)
            return "error bad hold time " + args[1];
    }
    keypad_hold(unsigned(index), uint32_t(hold));
    return "ok";
}

}  // namespace

int keypad_index(const char* code) {
    if (strcmp(code, "headset") == 0) return int(kHeadsetIndex);
    unsigned long c;
    if (code[0] && !code[1]) {
        c = uint8_t(code[0]);
    } else {
        char* end;
        c = strtoul(code, &end, 16);
        if (end == code || *end || c >= 0xFFFF) return -1;
    }
    for (unsigned i = 0; i < kKeypadKeys; i++)
        if (KEYPAD_CAPS[i] == c) return int(i);
    return -1;
}

void keypad_set(unsigned index, bool down) {
    models_lock();
    if (index < kKeypadKeys) {
        if (g.release_event[index] >= 0) {
            cancel_event(g.release_event[index]);
            g.release_event[index] = -1;
        }
        set_key(index, down);
    }
    models_unlock();
}

void keypad_hold(unsigned index, uint32_t hold_ms) {
    models_lock();
    if (index < kKeypadKeys) {
        keypad_set(index, true);
        g.hold_ms[index] = hold_ms;
        g.pressed_at[index] = ticks();
        g.release_event[index] = schedule_event(ticks() + ms_ticks(hold_ms),
                                                release_now, reinterpret_cast<void*>(uintptr_t(index)));
    }
    models_unlock();
}

bool keypad_model_peek(uint32_t pa, uint32_t* value) {
    if (pa < kBase || pa + 4 > kBase + kSize) return false;
    *value = kp_read(nullptr, pa - kBase, 4);
    return true;
}

uint32_t keypad_down() {
    models_lock();
    uint32_t v = g.down;
    models_unlock();
    return v;
}

void keypad_model_init() {
    memset(&g, 0, sizeof g);
    for (int& e : g.release_event)
        e = -1;
    r(KBC_REG) = 0xFFFF;
    r(KBD_MASKIT) = 1;
    map_device(kBase, kSize, &kOps, &g, "MPU I/O and keypad");
    control_register("key", control,
                     "CODE [HOLD_MS] | press CODE | release CODE | status");
}

}  // namespace sim
