// The multi-tap inputer of the alpha and digit modes: each key of the device's key map cycles
// through its characters while pressed again within the cycle time; the character being cycled
// stays selected until the cycle timer, another key, a character or the cursor ends it.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_text_inputers.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/config/store/nq_config_change_event.h"
#include "browser/framework/widgets/NqGridPicker.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "ruda/klvn/devlayer/dev_input.h"
#include "ruda/klvn/devlayer/input/dev_t9_core.h"

namespace {

// Action types of a key-map entry.
enum : uint8_t {
    kTap_Action = 0,
    kPicker_Action = 1,
    kGridPicker_Action = 2,
    kSwitch_Action = 3,
    kProc_Action = 4,
    kMode_Action = 5,
    kLongSwitch_Action = 6,
};

const NqKeyRange kAllKeys[] = {{1, 65535, 1, 2, 3}, {0, 0, 0, 0, 0}};

using KeyProc = void (*)(NqTextInputer* inputer, uint16_t key, int32_t press);

// One UTF-8 character of a text at a character position (wrapping); its byte length.
int32_t char_at(const char* text, int32_t position, const char** out) {
    const char* at = text;
    const char* end = text + strlen(text);
    for (int32_t i = 0; i < position && at < end; i++) {
        int32_t n = NqCountUTF8Bytes(at);
        at += n > 0 && n <= end - at ? n : 1;
    }
    *out = at;
    int32_t n = NqCountUTF8Bytes(at);
    return n > 0 && n <= end - at ? n : 1;
}

} // namespace

NqTextInputer_AlphaNum::NqTextInputer_AlphaNum(NqTextEditView* view, int32_t mode,
                                               int32_t language)
    : NqTextInputer(view, mode, language),
      fKeyMap(DevGetKeyMap(view ? uint32_t(view->getContentHint()) : 0, mode)) {
    ReadCycleTime();
    NqKeyHandlerHelper::Init(&fKeys, kAllKeys, OnKeyActionProc, getSinkID());
    NqConfigAddListener(kCycleTimeKey, getSinkID());
    // The T9 reference was taken for the language by the factory before allocation, so that a
    // failed engine start leaks nothing; it is dropped here with the inputer.
}

NqTextInputer_AlphaNum::~NqTextInputer_AlphaNum() {
    NqConfigRemoveListener(kCycleTimeKey, getSinkID());
    NqTextInputer::ReleaseT9();
}

const DevKeyMapEntry* NqTextInputer_AlphaNum::find(uint16_t key) const {
    for (const DevKeyMapEntry* e = fKeyMap; e && e->keyCode; e++)
        if (e->keyCode == key) return e;
    return nullptr;
}

void NqTextInputer_AlphaNum::clearPending() {
    fPendingEntry = nullptr;
    fPendingIndex = -1;
}

void NqTextInputer_AlphaNum::collapseToEnd() {
    int32_t start;
    int32_t count = getSelection(&start);
    if (count) setSelection(start + count, 0, start + count);
}

bool NqTextInputer_AlphaNum::OnKeyActionProc(uint16_t key, uint16_t action, int32_t,
                                             uint32_t context) {
    NqEventSink* sink = NqEventSink::Lookup(context);
    return sink ? static_cast<NqTextInputer_AlphaNum*>(sink)->OnKeyAction(key, action) : false;
}

bool NqTextInputer_AlphaNum::OnKeyAction(uint16_t key, uint16_t action) {
    if (action == 2) return DoKeyAction(key, false);
    if (action == 3) return DoKeyAction(key, true);
    if (action != 1) {
        NqAssertFailed("bad multi-tap key action", __FILE__, __LINE__);
        return false;
    }
    const DevKeyMapEntry* entry = find(key);
    if (!entry) {
        clearPending();
        return false;
    }
    int32_t start;
    int32_t count = getSelection(&start);
    if (fPendingIndex != start) clearPending();
    if (entry != fPendingEntry && fWaitingOnKeyTimer) {
        fWaitingOnKeyTimer = false;
        clearPending();
        fTimerSequence++;
        if (count) {
            // The pending character is final; the view offers the key again for a new cycle.
            setSelection(start + count, 0, start + count);
            return false;
        }
    }
    int32_t max = fTarget ? fTarget->getMaxCharacters() : -1;
    if (max < 0 || start < max) return true;
    // A full field still cycles its pending character.
    return entry == fPendingEntry && count > 0;
}

bool NqTextInputer_AlphaNum::DoKeyAction(uint16_t key, bool longPress) {
    int32_t start;
    int32_t count = getSelection(&start);
    const DevKeyMapEntry* entry = find(key);
    if (!entry) {
        if (count) setSelection(start + count, 0, start + count);
        clearPending();
        return false;
    }
    uint8_t type = longPress ? entry->longPressType : entry->pressType;
    const char* data = longPress ? entry->longPressText : entry->pressText;
    if (type >= 7) return false;
    switch (type) {
    case kTap_Action:
        Tap(entry, start, count, longPress, data);
        break;
    case kPicker_Action:
        if (uintptr_t(data) < uintptr_t(NqTextEditView::kPickerIDCount) && fTarget)
            fTarget->doPickerAction(int32_t(uintptr_t(data)), key);
        break;
    case kGridPicker_Action: {
        auto* event = new NqCmdEvent(NqTextEditView::kGridPicker_Cmd, 0, getSinkID());
        if (data) event->addString(kGridPickerParam, data);
        NqEventSink::Dispatch(this, event);
        delete event;
        break;
    }
    case kSwitch_Action:
    case kLongSwitch_Action:
        if (fTarget) fTarget->switchMode(type == kLongSwitch_Action);
        break;
    case kProc_Action:
        if (data) reinterpret_cast<KeyProc>(const_cast<char*>(data))(this, key, longPress);
        break;
    case kMode_Action: {
        uintptr_t mode = uintptr_t(data);
        if (mode >= 1 && mode <= 17 && fTarget) fTarget->requestInputMode(int32_t(mode), true);
        break;
    }
    }
    return true;
}

void NqTextInputer_AlphaNum::Tap(const DevKeyMapEntry* entry, int32_t start, int32_t count,
                                 bool longPress, const char* sequence) {
    if (!sequence || !*sequence) return;
    int32_t length = NqCountUTF8Chars(sequence, int32_t(strlen(sequence)));
    const char* ch;
    if (entry == fPendingEntry && fPendingPress == uint8_t(longPress) && fPendingIndex == start) {
        fCyclePosition = uint8_t(fCyclePosition + 1 >= length ? 0 : fCyclePosition + 1);
        int32_t n = char_at(sequence, fCyclePosition, &ch);
        if (count)
            replaceChar(start, ch, n);
        else
            insertChar(start, ch, n);
    } else {
        fPendingEntry = entry;
        fPendingIndex = start;
        fPendingPress = uint8_t(longPress);
        for (int32_t i = count - 1; i >= 0; i--)
            deleteChar(start + i);
        fCyclePosition = 0;
        int32_t n = char_at(sequence, 0, &ch);
        insertChar(start, ch, n);
    }
    bool password = fTarget && fTarget->isPassword();
    if (length < 2 && !password) {
        clearPending();
        setSelection(start + 1, 0, start + 1);
        return;
    }
    setSelection(start, 1, start);
    auto* timer = new NqEvent(kTimer_NqEvent, getSinkID());
    timer->setFast32(++fTimerSequence);
    NqEvent::PostDelayed(timer, GetCycleTime());
    fWaitingOnKeyTimer = true;
}

void NqTextInputer_AlphaNum::learnText() {
    // A password never goes to word learning: the user database is kept on flash.
    if (!fTarget || fTarget->isPassword()) return;
    NqString text;
    fTarget->getText(0, -1, &text);
    if (text.isEmpty()) return;
    int32_t n = fTarget->getLength();
    uint16_t small[32];
    uint16_t* units = n <= 32 ? small : new uint16_t[size_t(n)];
    fTarget->getChars(0, n, units);
    DevT9CoreLearnText(units, n);
    if (units != small) delete[] units;
}

bool NqTextInputer_AlphaNum::HandleEvent(NqEvent* event) {
    uint16_t type = event->getType();
    if (type == kConfigChange_NqEvent) {
        if (NqConfigChangeEvent::MatchesPath(event, kCycleTimeKey)) {
            ReadCycleTime();
            return true;
        }
        return false;
    }
    if (type == kKey_NqEvent || type == kKeyUp_NqEvent) {
        if (NqKeyHandlerHelper::HandleEvent(&fKeys, event)) return true;
        if (event->getFast16() == kSpaceKey) {
            if (fTarget && !fTarget->isPassword() && fTarget->getLength() > 0) {
                learnText();
                return true;
            }
            return fTarget && fTarget->isPassword() && fTarget->getLength() > 0;
        }
        return false;
    }
    if (type == kUnicode_NqEvent) {
        char buffer[4];
        int32_t n = NqUnicharToUTF8(NqUnicodeEvent::GetChar(event), buffer);
        clearPending();
        if (fTarget) fTarget->replaceSelection(buffer, n, false, nullptr);
        return true;
    }
    if (type == kTimer_NqEvent && event->getFast32() == fTimerSequence) {
        fWaitingOnKeyTimer = false;
        clearPending();
        collapseToEnd();
        return true;
    }
    if (type == kCmd_NqEvent) {
        uint32_t command = NqCmdEvent::GetCommand(event);
        uint16_t argument = static_cast<NqCmdEvent*>(event)->getArgument();
        if (command == NqTextEditView::kInsertText_Cmd && argument == kInsertTextArgument) {
            if (const char* text = event->findString(kInsertTextParam)) insertText(text);
            clearPending();
            return true;
        }
        if (command == NqTextEditView::kGridPicker_Cmd) {
            const char* text = event->findString(kGridPickerParam);
            if (!text) {
                // Without its text there is nothing to pick from: no picker opens.
                NqAssertFailed("ivgp without invoke-gridpicker-text", __FILE__, __LINE__);
                return false;
            }
            auto* reply = new NqCmdEvent(NqTextEditView::kInsertText_Cmd, kInsertTextArgument,
                                         getSinkID());
            NqGridPicker::Open(text, reply, kInsertTextParam);
            return true;
        }
    }
    return false;
}
