// The scroll speeds: three records with their defaults, the handset description's
// "scrollspeeds" element and the user's choice among them ("ui:scroll.speed").
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/view/NqRootView.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/config/store/nq_config_change_event.h"

namespace {
constexpr NqScrollSpeed kDefault = {16 << 16, 500, 150, 50, 5};
NqScrollSpeed gSpeeds[NqScrollParameters::kSpeedCount] = {kDefault, kDefault, kDefault};
int32_t gCurrent = NqScrollParameters::kMedium;
uint32_t gListenerID;
const char* const kSpeedNames[] = {"slow", "medium", "fast"};
constexpr const char* kSpeedKey = "ui:scroll.speed";

int32_t speed_listener(NqEvent* e, void*) {
    if (e->getType() == kSystemProcess_NqEventPriv) {
        if (e->getFast16() == NqSystemProcess::kRegistered) NqScrollParameters::ReadConfig();
        return kNqEventHandled;
    }
    if (e->getType() == kConfigChange_NqEvent) {
        if (NqConfigChangeEvent::MatchesPath(e, kSpeedKey)) NqScrollParameters::ReadConfig();
        return kNqEventHandled;
    }
    return kNqEventNotHandled;
}
} // namespace

void NqScrollParameters::Reset() {
    for (NqScrollSpeed& s : gSpeeds)
        s = kDefault;
    gCurrent = kMedium;
}

void NqScrollParameters::ParseHandsetSettings(NqRODom* dom, const NqRODomNode* element) {
    NqRODom::ElementIterator it(dom, element);
    while (const NqRODomNode* e = it.Next()) {
        int32_t type = NqRODom::findAttrList(e, "type", "slow;medium;fast", ';');
        if (type < 0) continue;
        // Every value must be present and in range; a record missing one keeps what it held
        // rather than taking part of a description.
        int32_t amount, values[4];
        static const char* const kNames[4] = {"initial-delay", "normalspeed-delay",
                                              "fastspeed-delay", "num-pulses-until-speedup"};
        bool ok = dom->getAttrInts(e, "amount", &amount, 1) == 1 && amount > 0;
        NQ_ASSERT(ok);
        for (int32_t i = 0; ok && i < 4; i++) {
            ok = dom->getAttrInts(e, kNames[i], &values[i], 1) == 1 && values[i] >= 0;
            NQ_ASSERT(ok);
        }
        if (!ok) continue;
        NqScrollSpeed& s = gSpeeds[type];
        s.fAmount = int32_t(uint32_t(amount & 0xFFFF) << 16);
        s.fInitialDelay = values[0];
        s.fNormalDelay = values[1];
        s.fFastDelay = values[2];
        s.fPulses = values[3];
    }
}

int32_t NqScrollParameters::Current() {
    return gSpeeds[gCurrent].fAmount;
}

const NqScrollSpeed& NqScrollParameters::CurrentSpeed() {
    return gSpeeds[gCurrent];
}

const NqScrollSpeed& NqScrollParameters::Get(int32_t speed) {
    return gSpeeds[unsigned(speed) < unsigned(kSpeedCount) ? speed : kMedium];
}

void NqScrollParameters::ReadConfig() {
    char value[16];
    int32_t length = int32_t(sizeof value);
    gCurrent = kMedium;
    if (!NqConfigGetStringBuf(kSpeedKey, value, &length)) return;
    value[sizeof value - 1] = '\0';
    for (int32_t i = 0; i < kSpeedCount; i++)
        if (strcmp(value, kSpeedNames[i]) == 0) gCurrent = i;
}

void NqScrollParameters::StartConfigListener() {
    gListenerID = NqSystemProcess::Register(speed_listener, nullptr);
    NqConfigAddListener(kSpeedKey, gListenerID);
}

void NqScrollParameters::StopConfigListener() {
    if (gListenerID) {
        NqConfigRemoveListener(kSpeedKey, gListenerID);
        NqSystemProcess::Unregister(gListenerID);
    }
    gListenerID = 0;
}
