// The key action helper.
#include "browser/framework/event/nq_key_helper.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"

void NqKeyHandlerHelper::Init(NqKeyHandlerHelper* h, const NqKeyRange* ranges,
                              NqKeyActionProc proc, uint32_t context) {
    h->fRanges = ranges;
    h->fProc = proc;
    h->fContext = context;
    h->fTrackingKeyDown = 0;
    h->fTrackingKeyLong = 0;
}

bool NqKeyHandlerHelper::HandleEvent(NqKeyHandlerHelper* h, NqEvent* event) {
    if (!h || !event) return false;
    uint16_t key = event->getFast16();
    if (event->getType() == kKeyUp_NqEvent) {
        if (key != h->fTrackingKeyDown) return false;
        if (h->fTrackingKeyLong == 0) RunAction(h, key, kRelease);
        h->fTrackingKeyDown = 0;
        h->fTrackingKeyLong = 0;
        return true;
    }
    if (event->getType() != kKey_NqEvent) return false;
    uint32_t fast32 = event->getFast32();
    if (fast32 >> 16) { // a repeat
        if (key != h->fTrackingKeyDown) return false;
        if ((fast32 & 0xFF) != 1) {
            RunAction(h, key, kRepeat);
        } else if (h->fTrackingKeyLong == 0) {
            h->fTrackingKeyLong = key;
            RunAction(h, key, kLongPress);
        }
        return true;
    }
    if (h->fTrackingKeyDown != 0 && h->fTrackingKeyDown != key) return false;
    h->fTrackingKeyDown = key;
    h->fTrackingKeyLong = 0;
    if (!RunAction(h, key, kFirstKey_keytype)) {
        h->fTrackingKeyDown = 0;
        return false;
    }
    return true;
}

bool NqKeyHandlerHelper::RunAction(NqKeyHandlerHelper* h, uint16_t key, int32_t request) {
    const NqKeyRange* r = h->fRanges;
    while (r && r->fFirstKey != 0 && !(key >= r->fFirstKey && key <= r->fLastKey))
        r++;
    if (!r || r->fFirstKey == 0) {
        if (request == kFirstKey_keytype) return false;
        NQ_ASSERT(kFirstKey_keytype == request);
        return true;
    }
    bool retVal = true;
    switch (request) {
    case kFirstKey_keytype:
        return r->fFirstAction ? h->fProc(key, r->fFirstAction, kFirst, h->fContext) : true;
    case kRepeat:
        if (!r->fLongAction && r->fShortAction)
            retVal = h->fProc(key, r->fShortAction, kShort, h->fContext);
        break;
    case kLongPress:
        if (r->fLongAction) retVal = h->fProc(key, r->fLongAction, kLong, h->fContext);
        break;
    case kRelease:
        if (r->fLongAction && r->fShortAction)
            retVal = h->fProc(key, r->fShortAction, kShort, h->fContext);
        break;
    }
    NQ_ASSERT(retVal && "Only FirstKey actions may return FALSE");
    return true;
}
