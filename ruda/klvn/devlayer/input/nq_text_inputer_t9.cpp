// The predictive text inputer on the device layer's T9 core.
#include "ruda/klvn/devlayer/input/nq_text_inputer_t9.h"

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/widgets/NqGridPicker.h"
#include "ruda/klvn/devlayer/dev_attributes.h"
#include "ruda/klvn/devlayer/dev_input.h"
#include "ruda/klvn/devlayer/input/dev_t9_core.h"
#include "ruda/port/input/input.h"

namespace {

enum Range : int32_t { kClear, kZero, kDigits, kStar, kHash, kDown, kRanges };

// Shared by every inputer; the constructor sets the cells that differ from the stored table.
NqKeyRange gRanges[kRanges + 1] = {
    {NqTextInputer_T9::kClearKey, NqTextInputer_T9::kClearKey, 9, 3, 10},
    {'0', '0', 2, 3, 4},
    {'1', '9', 2, 3, 4},
    {'*', '*', 0, 1, 1},
    {'#', '#', 0, 1, 1},
    {NqTextInputer_T9::kDownKey, NqTextInputer_T9::kDownKey, 0, 1, 1},
    {0, 0, 0, 0, 0},
};

struct KeyCodes {
    uint16_t key;
    uint16_t shortCode;
    uint16_t longCode;
};
constexpr KeyCodes kKeyCodes[14] = {
    {224, 8, 0xE1A4},   {'0', '0', 0xE020},    {'1', '1', 0xE021}, {'2', '2', 0xE022},
    {'3', '3', 0xE023}, {'4', '4', 0xE024},    {'5', '5', 0xE025}, {'6', '6', 0xE026},
    {'7', '7', 0xE027}, {'8', '8', 0xE028},    {'9', '9', 0xE029}, {'*', '*', 0xE04B},
    {'#', '#', 0xE04C}, {211, 0xE0B3, 0xE0B3},
};

NqKeyRange* range_of(uint16_t key) {
    for (NqKeyRange* r = gRanges; r->fFirstKey; r++)
        if (key >= r->fFirstKey && key <= r->fLastKey) return r;
    return nullptr;
}

} // namespace

NqTextInputer_T9::NqTextInputer_T9(NqTextEditView* field, int32_t language)
    : NqTextInputer(field, kKind, language), fLastT9Symbol(kDevT9KeyFlush) {
    SetKeyAction(12, 0, 12); // '*' short: the symbol grid
    SetKeyAction(1, 0, 8);   // '0' short: a space
    SetKeyAction(2, 11, 5);  // down: the next candidate while composing
    SetKeyAction(0, 0, 7);   // '#' long: the field's second mode switch
    SetKeyAction(7, 0, 6);   // '#' short: the field's first mode switch
    NqKeyHandlerHelper::Init(&fKeyHelper, gRanges, RunKeyAction, getSinkID());
    // The field's text is the context of the first word; a password never goes to T9.
    int32_t n = field && !field->isPassword() ? field->getLength() : 0;
    if (n > 0 && n <= 1024) {
        uint16_t small[16];
        uint16_t* chars = n <= 16 ? small : new uint16_t[n];
        if (chars) {
            field->getChars(0, n, chars);
            DevT9CoreSetContext(chars, n);
            if (chars != small) delete[] chars;
        }
    }
    if (field) NqEventSink::AddListener(field, this);
    fListening = field;
}

NqTextInputer_T9::~NqTextInputer_T9() {
    if (fListening) NqEventSink::RemoveListener(fListening, this);
    NqTextInputer::ReleaseT9();
}

void NqTextInputer_T9::ReadHandsetOptions(NqRODom*, const NqRODomNode* element) {
    int32_t choice = NqRODom::findAttrList(element, "longpress-clear", "word,all", ',');
    if (choice < 0)
        NqAssertFailed("handset element 't9input' requires attribute longpress-clear (word,all)",
                       __FILE__, __LINE__);
    DevT9SetLongPressClearsWord(choice == 0);
}

void NqTextInputer_T9::SetKeyAction(uint32_t keyIndex, uint16_t firstAction, uint16_t action) {
    if (keyIndex > 17) return;
    uint32_t code = keycode_by_index(keyIndex);
    const KeyCodes* hit = nullptr;
    bool isLong = false;
    for (const KeyCodes& k : kKeyCodes) {
        if (k.shortCode == code) {
            hit = &k;
            break;
        }
    }
    if (!hit) {
        for (const KeyCodes& k : kKeyCodes) {
            if (k.longCode == code) {
                hit = &k;
                isLong = true;
                break;
            }
        }
    }
    NqKeyRange* r = hit ? range_of(hit->key) : nullptr;
    if (!r) return;
    if (action) (isLong ? r->fLongAction : r->fShortAction) = action;
    if (firstAction) r->fFirstAction = firstAction;
}

const NqKeyRange* NqTextInputer_T9::KeyRanges() {
    return gRanges;
}

bool NqTextInputer_T9::RunKeyAction(uint16_t key, uint16_t action, int32_t, uint32_t context) {
    NqEventSink* sink = NqEventSink::Lookup(context);
    return sink ? static_cast<NqTextInputer_T9*>(sink)->run(key, action) : false;
}

void NqTextInputer_T9::flush() {
    DevT9CoreKey(kDevT9KeyFlush);
    fLastT9Symbol = kDevT9KeyFlush;
    fComposedLength = 0;
}

int32_t NqTextInputer_T9::replaceUnits(const uint16_t* text, int32_t count, bool select) {
    if (!fTarget) return 0;
    char small[64] = {};
    int32_t bytes = count > 0 ? NqUCS2ToUTF8(text, count, nullptr) : 0;
    char* utf8 = bytes < int32_t(sizeof small) ? small : new char[size_t(bytes) + 1];
    if (count > 0) NqUCS2ToUTF8(text, count, utf8);
    int32_t inserted = 0;
    fTarget->replaceSelection(utf8, bytes, select, &inserted);
    if (utf8 != small) delete[] utf8;
    return inserted;
}

// The text at the end of the selection, the cursor after it.
void NqTextInputer_T9::insertAtEnd(const uint16_t* text, int32_t count) {
    int32_t start;
    int32_t length = getSelection(&start);
    setSelection(start + length, 0, start + length);
    int32_t inserted = replaceUnits(text, count, false);
    setSelection(start + length + inserted, 0, start + length + inserted);
}

void NqTextInputer_T9::postCommand(uint32_t command, uint16_t argument, const char* param,
                                   const char* text) {
    auto* event = new NqCmdEvent(command, argument, getSinkID());
    if (!event) return;
    if (text) event->addString(param, text);
    NqEvent::Post(event);
}

bool NqTextInputer_T9::run(uint16_t key, uint16_t action) {
    uint16_t word[kDevT9MaxWordSize];
    switch (action) {
    case 0:
    case 1:
        return true;
    case 2: {
        // A digit's first press: refused in a full field, and a letter key past the longest
        // key sequence ('0' ends the word).
        NqTextEditView* f = getTarget();
        if (f && f->getMaxCharacters() >= 0 && f->getLength() >= f->getMaxCharacters()) return false;
        return key == '0' || DevT9CoreKeyCount() < kDevT9MaxWordSize;
    }
    case 3: {
        uint32_t symbol;
        if (key == kClearKey) {
            NQ_ASSERT_MSG(fLastT9Symbol != kDevT9KeyFlush, "inputer->fLastT9Symbol != T9KEYFLUSH");
            symbol = kDevT9KeyClear;
        } else {
            symbol = uint32_t(key - '0');
        }
        fLastT9Symbol = symbol;
        uint32_t status = DevT9CoreKey(symbol);
        if (status == 0) {
            int32_t length = DevT9CoreCurrentWord(word, kDevT9MaxWordSize);
            NQ_ASSERT_MSG(length <= kDevT9MaxWordSize, "length <= T9MAXWORDSIZE");
            ReplaceComposed(word, length < kDevT9MaxWordSize ? length : kDevT9MaxWordSize);
            return true;
        }
        if (status == 2) return true;
        if (status == 1)
            NQ_ASSERT_MSG(false, "T9 database is bad");
        else if (status == 16)
            NQ_ASSERT_MSG(false, "bad symb sent to T9, internal error");
        else if (status != 4 && status != kDevT9ErrEmpty)
            NQ_ASSERT_MSG(false, "unknown T9 error");
        fLastT9Symbol = kDevT9KeyFlush;
        return false;
    }
    case 4: {
        if (key >= '0' && key <= '9') {
            const char digit[2] = {char(key), 0};
            postCommand(kInsertTextCommand, kInsertTextArgument, kInsertTextParam, digit);
        }
        return true;
    }
    case 5: {
        // The next candidate becomes the current word; without one the current word stays.
        DevT9CoreNextCandidate();
        int32_t length = DevT9CoreCurrentWord(word, kDevT9MaxWordSize);
        NQ_ASSERT_MSG(length <= kDevT9MaxWordSize, "length <= T9MAXWORDSIZE");
        ReplaceComposed(word, length < kDevT9MaxWordSize ? length : kDevT9MaxWordSize);
        return true;
    }
    case 6:
        if (getTarget()) getTarget()->switchMode(false);
        return true;
    case 7:
        if (getTarget()) getTarget()->switchMode(true);
        return true;
    case 8: {
        flush();
        static const uint16_t kSpace[1] = {' '};
        insertAtEnd(kSpace, 1);
        return true;
    }
    case 9:
        return fLastT9Symbol != kDevT9KeyFlush && DevT9CoreCurrentWord(word, 0) > 0;
    case 10:
        if (DevT9LongPressClearsWord()) {
            ClearComposedWord();
        } else {
            flush();
            clearAll();
        }
        return true;
    case 11:
        return fComposedLength > 0;
    case 12: {
        const char* symbols = reinterpret_cast<const char*>(DevGetSymbolPickerText());
        postCommand(kGridPickerCommand, 0, kGridPickerParam, symbols ? symbols : "");
        return true;
    }
    default:
        return true;
    }
}

void NqTextInputer_T9::ReplaceComposed(const uint16_t* text, int32_t length) {
    int32_t start;
    getSelection(&start);
    if (fComposedLength == 0) fComposedStart = start;
    setSelection(fComposedStart, fComposedLength, fComposedStart + fComposedLength);
    int32_t inserted = replaceUnits(text, length, true);
    fComposedLength = inserted;
    setSelection(fComposedStart, inserted, fComposedStart + inserted);
}

bool NqTextInputer_T9::ClearComposedWord() {
    uint16_t word[kDevT9MaxWordSize];
    int32_t n = DevT9CoreCurrentWord(word, 0);
    if (fLastT9Symbol == kDevT9KeyFlush || n <= 0) return false;
    uint32_t status = 0;
    for (int32_t i = 0; i < n; i++) {
        if (i > 0) NQ_ASSERT(status != kDevT9ErrEmpty);
        status = DevT9CoreKey(kDevT9KeyClear);
    }
    int32_t rest = DevT9CoreCurrentWord(word, kDevT9MaxWordSize);
    ReplaceComposed(word, rest < kDevT9MaxWordSize ? rest : kDevT9MaxWordSize);
    return true;
}

bool NqTextInputer_T9::HandleEvent(NqEvent* event) {
    uint16_t type = event->getType();
    if (type == kKey_NqEvent || type == kKeyUp_NqEvent)
        return NqKeyHandlerHelper::HandleEvent(&fKeyHelper, event);
    if (type == kCmd_NqEvent) {
        uint32_t command = NqCmdEvent::GetCommand(event);
        uint16_t argument = static_cast<NqCmdEvent*>(event)->getArgument();
        if (command == kInsertTextCommand && argument == kInsertTextArgument) {
            const char* text = event->findString(kInsertTextParam);
            if (!text) return true;
            flush();
            // The text is UTF-8 (the symbol picker's bytes): characters beyond the 16-bit
            // range are left out, and decoding stops at a malformed byte.
            uint16_t chars[64];
            int32_t n = 0;
            const char* at = text;
            const char* end = text + nq_strlen(text);
            NqUnichar c;
            while (n < 64 && at < end && NqUTF8Next(&at, end, &c))
                if (c <= 0xFFFF) chars[n++] = uint16_t(c);
            insertAtEnd(chars, n);
            return true;
        }
        if (command == kGridPickerCommand) {
            const char* text = event->findString(kGridPickerParam);
            NQ_ASSERT(text);
            auto* reply = new NqCmdEvent(kInsertTextCommand, kInsertTextArgument, getSinkID());
            NqGridPicker::Open(text ? text : "", reply, kInsertTextParam);
            return true;
        }
    }
    if (NqTextEditView::AsChangeEvent(event) &&
        (NqTextEditView::GetChangeFlags(event) & NqTextEditView::kCutCopy_Change)) {
        flush();
        return true;
    }
    return NqEventSink::HandleEvent(event);
}

void NqTextInputer_T9::willDetach(NqTextEditView* view, int32_t) {
    if (!view) return;
    int32_t start;
    int32_t length = view->getSelection(&start);
    if (length) view->inputerSetSelection(start + length, 0, start + length);
}

void NqTextInputer_T9::adjustCursorStep(int32_t position, int32_t count, int32_t* target,
                                        int32_t* newCount, bool forward) {
    flush();
    int32_t s, e;
    NqTextEditView* f = getTarget();
    if (count > 0 || !f || !f->getWordBounds(position, &s, &e)) return;
    if ((position == s && !forward) || (position == e && forward)) return;
    int32_t n = e - s;
    if (n <= 0 || n > kDevT9MaxWordSize) return;
    *target = s;
    *newCount = n;
    uint16_t chars[kDevT9MaxWordSize];
    f->getChars(s, n, chars);
    DevT9CoreSetWord(chars, n);
    fComposedStart = s;
    fComposedLength = n;
}
