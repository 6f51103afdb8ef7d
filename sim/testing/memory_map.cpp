// A minimal memory map for tests of the processor core.
#include <cstring>

#include "ruda/arm/cpu.h"
#include "sim/testing/harness.h"

extern "C" char _end[];

namespace sim::testing {

namespace {

constexpr uint32_t kIoMb = 0xFFF;
constexpr uint32_t kSmallPage = 2, kCoarse = 0x11, kSection = 0x12;
constexpr uint32_t kApAll(uint32_t ap) { return (ap << 4) | (ap << 6) | (ap << 8) | (ap << 10); }

alignas(16384) uint32_t g_l1[4096];
alignas(4096) uint32_t g_vector_page[1024];
alignas(1024) uint32_t g_coarse[32][256];
int g_coarse_used;

uint32_t* coarse_for(uint32_t mb) {
    uint32_t e = g_l1[mb];
    if ((e & 3) == 1) return reinterpret_cast<uint32_t*>(uintptr_t(e & 0xFFFFFC00u));
    if (g_coarse_used == 32) fail("minimal memory map: out of page tables");
    uint32_t* t = g_coarse[g_coarse_used++];
    for (uint32_t i = 0; i < 256; i++) {
        if ((e & 3) == 2) t[i] = ((e & 0xFFF00000u) + (i << 12)) | kApAll((e >> 10) & 3) | (e & 0xC) | kSmallPage;
        else t[i] = 0;
    }
    g_l1[mb] = uint32_t(uintptr_t(t)) | (e & 0x1E0) | kCoarse;
    return t;
}

}  // namespace

uint32_t minimal_memory_map() {
    memset(g_l1, 0, sizeof g_l1);
    uint32_t first = kSdramBase >> 20, last = (kSdramBase + sdram_size()) >> 20;
    for (uint32_t mb = first; mb < last; mb++) g_l1[mb] = (mb << 20) | (3u << 10) | 0xC | kSection;
    uint32_t* io = coarse_for(kIoMb);
    for (uint32_t i = 0; i < 256; i++) io[i] = ((kIoMb << 20) + (i << 12)) | kApAll(3) | kSmallPage;
    io[0xF0] = uint32_t(uintptr_t(g_vector_page)) | kApAll(1) | 0xC | kSmallPage;
    for (auto& w : g_vector_page) w = 0xE7FFFFFFu;  // undefined instruction
    cp15_write(CP15_TTB, uint32_t(uintptr_t(g_l1)));
    cp15_write(CP15_DACR, 1);  // domain 0 client, the rest no access
    cp15_write(CP15_TLB_INV_ALL, 0);
    cp15_write(CP15_CONTROL, cp15_read(CP15_CONTROL) | CP15_CTRL_M | CP15_CTRL_V | CP15_CTRL_C);
    return uint32_t(uintptr_t(g_l1));
}

void map_pages(uint32_t va, uint32_t pa, uint32_t len, uint32_t ap) {
    for (uint32_t off = 0; off < len; off += 4096) {
        uint32_t v = va + off;
        uint32_t* t = coarse_for(v >> 20);
        t[(v >> 12) & 0xFF] = pa == ~0u ? 0 : ((pa + off) | kApAll(ap) | 0xC | kSmallPage);
        cp15_write(CP15_TLB_INV_MVA, v);
    }
}

uint32_t scratch_area() {
    uint32_t a = (uint32_t(uintptr_t(_end)) + (2u << 20) - 1) & ~((1u << 20) - 1);
    if (a + (16u << 20) > kSdramBase + sdram_size()) fail("no scratch area in SDRAM");
    return a;
}

}  // namespace sim::testing
