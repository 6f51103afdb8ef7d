// The text edit view: construction, the text and selection, the inputers' operations, change
// notification, focus states, keys and commands. Modes and soft keys are in
// nq_text_edit_modes.cpp, layout and drawing in nq_text_edit_draw.cpp.
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "browser/framework/agl/textedit/hsGTextEdit.h"
#include "browser/framework/widgets/textedit/NqEntryHistory.h"
#include "browser/framework/widgets/textedit/NqTextEditFormatters.h"
#include "browser/framework/widgets/textedit/nq_text_edit_internal.h"
#include "ruda/klvn/devlayer/dev_attributes.h"
#include "browser/framework/event/nq_timer.h"

namespace {

// The view's key table: key, first press, short press, long press.
const NqKeyRange kKeyTable[] = {
    {226, 226, 7, 9, 0},  {227, 227, 8, 8, 0},    {210, 210, 7, 13, 9}, {211, 211, 8, 14, 10},
    {232, 232, 1, 15, 3}, {233, 233, 2, 16, 4},   {224, 224, 7, 17, 5}, {231, 231, 0, 18, 0},
    {35, 35, 0, 20, 21},  {0, 0, 0, 0, 0},
};

constexpr uint32_t kSettleMs = 250;

} // namespace

// UTF-8 into UTF-16: a malformed byte becomes U+FFFD; the units written (out may be nil).
int32_t nq_te_utf8_to_units(const char* text, int32_t bytes, uint16_t* out) {
    int32_t n = 0;
    const char* at = text;
    const char* end = text + bytes;
    while (at < end) {
        NqUnichar c = 0xFFFD;
        int32_t k0 = NqUTF8DecodeBounded(at, end, &c);
        if (k0 <= 0) {
            k0 = 1;
            c = 0xFFFD;
        }
        at += k0;
        if (c == 0) c = 0xFFFD; // a field holds no NUL
        uint16_t units[2];
        int32_t k = NqUnicharToUTF16(c, units);
        for (int32_t i = 0; i < k; i++) {
            if (out) out[n] = units[i];
            n++;
        }
    }
    return n;
}

NqTextEditView::NqTextEditView(uint32_t flags)
    : NqWidget((flags & kViewFlagsMask) | 0xA), fEngine(new hsGTextEdit(true)),
      fSkin(NqTextEditSkin::Of(getSkin())), fInputModes(GetDefaultInputModes()),
      fOptions(nq_te_handset().options), fSettings(uint8_t(nq_te_handset().settings)),
      fKeyLeftMode(nq_te_handset().keyLeftMode) {
    fContent = new NqTextEditContent(this);
    addChild(fContent);
    fContent->Release();
    NqKeyHandlerHelper::Init(&fKeys, kKeyTable, KeyActionProc, getSinkID());
    fPaint.setTextSize(fSkin.fTextSize);
    fPaint.setColor(fSkin.fStates[0].fText);
    syncEngineStyle();
    nq_te_note_clear_key();
    layoutContent();
}

NqView* NqTextEditView::Create(uint32_t flags) {
    return new NqTextEditView(flags);
}

NqTextEditView::~NqTextEditView() {
    delete fModal;
    fModal = nullptr;
    storeAutofill();
    if (fAutofill) fAutofill->Release();
    for (int32_t i = 0; i < fSoftKeyRecordCount; i++)
        if (fSoftKeyRecords[i].fKeys) fSoftKeyRecords[i].fKeys->Release();
    delete[] fSoftKeyRecords;
    if (fFormatter) {
        fFormatter->Detach(this);
        fFormatter->Release();
    }
    closePredictions();
    if (fPredictor) fPredictor->Release();
    detachInputer(0);
    stopBlink();
    delete fEngine;
    delete[] fHint;
    delete[] fPredictions;
}

// --- text and selection ----------------------------------------------------------------------

int32_t NqTextEditView::getLength() const {
    return fEngine->Length() / 2;
}

int32_t NqTextEditView::getSelection(int32_t* start) const {
    int32_t offset;
    int32_t length = fEngine->GetSelectionStart(&offset);
    if (start) *start = offset / 2;
    return length / 2;
}

int32_t NqTextEditView::textLengthLimit(int32_t units) const {
    if (fMaxChars < 0) return units;
    int32_t room = fMaxChars - getLength();
    return units < room ? units : room < 0 ? 0 : room;
}

bool NqTextEditView::insertUnits(int32_t index, const uint16_t* units, int32_t count,
                                 int32_t* inserted) {
    int32_t n = textLengthLimit(count);
    // Never the first half of a pair without its second.
    if (n > 0 && n < count && NqUTF16SurrogateKind(units[n - 1]) == 1) n--;
    if (index < 0 || index > getLength()) index = getLength();
    if (n > 0) fEngine->InsertText(index * 2, n * 2, units);
    bool ok = true;
    if (inserted) *inserted = ok ? n : 0;
    return ok && n == count;
}

void NqTextEditView::setText(const char* utf8, int32_t bytes) {
    if (!utf8) utf8 = "", bytes = 0;
    if (bytes < 0) bytes = int32_t(strlen(utf8));
    int32_t units = nq_te_utf8_to_units(utf8, bytes, nullptr);
    uint16_t small[24];
    uint16_t* buffer = units <= 24 ? small : new uint16_t[size_t(units)];
    nq_te_utf8_to_units(utf8, bytes, buffer);
    fEngine->DeleteText(0, fEngine->Length());
    fEngine->SetSelection(0, 0);
    insertUnits(0, buffer, units, nullptr);
    if (buffer != small) delete[] buffer;
    fEngine->SetSelection(fEngine->Length(), fEngine->Length());
    if (fInputer) inputerSetSelection(getLength(), 0, getLength());
    refreshPredictions();
    if (fHeightMode == kGrow_Height) layoutContent();
    fContent->invalidate();
    notifyChange(kText_Change | kSelection_Change);
}

void NqTextEditView::getText(int32_t index, int32_t count, NqString* out) const {
    int32_t bytes = copyText(index, count, nullptr);
    NqString s(NqString::Length{bytes});
    copyText(index, count, s.getWritableText());
    *out = s;
}

int32_t NqTextEditView::copyText(int32_t index, int32_t count, char* buffer) const {
    if (index < 0) index = 0;
    int32_t length = fEngine->Length();
    int32_t bytes = count < 0 || count > length / 2 ? length : count * 2;
    return fEngine->GetUTF8(index * 2 > length ? length : index * 2, bytes, buffer);
}

int32_t NqTextEditView::getChars(int32_t index, int32_t count, uint16_t* buffer) const {
    if (index < 0) index = 0;
    int32_t length = fEngine->Length();
    int32_t bytes = count < 0 || count > length / 2 ? length : count * 2;
    return fEngine->GetText(index * 2 > length ? length : index * 2, bytes, buffer) / 2;
}

bool NqTextEditView::insertText(int32_t index, const char* utf8, int32_t bytes,
                                int32_t* inserted) {
    if (!utf8) utf8 = "", bytes = 0;
    if (bytes < 0) bytes = int32_t(strlen(utf8));
    int32_t units = nq_te_utf8_to_units(utf8, bytes, nullptr);
    uint16_t small[24];
    uint16_t* buffer = units <= 24 ? small : new uint16_t[size_t(units)];
    nq_te_utf8_to_units(utf8, bytes, buffer);
    int32_t n = 0;
    int32_t start;
    int32_t count = getSelection(&start);
    if (index < 0 || index > getLength()) index = getLength();
    bool ok = insertUnits(index, buffer, units, &n);
    if (buffer != small) delete[] buffer;
    if (inserted) *inserted = n;
    if (n > 0) {
        if (start >= index) start += n;
        fEngine->SetSelection(start * 2, (start + count) * 2);
        refreshPredictions();
        if (fHeightMode == kGrow_Height) layoutContent();
        fContent->invalidate();
        notifyChange(kText_Change);
    }
    return ok;
}

void NqTextEditView::deleteText(int32_t index, int32_t count) {
    if (index < 0) index = 0;
    int32_t length = fEngine->Length();
    int32_t bytes = count < 0 || count > length / 2 ? length : count * 2;
    int32_t offset = index > length / 2 ? length : index * 2;
    fEngine->ClampRange(&offset, &bytes);
    if (bytes < 2) return;
    fEngine->DeleteText(offset, bytes);
    refreshPredictions();
    if (fHeightMode == kGrow_Height) layoutContent();
    fContent->invalidate();
    notifyChange(kText_Change | kSelection_Change);
}

bool NqTextEditView::replaceSelection(const char* utf8, int32_t bytes, bool select,
                                      int32_t* inserted) {
    if (!utf8) utf8 = "", bytes = 0;
    if (bytes < 0) bytes = int32_t(strlen(utf8));
    int32_t start;
    int32_t count = getSelection(&start);
    if (count) fEngine->DeleteText(start * 2, count * 2);
    int32_t units = nq_te_utf8_to_units(utf8, bytes, nullptr);
    uint16_t small[24];
    uint16_t* buffer = units <= 24 ? small : new uint16_t[size_t(units)];
    nq_te_utf8_to_units(utf8, bytes, buffer);
    int32_t n = 0;
    bool ok = insertUnits(start, buffer, units, &n);
    if (buffer != small) delete[] buffer;
    if (inserted) *inserted = n;
    if (select)
        fEngine->SetSelection(start * 2, (start + n) * 2);
    else
        fEngine->SetSelection((start + n) * 2, (start + n) * 2);
    if (fInputer) inputerSetSelection(select ? start : start + n, select ? n : 0, start + n);
    refreshPredictions();
    if (fHeightMode == kGrow_Height) layoutContent();
    fContent->invalidate();
    notifyChange(kText_Change | kSelection_Change);
    return ok;
}

void NqTextEditView::setSelection(int32_t index, int32_t count) {
    NQ_ASSERT(index >= -1 && count >= -1);
    int32_t length = getLength();
    if (index < 0 || index > length) index = length;
    if (count < 0 || count > length - index) count = length - index;
    int32_t oldStart;
    int32_t oldCount = getSelection(&oldStart);
    if (oldStart == index && oldCount == count) return;
    fEngine->SetSelection(index * 2, (index + count) * 2);
    // Without a clear key the back key turns between Delete and Back at index 0.
    if (fFocusState == kEditing && !nq_te_has_clear_key() && count == 0 && oldCount == 0 &&
        ((oldStart == 0) != (index == 0)))
        updateSoftKeys();
    fContent->invalidate();
    notifyChange(kSelection_Change);
}

int32_t NqTextEditView::getLineCount() const {
    int32_t lines = fEngine->CountLines();
    return lines > 0 ? lines : 1;
}

int32_t NqTextEditView::getLineOf(int32_t index, int32_t which) const {
    int32_t length = fEngine->Length();
    int32_t offset = index < 0 ? 0 : index > length / 2 ? length : index * 2;
    int32_t line = fEngine->CountLines() > 0 ? fEngine->LineForOffset(offset, 0) : 0;
    if (which == 0) return line;
    int32_t start = 0;
    int32_t bytes = fEngine->GetLineInfo(line, &start, nullptr, nullptr);
    return (which == 1 ? start : start + bytes) / 2;
}

namespace {

bool word_unit(uint16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

} // namespace

bool NqTextEditView::getWordBounds(int32_t index, int32_t* start, int32_t* end) const {
    int32_t length = getLength();
    if (index < 0 || index > length) return false;
    int32_t s = index, e = index;
    uint16_t c;
    while (s > 0 && getChars(s - 1, 1, &c) == 1 && word_unit(c))
        s--;
    while (e < length && getChars(e, 1, &c) == 1 && word_unit(c))
        e++;
    *start = s;
    *end = e;
    return s != e;
}

// --- operations for the inputers -------------------------------------------------------------

bool NqTextEditView::inputerSetSelection(int32_t start, int32_t count, int32_t cursor) {
    if (cursor != fLastToldCursor) {
        // Initial capital holds for one character: a cursor that moved on ends it (the first
        // notice of a new inputer moves nothing).
        if (fLastToldCursor >= 0 && fInputCase == NqTextInputer::kInitialCap_Case)
            setInputCase(NqTextInputer::kLower_Case);
        fLastToldCursor = cursor;
        if (fInputer) fInputer->selectionChanged(cursor, count);
    }
    bool verdict;
    if (fFormatter && fFormatter->MoveTo(this, start, count, &verdict)) return verdict;
    setSelection(start, count);
    return true;
}

bool NqTextEditView::inputerDelete(int32_t index) {
    if (fFormatter && fFormatter->DeleteAt(this, index)) return true;
    if (index < 0 || index >= getLength()) return false;
    int32_t n = 1;
    uint16_t units[2];
    if (getChars(index, 2, units) == 2 && NqUTF16SurrogateKind(units[0]) == 1 &&
        NqUTF16SurrogateKind(units[1]) == 2)
        n = 2;
    deleteText(index, n);
    return true;
}

bool NqTextEditView::inputerInsert(int32_t index, const char* utf8, int32_t bytes) {
    bool verdict;
    bool overwrite = fSettings & kOverwrite_Setting;
    if (fFormatter && (overwrite ? fFormatter->ReplaceAt(this, index, utf8, bytes, &verdict)
                                 : fFormatter->InsertAt(this, index, utf8, bytes, &verdict)))
        return verdict;
    if (overwrite && index < getLength()) inputerDelete(index);
    int32_t n = 0;
    insertText(index, utf8, bytes, &n);
    return n > 0;
}

bool NqTextEditView::inputerInsertAt(int32_t index, const char* utf8, int32_t bytes) {
    bool verdict;
    if (fFormatter && fFormatter->InsertAt(this, index, utf8, bytes, &verdict)) return verdict;
    int32_t n = 0;
    insertText(index, utf8, bytes, &n);
    return n > 0;
}

bool NqTextEditView::inputerReplace(int32_t index, const char* utf8, int32_t bytes) {
    inputerDelete(index);
    int32_t n = 0;
    insertText(index, utf8, bytes, &n);
    return n > 0;
}

bool NqTextEditView::queryCharCase(int32_t index, uint32_t* allowed, bool* upper) const {
    uint32_t bits = getAllowedModes();
    bool verdict = true;
    if (fFormatter) {
        uint32_t modes;
        bool editable;
        if (fFormatter->ModesAt(const_cast<NqTextEditView*>(this), index, &modes, &verdict,
                                &editable))
            bits &= modes;
    }
    if (ModeMask(fInputMode) & bits) {
        verdict = fInputCase != NqTextInputer::kLower_Case;
        if (fInputCase == NqTextInputer::kInitialCap_Case) verdict = true;
    }
    *allowed = bits;
    *upper = verdict;
    return true;
}

void NqTextEditView::clearAll() {
    if (isEmpty() || isReadOnly()) return;
    NqString remains;
    if (fPredictor) {
        getText(0, -1, &remains);
        int32_t selection = -1;
        fPredictor->Complete(&remains, &selection);
    }
    setText(remains.text(), remains.length());
}

void NqTextEditView::backspace() {
    if (fFormatter && fFormatter->Backspace(this)) return;
    int32_t at;
    int32_t selected = getSelection(&at);
    uint16_t pair[2];
    if (!selected && at >= 2 && getChars(at - 2, 2, pair) == 2 &&
        NqUTF16SurrogateKind(pair[0]) == 1 && NqUTF16SurrogateKind(pair[1]) == 2) {
        // A pair of surrogates goes as one character.
        fEngine->DeleteText((at - 2) * 2, 4);
        fEngine->SetSelection((at - 2) * 2, (at - 2) * 2);
    } else if (!fEngine->MoveCaret(hsGTextEdit::kDeleteBack_Move, 0)) {
        return;
    }
    refreshPredictions();
    if (fHeightMode == kGrow_Height) layoutContent();
    int32_t start;
    int32_t count = getSelection(&start);
    if (fInputer) inputerSetSelection(start, count, start);
    fContent->invalidate();
    notifyChange(kText_Change | kSelection_Change);
}

void NqTextEditView::deleteBackWord() {
    int32_t start;
    getSelection(&start);
    for (;;) {
        int32_t before = start;
        backspace();
        getSelection(&start);
        if (start >= before || start == 0) break;
        uint16_t c;
        if (getChars(start - 1, 1, &c) == 1 && !(NqUnicharIsAlpha(c) || NqUnicharIsDigit(c)))
            break;
    }
}

// --- change notification ---------------------------------------------------------------------

void NqTextEditView::notifyChange(uint32_t flags, int32_t oldState) {
    if (flags & kText_Change) {
        bool empty = isEmpty();
        bool was = fStateBits & kEmpty_Bit;
        fStateBits = uint8_t(empty ? fStateBits | kEmpty_Bit : fStateBits & ~kEmpty_Bit);
        if (empty != was) updateSoftKeys();
    }
    if (flags & (kFocus_Change | kSelection_Change)) {
        scrollToCursor();
        if ((flags & kSelection_Change) && !(flags & kFocus_Change) && fFocusState == kEditing)
            startBlink();
        int32_t start;
        getSelection(&start);
        int32_t line = getLineOf(start, 0);
        if (line != fLastCursorLine || ((flags & kFocus_Change) && fFocusState == kEditing)) {
            fLastCursorLine = line;
            flags |= kScrolled_Change;
        }
    }
    if (!(flags & kChangeFlagsMask) || NqEventSink::ListenerCount(this) <= 0) return;
    NqEvent e(kTextEdit_NqEvent, 0);
    e.setFast32(getSinkID());
    e.setFast16(uint16_t(flags & kChangeFlagsMask));
    if (flags & kFocus_Change) e.addInt("_private_oldState", oldState);
    NqEventSink::SendToListeners(this, &e);
}

NqEvent* NqTextEditView::AsChangeEvent(NqEvent* event) {
    return event && event->getType() == kTextEdit_NqEvent ? event : nullptr;
}

uint32_t NqTextEditView::GetChangeFlags(const NqEvent* event) {
    return event && event->getType() == kTextEdit_NqEvent ? event->getFast16() & 0xFF : 0;
}

NqTextEditView* NqTextEditView::GetChangeView(const NqEvent* event) {
    NQ_ASSERT(event && event->getType() == kTextEdit_NqEvent);
    if (!event || event->getType() != kTextEdit_NqEvent) return nullptr;
    return static_cast<NqTextEditView*>(NqEventSink::Lookup(event->getFast32()));
}

// --- focus states ----------------------------------------------------------------------------

void NqTextEditView::detachInputer(int32_t flag) {
    if (!fInputer) return;
    NqTextInputer* old = fInputer;
    fInputer = nullptr;
    old->Detach(flag);
    old->Release();
}

void NqTextEditView::attachInputer(int32_t mode) {
    int32_t old = fInputer ? fInputer->getMode() : fInputMode;
    detachInputer(mode);
    fInputer = NqTextInputer::Create(this, mode, old);
    if (!fInputer && mode != 0) {
        fInputer = NqTextInputer::Create(this, old, old);
        NqAssertFailed("no inputer for the mode", __FILE__, __LINE__);
    }
    if (!fInputer) return;
    if (fInputer->allowsPredictions())
        openPredictions();
    else
        closePredictions();
    if (NqViewLayer* layer = getLayer()) layer->setInputCase(uint8_t(fInputCase));
    int32_t language = NqTextInputer::GetLanguage();
    bool script = fInputer->getMode() != 2 &&
                  ((language >= 21 && language <= 39) || (language >= 57 && language <= 59));
    uint32_t engineFlags = fEngine->GetFlags();
    fEngine->SetFlags(script ? engineFlags | hsGTextEdit::kAlignValue_Flag
                             : engineFlags & ~hsGTextEdit::kAlignValue_Flag);
    int32_t start;
    int32_t count = getSelection(&start);
    fLastToldCursor = -1;
    inputerSetSelection(start, count, start);
}

void NqTextEditView::storeAutofill() {
    if (!fAutofill || isPassword() || isEmpty() || getLength() >= 201) return;
    NqString text;
    getText(0, -1, &text);
    fAutofill->Add(text.text());
}

void NqTextEditView::setFocusState(int32_t wanted) {
    NQ_ASSERT(unsigned(wanted) < kFocusState_Count);
    if (unsigned(wanted) >= kFocusState_Count) return;
    bool always = fStateBits & kAlwaysEditing_Bit;
    if (getLayerFocus() != this && !always) wanted = kUnfocused;
    if (fEditMode == 1 && wanted == kSelected) wanted = kEditing;
    if (always) wanted = kEditing;
    int32_t old = fFocusState;
    if (wanted == old) return;
    if (old == kEditing) {
        setLayerMode(0);
        storeAutofill();
    }
    fFocusState = uint8_t(wanted);
    if (wanted == kEditing) {
        int32_t language = NqTextInputer::GetLanguage();
        if (fInputMode == 0 || language != fModeLanguage) {
            LoadTextInputState();
            fInputMode = getEffectiveMode(getStartingMode());
            fModeLanguage = language;
            setInputCase(GetRememberedCase());
        }
        if (!fInputer || fInputer->allowsPredictions())
            openPredictions();
        else
            closePredictions();
        attachInputer(fInputMode);
        scrollToCursor();
    } else {
        closePredictions();
        detachInputer(0);
    }
    invalidate();
    updateSoftKeys();
    notifyChange(kFocus_Change, old);
    if (wanted == kEditing)
        startBlink();
    else
        stopBlink();
    applyStateColors();
}

void NqTextEditView::applyStateColors() {
    const NqTextEditSkin::State& s = fSkin.fStates[fFocusState];
    fContent->setOpaque((s.fBack >> 24) == 0xFF);
    fPaint.setColor(s.fText);
}

void NqTextEditView::focusChanged(bool gained, NqView* other, int32_t reason) {
    NqView::focusChanged(gained, other, reason);
    setFocusState(gained ? (fEditMode == 1 ? kEditing : kSelected) : kUnfocused);
}

void NqTextEditView::setAlwaysEditing(bool on) {
    fStateBits = uint8_t(on ? fStateBits | kAlwaysEditing_Bit : fStateBits & ~kAlwaysEditing_Bit);
    if (on) setFocusState(kEditing);
}

void NqTextEditView::focusNext() {
    if (NqView* parent = getParent()) parent->focusNextChild(this, true);
}

// --- keys ------------------------------------------------------------------------------------

bool NqTextEditView::KeyActionProc(uint16_t key, uint16_t action, int32_t, uint32_t context) {
    NqEventSink* sink = NqEventSink::Lookup(context);
    return sink ? static_cast<NqTextEditView*>(sink)->runKeyAction(key, action) : false;
}

void NqTextEditView::moveCursorTo(int32_t index) {
    if (fInputer)
        inputerSetSelection(index, 0, index);
    else
        setSelection(index, 0);
}

bool NqTextEditView::cursorStep(bool forward) {
    int32_t start;
    int32_t count = getSelection(&start);
    int32_t target, newCount = 0;
    if (count)
        target = forward ? start + count : start;
    else if (forward ? start >= getLength() : start <= 0)
        return true;
    else
        target = start + (forward ? 1 : -1);
    if (!count && target > 0 && target < getLength()) {
        // A pair of surrogates is one step.
        uint16_t u;
        if (getChars(target, 1, &u) == 1 && NqUTF16SurrogateKind(u) == 2)
            target += forward ? 1 : -1;
    }
    if (fInputer) fInputer->adjustCursorStep(start, count, &target, &newCount, forward);
    if (fInputer)
        inputerSetSelection(target, newCount, target);
    else
        setSelection(target, newCount);
    return true;
}

bool NqTextEditView::runKeyAction(uint16_t key, uint16_t action) {
    uint32_t now = NqTimer_Now(); // the framework timers' clock
    bool settled = !fKeyActed || now - fLastKeyAction > kSettleMs;
    uint32_t global = GetGlobalSettings();
    switch (action) {
    case 1:
        if (fKeyLeftMode == kDefocus_KeyLeft)
            action = 6;
        else if (fKeyLeftMode == kToParent_KeyLeft)
            action = 7;
        else
            return false;
        break;
    case 2:
        return false;
    case 3:
        action = (global & kLongPressEnd_Global) ? 9 : 11;
        break;
    case 4:
        action = (global & kLongPressEnd_Global) ? 10 : 12;
        break;
    case 5:
        action = LongPressClearsAll() ? 18 : 19;
        break;
    case 20:
    case 21:
        switchMode(action == 21);
        return true;
    default:
        break;
    }
    int32_t start;
    int32_t count = getSelection(&start);
    bool handled = true;
    switch (action) {
    case 6:
        if (!count && start == 0 && settled) {
            setFocusState(kSelected);
            NqKeyHandlerHelper::Init(&fKeys, kKeyTable, KeyActionProc, getSinkID());
        }
        break;
    case 7:
        if (!count && settled &&
            (start == 0 || (key == 210 && !(global & kUpDownEol_Global) && getLineOf(start, 0) == 0)))
            handled = false;
        break;
    case 8:
        if (!count && settled &&
            (start == getLength() || (key == 211 && !(global & kUpDownEol_Global) &&
                                      getLineOf(start, 0) == getLineCount() - 1)))
            handled = false;
        break;
    case 9:
        moveCursorTo(0);
        break;
    case 10:
        moveCursorTo(getLength());
        break;
    case 11:
        moveCursorTo(getLineOf(start, 1));
        break;
    case 12:
        moveCursorTo(getLineOf(start, 2));
        break;
    case 13:
    case 14:
        if (fEngine->MoveCaret(action == 13 ? hsGTextEdit::kLineUp_Move : hsGTextEdit::kLineDown_Move,
                               0)) {
            int32_t s;
            int32_t c = getSelection(&s);
            if (fInputer) fInputer->selectionChanged(s, c);
            fLastToldCursor = s;
            fContent->invalidate();
            notifyChange(kSelection_Change | kScrolled_Change);
        }
        break;
    case 15:
    case 16:
        cursorStep(action == 16);
        break;
    case 17:
    case 18:
    case 19:
        if (isEmpty() || isReadOnly()) break;
        if (action == 17)
            backspace();
        else if (action == 18)
            clearAll();
        else
            deleteBackWord();
        break;
    default:
        return false;
    }
    if (handled) {
        fLastKeyAction = now;
        fKeyActed = true;
    }
    return handled;
}

bool NqTextEditView::handleKeyInEditing(NqEvent* event) {
    uint16_t type = event->getType();
    if (fModal) {
        uint16_t key = event->getFast16();
        if (type == kKey_NqEvent && predictionKey(key)) return true;
        int32_t start;
        int32_t count = getSelection(&start);
        if (fModal->fExtending && count) {
            int32_t moving = start == fModal->fAnchor ? start + count : start;
            setSelection(moving, 0);
        }
        NqKeyHandlerHelper::HandleEvent(&fKeys, event);
        if (fModal && fModal->fExtending) {
            int32_t cursor;
            getSelection(&cursor);
            int32_t a = fModal->fAnchor;
            int32_t lo = a < cursor ? a : cursor, n = a < cursor ? cursor - a : a - cursor;
            if (copyText(lo, n, nullptr) <= fModal->fCapacity)
                setSelection(lo, n);
            else
                setSelection(a, 0);
        }
        return true;
    }
    if (fInputer) {
        NqTextInputer* inputer = fInputer;
        for (int32_t round = 0; round < 8 && inputer; round++) {
            inputer->AddRef();
            int32_t before;
            getSelection(&before);
            bool used = NqEventSink::Dispatch(inputer, event) == 0;
            inputer->Release();
            if (used) {
                // A key-down the inputer took has its key-up swallowed; one it took itself
                // ends that.
                if (type == kKey_NqEvent)
                    fStateBits |= kKeyConsumed_Bit;
                else if (type == kKeyUp_NqEvent)
                    fStateBits &= uint8_t(~kKeyConsumed_Bit);
                return true;
            }
            int32_t after;
            getSelection(&after);
            if (fInputer != inputer) {
                inputer = fInputer;
                continue;
            }
            if (after == before) break;
        }
    }
    if (type == kKeyUp_NqEvent && (fStateBits & kKeyConsumed_Bit)) {
        fStateBits &= uint8_t(~kKeyConsumed_Bit);
        return true;
    }
    if (type == kKey_NqEvent && !NqKeyEvent::GetRepeatCount(event))
        fStateBits &= uint8_t(~kKeyConsumed_Bit);
    if (type == kKey_NqEvent && predictionKey(event->getFast16())) return true;
    return NqKeyHandlerHelper::HandleEvent(&fKeys, event);
}

bool NqTextEditView::onKey(NqEvent* event) {
    if (fFocusState == kEditing) {
        if (handleKeyInEditing(event)) return true;
        return NqView::onKey(event);
    }
    uint16_t key = event->getFast16();
    if (fFocusState == kSelected && event->getType() == kKey_NqEvent &&
        (key == 35 || key == 42 || (key >= 48 && key <= 57))) {
        setFocusState(kEditing);
        if (fFocusState == kEditing) return handleKeyInEditing(event);
    }
    return NqView::onKey(event);
}

bool NqTextEditView::HandleEvent(NqEvent* event) {
    switch (event->getType()) {
    case kKey_NqEvent:
    case kKeyUp_NqEvent:
        if (onKey(event)) return true;
        return event->getType() == kKey_NqEvent ? false : false;
    case kCmd_NqEvent:
        if (handleCommand(event)) return true;
        break;
    case kUnicode_NqEvent:
        if (fFocusState == kEditing && fInputer && NqEventSink::Dispatch(fInputer, event) == 0)
            return true;
        break;
    default:
        break;
    }
    return NqView::HandleEvent(event);
}

// --- commands --------------------------------------------------------------------------------

void NqTextEditView::closeModalRecord() {
    delete fModal;
    fModal = nullptr;
    int32_t start;
    if (getSelection(&start)) setSelection(start, 0);
    updateSoftKeys();
    invalidate();
}

bool NqTextEditView::clipboardCommand(uint32_t command, uint16_t arg) {
    if (fFocusState != kEditing) return false;
    if (arg == 0) {
        NQ_ASSERT(!fModal);
        if (fModal) return true;
        fModal = new ModalRecord{command, DevClipMaxLength(), 0, false};
        int32_t start;
        getSelection(&start);
        fModal->fAnchor = start;
        updateSoftKeys();
        invalidate();
    } else if (arg == 1 && fModal) {
        int32_t start;
        int32_t count = getSelection(&start);
        int32_t bytes = copyText(start, count, nullptr);
        if (bytes > fModal->fCapacity) bytes = fModal->fCapacity;
        if (bytes > 0) {
            char* buffer = new char[size_t(copyText(start, count, nullptr)) + 1];
            copyText(start, count, buffer);
            bytes = NqUTF8PrefixLength(buffer, bytes);
            DevClipSetText(buffer, bytes);
            delete[] buffer;
            if (command == kCut_Cmd && !isReadOnly()) deleteText(start, count);
        }
        closeModalRecord();
    }
    notifyChange(kCutCopy_Change);
    return true;
}

void NqTextEditView::startCopy() {
    if (fModal) return;
    NqEvent::Post(new NqCmdEvent(kCopy_Cmd, 0, getSinkID()));
}

bool NqTextEditView::handleCommand(NqEvent* event) {
    uint32_t command = NqCmdEvent::GetCommand(event);
    uint16_t arg = static_cast<NqCmdEvent*>(event)->getArgument();
    switch (command) {
    case 2:
        if (fModal) closeModalRecord();
        notifyChange(kCutCopy_Change);
        return true;
    case 7:
        setFocusState(kSelected);
        return true;
    case 8:
        setFocusState(kEditing);
        return true;
    case 15:
        if (fModal) {
            NQ_ASSERT(!fModal->fExtending);
            getSelection(&fModal->fAnchor);
            fModal->fExtending = true;
            updateSoftKeys();
        }
        return true;
    case kCut_Cmd:
    case kCopy_Cmd:
        return clipboardCommand(command, arg);
    case kPaste_Cmd: {
        if (fFocusState != kEditing) return false;
        int32_t size = DevClipGetText(nullptr, 0);
        if (size > 0 && !DevClipPending()) {
            char* buffer = new char[size_t(size) + 1];
            int32_t n = DevClipGetText(buffer, size);
            buffer[n < 0 ? 0 : n > size ? size : n] = 0;
            replaceSelection(buffer, int32_t(strlen(buffer)), false, nullptr);
            delete[] buffer;
            notifyChange(kPaste_Change);
        }
        return true;
    }
    case kSetMode_Cmd:
    case kSetModeOnly_Cmd:
        if (arg == 18) {
            if (command == kSetMode_Cmd) doPickerAction(2, 0);
            return true;
        }
        setInputMode(arg, command == kSetMode_Cmd);
        return true;
    case kCycleMode_Cmd:
        setInputModeIfAllowed(getNextCycleMode(), true);
        return true;
    case kLanguage_Cmd: {
        int32_t language;
        if (event->findInt("nq-te-change-language", &language) &&
            language != NqTextInputer::GetLanguage()) {
            NqTextInputer::SetLanguage(language);
            setInputMode(getStartingMode(), true);
        }
        return true;
    }
    default:
        return false;
    }
}

// --- settings --------------------------------------------------------------------------------

void NqTextEditView::setContentHint(int32_t hint) {
    NQ_ASSERT(unsigned(hint) < 5);
    if (unsigned(hint) >= 5) return; // the key maps and records are indexed by it
    fContentHint = uint8_t(hint);
    if (hint == 1) requestInputMode(2, false);
    if (hint == 2 || hint == 3) requestInputMode(1, false);
}

void NqTextEditView::setSettings(uint32_t bits) {
    NQ_ASSERT(bits <= kSettingsMask);
    if (bits > kSettingsMask) return;
    if (fSettings & kInheritMode_Setting) bits |= kInheritMode_Setting;
    uint32_t changed = bits ^ fSettings;
    if (!changed) return;
    fSettings = uint8_t(bits);
    if (changed & kOverwrite_Setting) {
        fContent->invalidate();
        fCursorShape = (bits & kOverwrite_Setting) ? 1 : 0;
        if (fFocusState == kEditing) updateSoftKeys();
        fContent->invalidate();
    }
    if (changed & kPassword_Setting) {
        setInputModes(fInputModes);
        fContent->invalidate();
        if (bits & kPassword_Setting) setOptions(fOptions & ~kClipboard_Option);
    }
    if (changed & kReadOnly_Setting) requestInputMode(getEffectiveMode(fInputMode), false);
}

void NqTextEditView::setOptions(uint32_t bits) {
    fOptions = bits & 7;
    if (isPassword()) fOptions &= ~kClipboard_Option;
    updateSoftKeys();
}

void NqTextEditView::setEditMode(int32_t mode) {
    NQ_ASSERT(unsigned(mode) < 2);
    if (unsigned(mode) >= 2) return;
    if (mode == 1 && (GetGlobalSettings() & kNoAutoEdit_Global)) return;
    fEditMode = uint8_t(mode);
}

void NqTextEditView::setKeyLeftMode(int32_t mode) {
    if (unsigned(mode) < 3) fKeyLeftMode = uint8_t(mode);
}

void NqTextEditView::setFormat(int32_t format, const char* formatString, uint32_t flags) {
    NQ_ASSERT(unsigned(format) < 4 && flags < 16);
    if (unsigned(format) >= 4 || flags >= 16) return;
    const char* s = format == 3 && formatString ? formatString : "";
    if (format == fFormat && flags == fFormatFlags && !strcmp(s, fFormatString.text())) return;
    if (fFormatter) {
        fFormatter->Detach(this);
        NqEventSink::RemoveListener(this, fFormatter);
        fFormatter->Release();
        fFormatter = nullptr;
    }
    fFormat = uint8_t(format);
    fFormatFlags = flags;
    fFormatString = NqString(s);
    if (format) {
        fFormatter = NqTextEditFormatter::Create(format, s, fMaxChars);
        if (format == NqTextEditFormatter::kMask_Format)
            static_cast<NqTextEditMaskFormatter*>(fFormatter)->SetOptions(flags);
        NqString text;
        getText(0, -1, &text);
        if (!fFormatter->Validate(text.text(), text.length(), true)) setText("", 0);
        NqEventSink::AddListener(this, fFormatter);
        NqEvent e(kTextEdit_NqEvent, fFormatter->getSinkID());
        e.setFast32(getSinkID());
        e.setFast16(0xFF);
        NqEventSink::Dispatch(fFormatter, &e);
        fFormatter->Attach(this);
    }
    notifyChange(kFormat_Change);
}

int32_t NqTextEditView::getFormat(NqString* out) const {
    if (out && fFormat == 3) *out = fFormatString;
    return fFormat;
}

bool NqTextEditView::validate(bool final) {
    if (!fFormatter) return true;
    NqString text;
    getText(0, -1, &text);
    return fFormatter->Validate(text.text(), text.length(), !final);
}

bool NqTextEditView::validateText(const char* utf8, int32_t bytes, bool final) {
    NQ_ASSERT(utf8 || bytes == 0);
    if (!fFormatter) return true;
    if (!utf8) utf8 = "", bytes = 0;
    return fFormatter->Validate(utf8, bytes < 0 ? int32_t(strlen(utf8)) : bytes, !final);
}

bool NqTextEditView::getFormatMaxLength(int32_t* count) const {
    return fFormatter && fFormatter->MaxChars(count);
}

void NqTextEditView::setAutofill(const char* fieldName, const char* storeName) {
    if (!fieldName || !strncmp(fieldName, "password", 8)) {
        if (fAutofill) fAutofill->Release();
        fAutofill = nullptr;
        setPredictor(nullptr);
        return;
    }
    if (fAutofill) fAutofill->Release();
    fAutofill = new NqEntryHistory(fieldName, storeName ? storeName : "te_gen",
                                   NqEntryHistory::kDefaultMaximum);
    auto* predictor = new NqAutofillTextPredictor(fAutofill);
    setPredictor(predictor);
    predictor->Release();
}

void NqTextEditView::setPredictor(NqAutofillTextPredictor* predictor) {
    closePredictions();
    if (predictor) predictor->AddRef();
    if (fPredictor) fPredictor->Release();
    fPredictor = predictor;
    if (fPredictor) openPredictions();
}

void NqTextEditView::ClearAutofill(const char* storeName) {
    NqEntryHistory::DeleteContext(storeName);
}

void NqTextEditView::ClearAllAutofill() {
    NqEntryHistory::DeleteAll();
}

bool NqTextEditView::ParseContentHint(const NqRODom*, const NqRODomNode* node, const char* name,
                                      int32_t* hint) {
    int32_t v = NqRODom::findAttrList(node, name, "any;phone;email;url;filename", ';');
    if (v < 0) return false;
    *hint = v;
    return true;
}
