// "history-event" and the store's start and stop: the event type, and a sink that clears the
// history when the network settings are reset.
#include "browser/apps/history/NaHistory.h"
#include "browser/apps/history/NaHistoryDataSource.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/event/nq_sys_events.h"

uint16_t gNaHistoryEvent = 0;

NaHistoryEvent::NaHistoryEvent(uint32_t target, uint16_t code, uint32_t id)
    : NqEvent(gNaHistoryEvent, target) {
    setFast16(code);
    setFast32(id);
}

bool NaHistoryEvent::Is(const NqEvent* event) {
    return event && gNaHistoryEvent && event->getType() == gNaHistoryEvent;
}

NaHistoryEvent* NaHistoryEvent::Cast(NqEvent* event) {
    return Is(event) ? static_cast<NaHistoryEvent*>(event) : nullptr;
}

namespace {

class ResetSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* event) override {
        if (event->getType() != kSysNotify_NqEvent) return NqEventSink::HandleEvent(event);
        auto* notify = static_cast<NqSysNotifyEvent*>(event);
        if (!(notify->getBits() & NqSysNotifyEvent::kNetworkReset_ChangeBit) ||
            !(notify->GetNetworkReset() & 2))
            return false;
        NaHistory* history = NaHistory::Get();
        history->clearAll();
        history->Release();
        return true;
    }
};

ResetSink* gResetSink = nullptr;

class HistoryInit : public NqInitObject {
  public:
    HistoryInit() : NqInitObject(kFirstApplication) {}
    void Init() override { NaHistory_Start(); }
    void Terminate() override { NaHistory_Stop(); }
};
HistoryInit gHistoryInit;

// The "history:" scheme, registered here rather than beside its sink: an initialisation object
// alone in a file that nothing else names is left out of the suite's link, and the history
// picker then finds no scheme to list.
class HistorySchemeInit : public NqInitObject {
  public:
    HistorySchemeInit() : NqInitObject(kFirstToolkit) {}
    void Init() override { NaHistoryScheme_Register(); }
};
HistorySchemeInit gHistorySchemeInit;

} // namespace

void NaHistory_Start() {
    if (!gResetSink) {
        gResetSink = new ResetSink();
        NqSysEvents_Subscribe(gResetSink->getSinkID(), nullptr);
    }
    if (!NqEvent::LookupType(kNaHistoryEventName, &gNaHistoryEvent))
        NQ_ASSERT_MSG(NqEvent::RegisterCustomType(kNaHistoryEventName, &gNaHistoryEvent), "success");
    gHistory = nullptr;
}

void NaHistory_Stop() {
    if (gResetSink) {
        NqSysEvents_Unsubscribe(gResetSink->getSinkID());
        gResetSink->Release();
        gResetSink = nullptr;
    }
    NQ_ASSERT_MSG(gHistory == nullptr, "gHistory == nil");
}
