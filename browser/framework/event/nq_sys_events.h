// System notifications: events of type 20 about device-wide changes, fanned out by the system
// listener (fixed receiver 4) to its plain listeners and to subscribers by change mask and
// category.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event.h"

class NqString;

class NqSysNotifyEvent : public NqEvent {
  public:
    enum : uint32_t {
        kBitMask = 0x3F,
        kNetworkReset_ChangeBit = 2,
        kFlashCategory_ChangeBit = 0x10,
        kSyncML_ChangeBit = 0x20,
    };
    NqSysNotifyEvent(uint32_t bits, uint32_t target);
    uint32_t getBits() const;
    void SetBits(uint32_t bits);
    uint16_t GetNetworkReset() const;
    void SetNetworkReset(uint16_t value);
    uint16_t GetSyncML() const;
    void SetSyncML(uint16_t value);
    const char* GetCategory() const;
    void SetCategory(const char* category);
    static NqSysNotifyEvent* Cast(NqEvent* event);
    static uint32_t GetBits(const NqEvent* event); // 0 for other types
    static const char* GetCategory(const NqEvent* event);
};

// A subscription: the change bits wanted and, optionally, one category.
struct NqSysSubscription {
    uint32_t fMask;
    const char* fCategory;
};

// The capability bits of a capability change.
constexpr uint32_t kNqCapsChange_Mask = 7;

void NqSysEvents_Start();
void NqSysEvents_Stop();
// With a subscription: the sink gets what matches it; with nil: it becomes a plain listener.
void NqSysEvents_Subscribe(uint32_t sinkID, const NqSysSubscription* subscription);
bool NqSysEvents_Unsubscribe(uint32_t sinkID);
// Posts copies; the caller keeps the notification.
void NqSysEvents_Broadcast(const NqSysNotifyEvent* notification);
void NqSysEvents_NotifyCapsChange(uint32_t capabilities);
