// The Chinese inputer (pinyin and strokes) over the T9 layer's Chinese calls, with its panel.
#include <cstring>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_text_inputers.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/widgets/NqChineseEditView.h"
#include "browser/framework/widgets/NqGridPicker.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "kits/t9/t9_chinese.h"
#include "ruda/klvn/devlayer/dev_attributes.h"

namespace {

enum : uint32_t { kNextPage = 17, kPrevPage = 18, kClearOne = 20, kFlush = 127 };
enum : uint16_t { kUp = 210, kDown = 211, kLeft = 232, kRight = 233 };

const NqKeyRange kChineseKeys[] = {
    {224, 224, 9, 10, 11}, {'1', '9', 2, 3, 4}, {kUp, kDown, 5, 0, 1}, {kLeft, kRight, 5, 0, 1},
    {'0', '0', 6, 0, 1},   {'#', '#', 0, 7, 8},  {32, 32, 0, 0, 1},    {'*', '*', 0, 12, 13},
    {236, 236, 0, 0, 1},   {0, 0, 0, 0, 0},
};

// The glyphs that stand for the strokes 1-6 in the spelling line, and the omission mark.
constexpr uint16_t kStrokeGlyphs[6] = {0x4E00, 0x4E28, 0x4E3F, 0x4E36, 0x4E5B, 0xFF1F};
constexpr uint16_t kOmission = 0x2026;
constexpr int32_t kMaxUnits = 128;

int32_t utf8_of(const uint16_t* units, int32_t count, char* out) {
    int32_t n = NqUCS2ToUTF8(units, count, out);
    out[n < 0 ? 0 : n] = 0;
    return n;
}

class ChineseRegistration : public NqInitObject {
  public:
    ChineseRegistration() : NqInitObject(kFirstNonCoreService) {}
    void Init() override {
        NqTextInputer::RegisterFactory(NqTextInputer_T9Chinese::Factory);
        NqTextEditView::SetModeFilter(NqTextInputer_T9Chinese::ModeFilter);
    }
    void Terminate() override {
        NqTextInputer::UnregisterFactory(NqTextInputer_T9Chinese::Factory);
        NqTextEditView::SetModeFilter(nullptr);
    }
};
ChineseRegistration g_registration;

} // namespace

NqTextInputer* NqTextInputer_T9Chinese::Factory(NqTextEditView* view, int32_t mode, int32_t,
                                                int32_t language) {
    if (mode != kPinyin_Mode && mode != kStrokes_Mode) return nullptr;
    if (!IsChineseLanguage(language)) language = DevLocaleChineseVariant();
    if (!IsChineseLanguage(language)) return nullptr;
    // The engine is taken before anything is allocated: a refusal throws with nothing to undo.
    AcquireT9(language);
    return new NqTextInputer_T9Chinese(view, language, mode);
}

uint32_t NqTextInputer_T9Chinese::ModeFilter(uint32_t bits, int32_t language) {
    if (IsChineseLanguage(language) || IsChineseLanguage(DevLocaleChineseVariant()))
        return bits & ~(1u << kBopomofo_Mode);
    return bits & ~(1u << kPinyin_Mode | 1u << kBopomofo_Mode | 1u << kStrokes_Mode);
}

NqTextInputer_T9Chinese::NqTextInputer_T9Chinese(NqTextEditView* view, int32_t language,
                                                 int32_t mode)
    : NqTextInputer(view, mode, language) {
    NqKeyHandlerHelper::Init(&fKeys, kChineseKeys, RunKeyAction, getSinkID());
    T9SetChineseMode(strokes() ? 0 : 1);
    if (strokes()) T9StrokeSetup();
    T9ChineseResetPage();
    fChineseEditor = new NqChineseEditView;
    fChineseEditor->attachTo(view);
    int32_t start = 0;
    if (view) view->getSelection(&start);
    setContextBefore(start);
    refresh();
    if (view) NqEventSink::AddListener(view, this);
    fListening = view;
}

NqTextInputer_T9Chinese::~NqTextInputer_T9Chinese() {
    if (fListening) NqEventSink::RemoveListener(fListening, this);
    NqTextInputer::ReleaseT9();
    fChineseEditor->detach();
    fChineseEditor->Release();
}

bool NqTextInputer_T9Chinese::allowsPredictions() {
    return false;
}

bool NqTextInputer_T9Chinese::hasPendingInput() {
    if (strokes()) {
        uint16_t c;
        uint32_t at;
        return T9ChineseKeyCount() > 0 || T9ChinesePartial(&c, &at);
    }
    return T9ChineseKeyCount() > 0 && T9ChineseSpellingIndex() > 0;
}

void NqTextInputer_T9Chinese::willDetach(NqTextEditView*, int32_t) {
    fChineseEditor->detach();
    if (fListening) NqEventSink::RemoveListener(fListening, this);
    fListening = nullptr;
}

void NqTextInputer_T9Chinese::selectionChanged(int32_t index, int32_t) {
    if (fOwnInsert) {
        fOwnInsert = 0;
        if (hasPendingInput()) return;
    }
    setContextBefore(index);
    refresh();
}

void NqTextInputer_T9Chinese::setContextBefore(int32_t index) {
    uint32_t c = 0;
    if (index <= 0 || !getCharAt(index - 1, &c) || c > 0xFFFF) c = 0;
    T9ChineseSetContext(uint16_t(c));
}

bool NqTextInputer_T9Chinese::RunKeyAction(uint16_t key, uint16_t action, int32_t,
                                           uint32_t context) {
    NqEventSink* sink = NqEventSink::Lookup(context);
    return sink ? static_cast<NqTextInputer_T9Chinese*>(sink)->run(key, action) : false;
}

void NqTextInputer_T9Chinese::send(uint32_t symbol) {
    T9ChineseSendSymbol(symbol);
    refresh();
}

bool NqTextInputer_T9Chinese::run(uint16_t key, uint16_t action) {
    NqTextEditView* view = getTarget();
    switch (action) {
    case 0:
    case 1:
        return true;
    case 2: {
        int32_t start = 0;
        getSelection(&start);
        int32_t max = view ? view->getMaxCharacters() : -1;
        return !(max >= 0 && start >= max);
    }
    case 3:
        // Strokes are the keys 1-6; the others do nothing.
        if (!strokes() || key <= '6') send(key - '0');
        return true;
    case 4: {
        uint16_t slots[kT9ChineseSlots];
        T9ChineseCandidates(slots);
        uint16_t c = slots[key - '1'];
        if (c == kT9ChineseEmptySlot) return true;
        if (T9ChineseSetContext(c) == 0 && (!strokes() || !T9ChineseInRange(c))) {
            char utf8[8];
            utf8_of(&c, 1, utf8);
            ownInsert(utf8, false);
        }
        refresh();
        return true;
    }
    case 5:
        if (key == kDown || key == kUp) {
            send(key == kDown ? kNextPage : kPrevPage);
            return true;
        }
        if (strokes()) return T9ChineseKeyCount() > 0;
        {
            uint32_t count = T9ChineseSpellingCount();
            if (count == 0) return false;
            if (count == 1) return true;
            uint32_t at = T9ChineseSpellingIndex();
            if (key == kLeft)
                at = at <= 1 ? count : at - 1;
            else
                at = at >= count ? 1 : at + 1;
            T9ChineseSetSpelling(at);
            refresh();
            return true;
        }
    case 6:
        ownInsert(" ", true);
        return true;
    case 7:
    case 8:
        // The view may make another inputer and release this one: nothing may follow.
        if (view) view->switchMode(action == 8);
        return true;
    case 9:
        return T9ChineseKeyCount() > 0;
    case 10:
        send(kClearOne);
        return true;
    case 11:
        T9ChineseClearKeys();
        refresh();
        return true;
    case 12: {
        const uint8_t* symbols = DevGetSymbolPickerText();
        auto* event = new NqCmdEvent(kGridPickerCommand, 0, getSinkID());
        event->addString(kGridPickerParam, symbols ? reinterpret_cast<const char*>(symbols) : "");
        NqEvent::Post(event);
        return true;
    }
    case 13:
        ownInsert("\n", true);
        return true;
    default:
        return true;
    }
}

void NqTextInputer_T9Chinese::ownInsert(const char* utf8, bool own) {
    if (!utf8 || !*utf8) return;
    if (own) fOwnInsert = 1;
    int32_t start = 0;
    getSelection(&start);
    setSelection(start, 0, start);
    int32_t bytes = NqCountUTF8Bytes(utf8);
    int32_t placed = 0;
    insertChars(utf8, bytes, &placed, false);
    setSelection(start + placed, 0, start + placed);
}

bool NqTextInputer_T9Chinese::HandleEvent(NqEvent* event) {
    uint16_t type = event->getType();
    if (type == kKey_NqEvent || type == kKeyUp_NqEvent)
        return NqKeyHandlerHelper::HandleEvent(&fKeys, event);
    if (type == kCmd_NqEvent) {
        uint32_t command = NqCmdEvent::GetCommand(event);
        uint16_t argument = static_cast<NqCmdEvent*>(event)->getArgument();
        if (command == kInsertTextCommand && argument == kInsertTextArgument) {
            const char* text = event->findString(kInsertTextParam);
            if (text) ownInsert(text, true);
            return true;
        }
        if (command == kGridPickerCommand) {
            const char* text = event->findString(kGridPickerParam);
            // Without its text the command opens nothing and is left to others.
            if (!text) {
                NqAssertFailed("ivgp without invoke-gridpicker-text", __FILE__, __LINE__);
                return false;
            }
            auto* reply = new NqCmdEvent(kInsertTextCommand, kInsertTextArgument, getSinkID());
            NqGridPicker::Open(text, reply, kInsertTextParam);
            return true;
        }
    }
    if (NqTextEditView::AsChangeEvent(event) &&
        (NqTextEditView::GetChangeFlags(event) & NqTextEditView::kCutCopy_Change)) {
        send(kFlush);
        return true;
    }
    return NqEventSink::HandleEvent(event);
}

void NqTextInputer_T9Chinese::refresh() {
    uint16_t slots[kT9ChineseSlots];
    T9ChineseCandidates(slots);
    uint32_t count = T9ChineseCandidateCount();
    for (int32_t i = 0; i < NqChineseEditView::kSlots; i++) {
        char utf8[8] = " ";
        if (uint32_t(i) < count) utf8_of(&slots[i], 1, utf8);
        fChineseEditor->setCandidate(i, utf8);
    }
    fChineseEditor->setPageArrows(T9ChineseHasPrevPage(), T9ChineseHasNextPage());
    if (strokes())
        refreshStrokes();
    else
        refreshSpelling();
}

void NqTextInputer_T9Chinese::refreshSpelling() {
    if (T9ChineseKeyCount() == 0) {
        fChineseEditor->setSpelling("", 0, 0);
        return;
    }
    uint16_t units[kMaxUnits];
    int32_t n = int32_t(T9ChineseSpellings(units, kMaxUnits));
    if (n < 0 || n > kMaxUnits) n = n < 0 ? 0 : kMaxUnits;
    // The chosen spelling's place among the blank-separated spellings.
    int32_t chosen = int32_t(T9ChineseSpellingIndex()), at = 0, start = 0, length = 0;
    for (int32_t word = 1; at <= n; word++) {
        int32_t end = at;
        while (end < n && units[end] != ' ')
            end++;
        if (word == chosen) {
            start = at;
            length = end - at;
            break;
        }
        at = end + 1;
    }
    char utf8[kMaxUnits * 3 + 1];
    utf8_of(units, n, utf8);
    fChineseEditor->setSpelling(utf8, start, length);
}

void NqTextInputer_T9Chinese::refreshStrokes() {
    uint8_t entered[64];
    int32_t n = int32_t(T9ChineseStrokes(entered, sizeof entered));
    if (n < 0 || n > int32_t(sizeof entered)) n = n < 0 ? 0 : int32_t(sizeof entered);
    uint16_t partial = 0;
    uint32_t position = 0;
    bool hasPartial = T9ChinesePartial(&partial, &position);
    int32_t from = hasPartial && int32_t(position) < n ? int32_t(position) : hasPartial ? n : 0;
    int32_t counted = n - from;
    uint16_t line[12];
    int32_t length = 0;
    if (counted > (hasPartial ? 8 : 9)) {
        line[length++] = kOmission;
        from = n - 8;
    } else if (hasPartial) {
        line[length++] = partial;
    }
    for (int32_t i = from; i < n; i++) {
        uint8_t s = entered[i];
        line[length++] = s >= 1 && s <= 6 ? kStrokeGlyphs[s - 1] : kStrokeGlyphs[5];
    }
    char utf8[sizeof line / 2 * 3 + 1];
    utf8_of(line, length, utf8);
    fChineseEditor->setSpelling(utf8, 0, 0);
}
