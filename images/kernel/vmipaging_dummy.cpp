// The code pager's placeholders in the updater's and the loader's kernel, which page nothing:
// the pager thread's start does nothing, lending frames fails, the other hooks answer 0 or
// nothing, and a fault on code stops the system (it can only come from a build that should have
// linked the pager).
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/paging/vmipaging.h"

namespace {
// Where the placeholders' stop is reported.
constexpr const char* kSource = "ruda/arm/vmipaging-dummy";
constexpr u32 kNoFramesToLend = 0x80110000u;
VmiCounters g_counters;
} // namespace

u32 vmiFlashDirAddress = 0xFFFFFFFFu;
u8 PagingCapable = 0;
const bool vmip_linked = false;

u32 vmiPagingInit1() {
    return 0;
}
void vmiPagingInit2() {}
void vmiPagingInit3() {}

s32 handle_ipagefault(u32, u32) {
    panic(kSource, 38, " LOADER/UPDATER KERNEL SHOULDN'T BE CALLING handle_ipagefault (build config error?)");
}

s32 vmip_code_fault(u32 address, u32 pc) {
    return handle_ipagefault(address, pc);
}

void evictPage(u32, u32) {}

u32 vmip_borrowMemory(u32) {
    return kNoFramesToLend;
}
u32 vmip_returnMemory() {
    return 0;
}
bool vmip_frame_release(u32) {
    return false;
}
bool vmip_in_region(u32) {
    return false;
}

const VmiCounters& vmip_counters() {
    return g_counters;
}
u32 vmip_frame_count() {
    return 0;
}
u32 vmip_region_pages() {
    return 0;
}
const PageFrame* vmip_frame(u32) {
    return nullptr;
}
