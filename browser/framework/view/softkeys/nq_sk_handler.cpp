// The soft-key handler: which entries of the top layer's soft keys show on which key, and what
// a key press carries out.
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/common/xml/nq_handset.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/event/nq_legacy_events.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/view/softkeys/NqSoftKeyPopup.h"
#include "ruda/klvn/devlayer/dev_attributes.h"

namespace {

int32_t gLabelCount = -1;
uint32_t gFlags = 0;
NqSKHandler::LabelObserver gObserver = nullptr;

constexpr uint16_t kFirstSoftKey = 212;
constexpr uint16_t kMenuKey = 235;
constexpr uint16_t kAcceptKey = 244;
constexpr uint16_t kClearKey = 224;
constexpr uint16_t kBackKey = 229;

void load_config() {
    if (gLabelCount >= 0) return;
    int32_t n = nq_handset_GetSoftkeyCount(&gFlags);
    if (n < 0) n = 0;
    gLabelCount = n;
    NQ_ASSERT((unsigned)gLabelCount <= NqSKHandler::kMaxLableItemCount);
    if (gLabelCount > NqSKHandler::kMaxLableItemCount)
        gLabelCount = NqSKHandler::kMaxLableItemCount;
}

const DevSoftKeyIntent& intent_info(uint8_t intent) {
    int32_t count;
    const DevSoftKeyIntent* info = DevGetSoftKeyIntentInfo(&count);
    NQ_ASSERT_MSG(count == NqSoftKeys::kCountIntents, "infoCount == NqSoftKeys::kCountIntents");
    return info[intent < count ? intent : 0];
}

bool lists_intent(uint16_t key, uint8_t intent) {
    for (const uint8_t* p = DevGetKeyIntents(key); p && *p; p++)
        if (*p == intent) return true;
    return false;
}

} // namespace

int32_t NqSKHandler::LabelCount() {
    return gLabelCount;
}
uint32_t NqSKHandler::ConfigFlags() {
    return gFlags;
}
void NqSKHandler::ReloadConfig() {
    gLabelCount = -1;
    load_config();
}
void NqSKHandler::SetLabelObserver(LabelObserver observer) {
    gObserver = observer;
}

NqSKHandler::NqSKHandler(NqAppContainer* ac) : fAC(ac) {
    load_config();
}

NqSKHandler::~NqSKHandler() {
    if (fSK) fSK->Release();
    delete fMenuItem;
    delete fBackItem;
}

void NqSKHandler::reset() {
    if (fSK) fSK->Release();
    fSK = nullptr;
    delete fMenuItem;
    delete fBackItem;
    fMenuItem = fBackItem = nullptr;
    for (NqSKItem*& l : fLabelItem)
        l = nullptr;
    fStale = true;
    if (fAC && fAC->getSoftKeyView()) fAC->getSoftKeyView()->invalidate();
}

NqImage* NqSKHandler::GetIntentIcon(uint8_t intent) {
    NqResources* res = NqResourceFactory::OpenSystem();
    if (!res) return nullptr;
    NqImage* icon = NqImage::CreateFromResource(res, uint16_t(1099 + intent));
    res->Release();
    return icon;
}

// --- pruning and arranging -------------------------------------------------------------------

int32_t NqSKHandler::prune(NqSoftKeys* set, NqSoftKeys* receiver, int32_t* enabled,
                           int32_t* separators) {
    int32_t kept = 0, disabled = 0, seps = 0;
    NqSKItem* i = set->first();
    while (i) {
        NqSKItem* next = i->fNext;
        bool structural = i->isSeparator() || i->isMarker();
        bool visible = structural ? i->hasFlag(NqSKItem::kVisible_Flag) : i->isVisible();
        if (!visible || intent_info(i->getIntent()).placement == 3) {
            set->unlinkItem(i);
            if (receiver)
                receiver->appendItem(i);
            else
                delete i;
        } else if (!structural && !i->isEnabled()) {
            if (gFlags & kNqSoftkeyRemoveDisabledItems) {
                set->unlinkItem(i);
                delete i;
            } else {
                i->setFlag(NqSKItem::kEnabled_Flag, false);
                kept++;
                disabled++;
            }
        } else {
            kept++;
            if (i->isSeparator()) seps++;
        }
        i = next;
    }
    NQ_ASSERT_MSG(kept == set->countCmds(), "count == this->countCmds()");
    if (enabled) *enabled = kept - disabled;
    if (separators) *separators = seps;
    return kept;
}

void NqSKHandler::arrange(NqSKItem** items, int32_t count, NqSKItem** positions, int32_t keyCount) {
    for (int32_t p = 0; p < kMaxLableItemCount; p++)
        positions[p] = nullptr;
    if (count <= 0) return;
    // A third entry (three soft keys) takes the centre; the first two are placed as on two keys.
    if (keyCount == 3 && count == 3) positions[2] = items[2];
    if (count == 1) {
        positions[intent_info(items[0]->getIntent()).placement != 0 ? 1 : 0] = items[0];
        return;
    }
    NQ_ASSERT(count == 2 || (keyCount == 3 && count == 3));
    const DevSoftKeyIntent& a = intent_info(items[0]->getIntent());
    const DevSoftKeyIntent& b = intent_info(items[1]->getIntent());
    if (a.rank == b.rank) {
        positions[0] = items[0];
        positions[1] = items[1];
        return;
    }
    int32_t small = a.rank < b.rank ? 0 : 1;
    int32_t at = intent_info(items[small]->getIntent()).placement != 0 ? 1 : 0;
    positions[at] = items[small];
    positions[1 - at] = items[1 - small];
}

// --- rebuilding ------------------------------------------------------------------------------

void NqSKHandler::rebuild() {
    if (!fStale) return;
    fStale = false;
    NQ_ASSERT_MSG(fSK == nullptr, "fSK == nil");
    NQ_ASSERT_MSG(fMenuItem == nullptr, "fMenuItem == nil");
    NQ_ASSERT_MSG(fBackItem == nullptr, "fBackItem == nil");
    bool isDialog = false;
    NqViewLayer* top = fAC ? fAC->getTopLayer(&isDialog) : nullptr;
    fSK = new NqSoftKeys;
    if (top) {
        bool exclusive = false;
        NqSoftKeys* focusKeys = top->getFocusViewSoftKeys(&exclusive);
        NqSoftKeys* own = top->getSoftKeys();
        if (focusKeys) {
            *fSK = *focusKeys;
            if (!exclusive && own) {
                fSK->merge(*own);
                NqString label;
                fSK->getOverflowLabel(&label);
                if (label.isEmpty()) {
                    own->getOverflowLabel(&label);
                    fSK->setOverflowLabel(label);
                }
            }
        } else if (own) {
            *fSK = *own;
        }
    }
    fOwn.removeAll();
    for (int32_t& i : fIndexes)
        i = -1;

    bool needBack = false;
    uint8_t backIntent = 0;
    if ((gFlags & kNqSoftkeyDedicatedBack) && top) {
        NqSKEvent ask(top->getSinkID());
        NqEventSink::Dispatch(top, &ask);
        backIntent = ask.getBackIntent();
        bool bottom = NqAppLauncher::IsStackEmpty() && top == fAC->getApp();
        needBack = !bottom && !(isDialog && backIntent == 0);
    }

    int32_t separators = 0;
    int32_t kept = prune(fSK, &fOwn, nullptr, &separators);
    NqSKItem* slots[kMaxLableItemCount] = {};
    int32_t slotCount = 0;
    if (kept > 0 || needBack) {
        if (needBack) {
            uint8_t intent = backIntent ? backIntent : uint8_t(NqSoftKeys::kBack_Intent);
            fBackItem = new NqSKItem(NqSKItem::kProc_DataType, NqSoftKeys::GetStandardLabel(intent),
                                     nullptr, intent);
            fBackItem->fData = reinterpret_cast<uintptr_t>(&BackProc);
            fBackItem->fData2 = uintptr_t(top->getSinkID());
            slots[slotCount++] = fBackItem;
        }
        int32_t remaining = kept - separators;
        if (remaining > gLabelCount - slotCount) {
            NqString label;
            fSK->getOverflowLabel(&label);
            const char* text = label.isEmpty()
                                   ? NqSoftKeys::GetStandardLabel(NqSoftKeys::kMenu_Intent)
                                   : label.text();
            if (gFlags & kNqSoftkeyDisplayMenuLabel) {
                if (slotCount < gLabelCount) {
                    fMenuItem = new NqSKItem(NqSKItem::kProc_DataType, text, nullptr,
                                             NqSoftKeys::kMenu_Intent);
                    fMenuItem->fData = reinterpret_cast<uintptr_t>(&MenuProc);
                    fMenuItem->fData2 = reinterpret_cast<uintptr_t>(this);
                    slots[slotCount++] = fMenuItem;
                }
            } else {
                fOwn.addProcedure(&MenuProc, this, 0,
                                  NqSoftKeys::GetStandardLabel(NqSoftKeys::kMenu_Intent), nullptr,
                                  NqSoftKeys::kMenu_Intent);
            }
        }
        int32_t bound = 0;
        // The first enabled plain entry before any marker leads, unless it is first anyway.
        int32_t index = 0, firstIndex = -1;
        for (NqSKItem* i = fSK->first(); i && !i->isMarker(); i = i->fNext, index++)
            if (i->isEnabled() && !i->dataIsSoftKeys() && !i->isSeparator()) {
                firstIndex = index;
                break;
            }
        if (firstIndex > 0 && slotCount < gLabelCount) {
            slots[slotCount++] = fSK->itemAt(firstIndex);
            fIndexes[bound++] = firstIndex;
        }
        index = 0;
        for (NqSKItem* i = fSK->first(); i && slotCount < gLabelCount; i = i->fNext, index++) {
            if (i->isMarker()) {
                NQ_ASSERT(i->getMarkerType() <= NqSKItem::kSecondary_MarkerType);
                break;
            }
            if (index == firstIndex && firstIndex > 0) continue;
            if (i->isSeparator() || !i->isEnabled()) continue;
            slots[slotCount++] = i;
            fIndexes[bound++] = index;
        }
        fIndexes[bound] = -1;
    }
    NQ_ASSERT(slotCount >= 0 && slotCount <= gLabelCount);
    NqSKItem* positions[kMaxLableItemCount] = {};
    if (slotCount > 0) arrange(slots, slotCount, positions, gLabelCount);
    showLabels(positions, gLabelCount);
}

void NqSKHandler::showLabels(NqSKItem** positions, int32_t count) {
    for (int32_t p = 0; p < kMaxLableItemCount; p++) {
        fLabelItem[p] = p < count ? positions[p] : nullptr;
        if (p < count && gObserver)
            gObserver(p, fLabelItem[p] ? fLabelItem[p]->getLabel() : nullptr);
    }
    if (fAC && fAC->getSoftKeyView()) fAC->getSoftKeyView()->invalidate();
}

NqSKItem* NqSKHandler::labelItem(int32_t position) {
    rebuild();
    return position >= 0 && position < kMaxLableItemCount ? fLabelItem[position] : nullptr;
}

// --- finding ---------------------------------------------------------------------------------

NqSKItem* NqSKHandler::findIntent(uint8_t intent) {
    NQ_ASSERT((unsigned)intent < NqSoftKeys::kCountIntents && intent != NqSoftKeys::kNo_Intent);
    NQ_ASSERT(fAC);
    rebuild();
    if (NqSKItem* i = fOwn.findByIntent(intent)) return i;
    if (fSK)
        if (NqSKItem* i = fSK->findByIntent(intent)) return i;
    // The layer keeps its contextual sets by key; they are reached through their keys only.
    return nullptr;
}

NqSKItem* NqSKHandler::findKey(uint16_t key) {
    for (const uint8_t* p = DevGetKeyIntents(key); p && *p; p++)
        if (NqSKItem* i = findIntent(*p)) return i;
    return nullptr;
}

NqSKItem* NqSKHandler::firstMenuItem() {
    rebuild();
    if (!fSK) return nullptr;
    int32_t index = 0;
    for (NqSKItem* i = fSK->first(); i; i = i->fNext, index++) {
        bool bound = false;
        for (int32_t k = 0; fIndexes[k] >= 0; k++)
            if (fIndexes[k] == index) bound = true;
        if (!bound && !i->isSeparator() && !i->isMarker()) return i;
    }
    return nullptr;
}

bool NqSKHandler::openMenu() {
    rebuild();
    if (!fSK) return false;
    NqSoftKeyPopup::Open(fSK, fIndexes, nullptr, nullptr);
    return true;
}

bool NqSKHandler::MenuProc(void* handler, uint16_t) {
    return static_cast<NqSKHandler*>(handler)->openMenu();
}

// --- keys ------------------------------------------------------------------------------------

bool NqSKHandler::activate(NqSKItem* item, bool longPress) {
    if (item->dataIsSoftKeys()) {
        NqSoftKeyPopup::Open(item->getSoftKeys(), nullptr, nullptr, nullptr);
        return true;
    }
    if (item->dataIsProc() && item->getProc() == &BackProc)
        return BackProc(item->getProcData(), longPress ? 1 : 0);
    return item->post(fAC ? fAC->getTopLayer(nullptr) : nullptr);
}

bool NqSKHandler::handleKey(uint16_t key, NqView* focus, int32_t press, NqImage** icon) {
    NQ_ASSERT(!icon || press == kQuery);
    if (icon) *icon = nullptr;
    rebuild();
    NqSKItem* item = nullptr;
    bool longPress = press == kLongPress;
    if (key >= kFirstSoftKey && key < kFirstSoftKey + gLabelCount)
        item = fLabelItem[key - kFirstSoftKey];
    bool popupOpen = NqSoftKeyPopup::OpenCount(fAC) > 0;
    if (!item && !popupOpen && focus) {
        NqViewLayer* layer = focus->getLayer();
        if (NqSoftKeys* ctx = layer ? layer->getContextualSoftKeys(key) : nullptr) {
            if (press == kQuery) {
                if (icon) *icon = GetIntentIcon(NqSoftKeys::kMenu_Intent);
            } else {
                NqSoftKeyPopup::Open(ctx, nullptr, nullptr, nullptr);
            }
            return true;
        }
    }
    if (!item && !(key >= kFirstSoftKey && key <= kFirstSoftKey + 2)) {
        item = findKey(key);
        if (item) longPress = false;
    }
    if (!item) {
        if (popupOpen) return false;
        if (key == kAcceptKey && (gFlags & kNqSoftkeyCenterKeyFirstOption)) item = firstMenuItem();
        if (!item) {
            bool menuKey = key == kMenuKey || lists_intent(key, NqSoftKeys::kMenu_Intent);
            if (!menuKey || !firstMenuItem()) return false;
            if (press == kQuery) {
                if (icon) *icon = GetIntentIcon(NqSoftKeys::kMenu_Intent);
            } else {
                openMenu();
            }
            return true;
        }
    }
    if (press == kQuery) {
        if (icon) {
            if ((*icon = item->getImage()))
                (*icon)->AddRef();
            else
                *icon = GetIntentIcon(item->getIntent());
        }
        return true;
    }
    return activate(item, longPress);
}

// --- the back entry --------------------------------------------------------------------------

bool NqSKHandler::BackProc(void* layerID, uint16_t longPress) {
    NqApplication* app = NqApplication::GetCurrApp();
    NQ_ASSERT(app);
    NqViewLayer* layer =
        static_cast<NqViewLayer*>(NqEventSink::Lookup(uint32_t(uintptr_t(layerID))));
    if (!NQ_CHECK(layer != nullptr)) return false;
    NQ_ASSERT(layer->getSinkID() == uint32_t(uintptr_t(layerID)));
    NqView* focus = layer->getFocusView();
    if (!nq_handset_HasKey(kBackKey) && !nq_handset_HasKey(kClearKey) && focus && focus != layer) {
        NqKeyEvent down(kClearKey, focus->getSinkID());
        if (NqEventSink::Dispatch(focus, &down)) {
            if (longPress)
                NqEvent::Post(new NqKeyEvent(kClearKey, focus->getSinkID(), NqKeyEvent::kLongPress,
                                             0, uint16_t(NqViewLayer::GetLongPressCount())));
            NqEvent::Post(new NqKeyUpEvent(kClearKey, focus->getSinkID()));
            return true;
        }
    }
    if (!layer->handleBack()) {
        NqEvent_PostLegacy(1, kBackKey);
        NqEvent_PostLegacy(43, kBackKey);
    }
    return true;
}

NqSKEvent::NqSKEvent(uint32_t target) : NqEvent(kSoftKeys_OpEventPriv, target) {
    setFast16(kGetBackIntent_Verb);
}

NqSKEvent* NqSKEvent::Cast(NqEvent* event) {
    NQ_ASSERT_MSG(kSoftKeys_OpEventPriv == event->getType(),
                  "kSoftKeys_OpEventPriv == this->getType()");
    if (event->getType() != kSoftKeys_OpEventPriv) return nullptr;
    NQ_ASSERT_MSG(event->getFast16() == kGetBackIntent_Verb,
                  "kGetBackIntent_Verb == this->getVerb()");
    return static_cast<NqSKEvent*>(event);
}
