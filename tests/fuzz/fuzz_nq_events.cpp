// The suite's legacy device events: records of (code byte, value word) posted as the device
// layer and the Java side post them, with the held keys, the timers (the clock moves by a
// record's value) and the system listener; the system queue is drained now and then. The
// waiting count must come back to 0 and the heap stay sound.
#include <cstdint>
#include <cstring>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/event/nq_legacy_events.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

// The time formats read no system texts here.
bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

namespace {

uint32_t g_now;
uint32_t clock_now() {
    return g_now;
}

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqTimer_SetClock(clock_now);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    gDevLegacyEventsEnabled = 1;
    NqEventSink* sinks[3];
    for (NqEventSink*& s : sinks)
        s = new NqEventSink;
    NqEvent::SetReceiver(kFrontApp_Receiver, sinks[0]->getSinkID());
    NqEvent::SetReceiver(kWdpSms_Receiver, sinks[1]->getSinkID());
    NqSysEvents_Subscribe(sinks[2]->getSinkID(), nullptr);
    for (size_t i = 0; i + 5 <= size; i += 5) {
        int32_t code = data[i] & 0x7F;
        int32_t value;
        memcpy(&value, data + i + 1, 4);
        if (data[i] & 0x80) {
            // A timer or a clock step instead of an event.
            if (value & 1)
                NqEvent::PostTimer(value >> 20, sinks[0]->getSinkID());
            else
                g_now += uint32_t(value) >> 16;
            continue;
        }
        int32_t r = DevPostLegacyEvent(code, value);
        if (r != 0 && r != -1) __builtin_trap();
        if (NqEvent_HeldKeyCount() > kMAX_SIMUTANEOUS_KEYDOWNS) __builtin_trap();
        if (i % 40 == 0)
            while (NqEvent_DispatchOne()) {
            }
    }
    while (NqEvent_DispatchOne()) {
    }
    for (int k = 1; k <= 0xFFFF && NqEvent_HeldKeyCount(); k++)
        NqEvent_LegacyKeyUp(uint16_t(k)); // let go of what is held
    while (NqEvent_DispatchOne()) {
    }
    for (NqEventSink* s : sinks)
        s->Release();
    gDevLegacyEventsEnabled = 0;
    NqSysEvents_Stop();
    NqEvent_Stop();
    if (gMsgCount != 0 || NqEvent_HeldKeyCount() != 0) __builtin_trap();
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
