// The kernel and the Bluetooth stack as far as the modem service reaches them, for its fuzz
// target: semaphores only count, RFCOMM takes the registration at once and hands its callback
// to the target, and the port's events and the service's OS events are counted.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bluetooth/bt_start.h"
#include "bluetooth/btport.h"
#include "bluetooth/port/diziv_port.h"
#include "bluetooth/profile.h"
#include "kits/btstack/btstack.h"
#include "kits/btstack/rfcomm/rfcomm.h"
#include "kits/btstack/sdp/sdp.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/timer.h"
#include "tests/fuzz/btport_modem_fakes.h"

ModemFakes modem_fakes;

namespace {
// Static data lies below 4 GB here (the target is not position-independent).
alignas(8) u8 g_heap[4096];
u32 g_heap_used;
Semaphore g_sems[8];
u32 g_sems_used;
KernelTimer g_timer;
} // namespace

extern "C" void word_range_fault(uptr) {
    abort();
}
void* emallocz(u32 n) {
    n = (n + 7) & ~7u;
    if (g_heap_used + n > sizeof g_heap) abort();
    void* p = g_heap + g_heap_used;
    g_heap_used += n;
    memset(p, 0, n);
    return p;
}
void efree(void*) {}
int kprintf(const char* format, ...) {
    char line[256];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    return n;
}
Semaphore* sem_create() {
    if (g_sems_used == sizeof g_sems / sizeof g_sems[0]) abort();
    return &g_sems[g_sems_used++];
}
void sem_destroy(Semaphore*) {}
void sem_signal_noyield(Semaphore* s) {
    s->count++;
}
s32 sem_set_count(Semaphore* s, s32 n) {
    s32 old = s->count;
    s->count = n;
    return old;
}
void sem_wait_prepare(Semaphore*) {}
u32 sem_wait_complete() {
    return 0;
}
KernelTimer* timer_create(Semaphore*) {
    return &g_timer;
}
void timer_destroy(KernelTimer*) {}
bool btstack_running() {
    return true;
}
// The stack came up before the fuzzed messages.
bool bt_running() {
    return true;
}
bool bt_stack_up() {
    return true;
}
void diziv_enter() {}
void diziv_exit() {}
u32 rfcomm_register(u8, u8, RfcommCallback cb, u32 cookie, u8* slot) {
    modem_fakes.callback = cb;
    modem_fakes.cookie = cookie;
    if (slot) *slot = 1;
    RfcommMessage m{};
    m.kind = RFCOMM_REGISTERED;
    m.channel = 1;
    cb(&m, cookie);
    return 0;
}
u32 rfcomm_accept(u16 handle, bool accept) {
    modem_fakes.accepts++;
    if (accept) modem_fakes.last_accepted = handle;
    return accept ? modem_fakes.accept_result : 0;
}
u32 rfcomm_modem_status(u16, u8 signals) {
    modem_fakes.signals_sent = signals;
    return 0;
}
u32 btport_dun_record(u8, const char*, u8* out, u32 size) {
    return size ? (out[0] = 0x35, 1) : 0;
}
u32 sdp_add_record(const u8*, u32, u32* handle) {
    *handle = 0x10000;
    return 0;
}
void osEventPost(const char* kind, const char* event, int) {
    if (strcmp(kind, "BluetoothDUNPort") != 0) abort();
    if (!strcmp(event, "OSAdd"))
        modem_fakes.adds++;
    else if (!strcmp(event, "OSDel"))
        modem_fakes.dels++;
    else
        abort();
}
void btport_event(BluetoothPort*, u32 type, u32 on) {
    if (type < 1 || type > 6 || on > 1) abort();
    modem_fakes.events++;
}
u32 btport_read(BluetoothPort*, void*, u32) {
    return 0;
}
u32 btport_write(BluetoothPort*, const void*, u32) {
    return 0;
}
u32 btport_control(BluetoothPort*, u32, u32) {
    return 0;
}
u32 ag_headset_register(u32) {
    return 0;
}
u32 ag_handsfree_register(u32) {
    return 0;
}
