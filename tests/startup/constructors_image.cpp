// A test image entered through the images' own entry code. The host fills the whole
// zero-initialised data with a pattern before the boot; the start routine reports what the entry
// code left in every object there: one with a computed first value, two that register themselves
// in a list, and two without a constructor, which must be zero.
#include <cstdio>
#include <cstring>

#include "sim/sim.h"

extern "C" void image_entry(uint32_t r0, uint32_t r1);
extern "C" char __executable_start[], etext[], __bss_start[], _end[];

// The entry code turns the memory unit off when it finds it on; this image is entered with it off.
extern "C" void mmu_disable() {}

namespace {

volatile uint32_t g_seed = 0x1234;

struct Computed {
    uint32_t value, twice;
    Computed() : value(g_seed + 1), twice(2 * (g_seed + 1)) {}
};
Computed g_computed;

struct Registered;
Registered* g_first;
struct Registered {
    Registered* next;
    uint32_t tag;
    explicit Registered(uint32_t t) : next(g_first), tag(t) { g_first = this; }
};
Registered g_one(1), g_two(2);

uint32_t g_left_by_host;
uint8_t g_blank[13];

} // namespace

extern "C" [[noreturn]] void __start(uint32_t, uint32_t) {
    uint32_t listed = 0, tags = 0;
    for (Registered* r = g_first; r && listed < 8; r = r->next, listed++)
        tags = tags * 10 + r->tag;
    uint32_t blank = 0;
    for (uint8_t b : g_blank)
        blank |= b;
    char text[160];
    snprintf(text, sizeof text, "computed %#x %#x listed %u tags %u host %#x blank %#x",
             g_computed.value, g_computed.twice, listed, tags, g_left_by_host, blank);
    sim::halt(0, text);
}

int main(int argc, char** argv) {
    // What a previous run or the host left in memory: the constructors that ran before main are
    // undone too, so only the entry code can give the objects their values.
    memset(__bss_start, 0xA5, size_t(_end - __bss_start));
    return sim::launch(argc, argv,
                       {image_entry, uintptr_t(__executable_start), uintptr_t(etext), uintptr_t(_end)});
}
