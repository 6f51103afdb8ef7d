// Legacy device events and the held keys.
#include "browser/framework/event/nq_legacy_events.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_timer.h"

namespace {

struct NqLegacyKeyRecord {
    uint16_t fKey;
    uint32_t fSinkID;
};

NqLegacyKeyRecord gKeys[kMAX_SIMUTANEOUS_KEYDOWNS];
int32_t gCount;
NqCriticalSection gKeyLock;

void post_custom(int32_t code, int32_t value, int32_t receiver) {
    NqEvent* e = new NqEvent(kCustom_NqEvent, NqEvent::GetReceiver(receiver));
    e->setFast16(uint16_t(code));
    e->setFast32(uint32_t(value));
    NqEvent::Post(e);
}

// A key that does not fit 16 bits is refused.
bool key_of(int32_t value, uint16_t* key) {
    if (uint32_t(value) > 0xFFFF) return false;
    *key = NqEvent_NormalizeLegacyKey(uint16_t(value));
    return true;
}

int32_t post_legacy(int32_t code, int32_t value) {
    uint16_t key;
    switch (code) {
    case 1:
        if (!key_of(value, &key)) return -1;
        NqEvent_LegacyKeyDown(key);
        return 0;
    case 43:
        if (!key_of(value, &key)) return -1;
        NqEvent_LegacyKeyUp(key);
        return 0;
    case 2:
        NqEvent::Post(new NqUnicodeEvent(uint32_t(value), NqEvent::GetReceiver(kFrontApp_Receiver)));
        return 0;
    case 14: {
        uint32_t v = uint32_t(value);
        uint16_t state = uint16_t(v >> 24 & 3);
        int32_t x = int32_t(v >> 12 & 0xFFF), y = int32_t(v & 0xFFF);
        NqEvent::Post(new NqClickEvent(state, x << 16, y << 16,
                                       NqEvent::GetReceiver(kFrontApp_Receiver)));
        return 0;
    }
    case 25:
        NqTimer_FireDue();
        return 0;
    case 40: {
        NqSysNotifyEvent n(NqSysNotifyEvent::kNetworkReset_ChangeBit, 0);
        n.SetNetworkReset(uint16_t(value));
        NqSysEvents_Broadcast(&n);
        return 0;
    }
    case 8:
        post_custom(code, value, kWdpSms_Receiver);
        NqSysEvents_NotifyCapsChange(uint32_t(value));
        return 0;
    case 6:
    case 27:
    case 28:
    case 49:
        post_custom(code, value, kNetworkEvent_Receiver);
        return 0;
    case 10:
    case 15:
    case 17:
    case 19:
    case 44:
    case 45:
        post_custom(code, value, kWdpSms_Receiver);
        return 0;
    case 21:
    case 22:
    case 23:
    case 75:
        post_custom(code, value, kInternet_Receiver);
        return 0;
    default:
        NqAssertFailed("!\"Event with unknown type!\"", __FILE__, __LINE__);
        return -1;
    }
}

} // namespace

int32_t NqEvent_PostLegacy(int32_t code, int32_t value) {
    volatile int32_t result = -1;
    NQ_TRY(frame) {
        result = post_legacy(code, value);
    }
    NQ_CATCH(frame) {
        result = -1;
    }
    NQ_END_TRY
    return result;
}

extern "C" int32_t DevPostLegacyEvent(int32_t code, int32_t value) {
    if (!gDevLegacyEventsEnabled) return -1;
    return int16_t(NqEvent_PostLegacy(code, value));
}

uint16_t NqEvent_NormalizeLegacyKey(uint16_t key) {
    return key == 229 ? 224 : key;
}

// Posting under the lock keeps a key's down and up in order for its receiver.
void NqEvent_LegacyKeyDown(uint16_t key) {
    if (key == 0) return;
    gKeyLock.enter();
    NqAutoCriticalSection guard(&gKeyLock);
    int32_t i = gCount - 1;
    while (i >= 0 && gKeys[i].fKey != key)
        i--;
    uint32_t front = NqEvent::GetReceiver(kFrontApp_Receiver);
    if (i >= 0) {
        NqEvent::Post(new NqKeyUpEvent(key, gKeys[i].fSinkID));
        gKeys[i].fSinkID = front;
        NqEvent::Post(new NqKeyEvent(key, front));
    } else if (gCount < kMAX_SIMUTANEOUS_KEYDOWNS) {
        gKeys[gCount++] = {key, front};
        NqEvent::Post(new NqKeyEvent(key, front));
    }
    gKeyLock.leave();
}

void NqEvent_LegacyKeyUp(uint16_t key) {
    if (key == 0) return;
    gKeyLock.enter();
    NqAutoCriticalSection guard(&gKeyLock);
    int32_t i = gCount - 1;
    while (i >= 0 && gKeys[i].fKey != key)
        i--;
    if (i >= 0) {
        uint32_t sink = gKeys[i].fSinkID;
        gKeys[i] = gKeys[gCount - 1];
        gCount--;
        NqEvent::Post(new NqKeyUpEvent(key, sink));
    }
    gKeyLock.leave();
}

int32_t NqEvent_HeldKeyCount() {
    gKeyLock.enter();
    int32_t n = gCount;
    gKeyLock.leave();
    return n;
}

extern "C" int32_t DevMapJavaKey(int64_t javaKey) {
    struct Map {
        int64_t java;
        int32_t key;
    };
    static const Map kMap[] = {
        {8, 229},   {27, 229},  {37, 232},  {38, 210},   {39, 233},   {40, 211},
        {112, 212}, {114, 244}, {115, 213}, {118, 208},  {121, 225},  {151, 42},
        {520, 35},  {57504, 192}, {16, 0},  {17, 0},     {18, 0},     {20, 0},
        {57458, 0}, {57459, 0},
    };
    if (javaKey >= 48 && javaKey <= 57) return int32_t(javaKey);
    for (const Map& m : kMap)
        if (m.java == javaKey) return m.key;
    return -1;
}
