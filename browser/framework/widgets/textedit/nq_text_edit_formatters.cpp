// The formatters' base (every hook declines), their factory by format kind, and word and
// sentence capitalisation.
#include <cstring>

#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/widgets/textedit/NqTextEditFormatters.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

NqTextEditFormatter* NqTextEditFormatter::Create(int32_t kind, const char* format, int32_t limit) {
    switch (kind) {
    case kWordCaps_Format:
    case kSentenceCaps_Format:
        return new NqTextEditCapsFormatter(kind);
    case kMask_Format:
        return new NqTextEditMaskFormatter(format ? format : "", limit);
    default:
        return nullptr;
    }
}

bool NqTextEditFormatter::Validate(const char*, int32_t, bool) {
    return true;
}
bool NqTextEditFormatter::HasFixedChars() {
    return false;
}
bool NqTextEditFormatter::HasNumeric() {
    return false;
}
void NqTextEditFormatter::Attach(NqTextEditView*) {}
void NqTextEditFormatter::Detach(NqTextEditView*) {}
bool NqTextEditFormatter::ModesAt(NqTextEditView*, int32_t, uint32_t*, bool*, bool*) {
    return false;
}
bool NqTextEditFormatter::DeleteAt(NqTextEditView*, int32_t) {
    return false;
}
bool NqTextEditFormatter::InsertAt(NqTextEditView*, int32_t, const char*, int32_t, bool*) {
    return false;
}
bool NqTextEditFormatter::ReplaceAt(NqTextEditView*, int32_t, const char*, int32_t, bool*) {
    return false;
}
bool NqTextEditFormatter::MoveTo(NqTextEditView*, int32_t, int32_t, bool*) {
    return false;
}
bool NqTextEditFormatter::Backspace(NqTextEditView*) {
    return false;
}
bool NqTextEditFormatter::MaxChars(int32_t*) {
    return false;
}

// --- capitalisation ----------------------------------------------------------------------------

namespace {

// The characters of text before the caret, last first, by a callback until it answers false.
template <typename F> void walk_back(const char* text, int32_t bytes, int32_t caret, F f) {
    const char* end = text;
    const char* stop = text + bytes;
    for (int32_t i = 0; i < caret && end < stop; i++) {
        NqUnichar c;
        if (!NqUTF8Next(&end, stop, &c)) break;
    }
    const char* at = end;
    while (at > text) {
        NqUnichar c;
        if (!NqUTF8Prev(&at, text, &c)) break;
        if (!f(c)) return;
    }
    f(NqUnichar(-1)); // the start of the text
}

} // namespace

bool NqTextEditCapsFormatter::StartsWord(const char* text, int32_t bytes, int32_t caret) {
    if (caret <= 0) return true;
    bool result = false;
    walk_back(text, bytes, caret, [&](NqUnichar c) {
        result = c == NqUnichar(-1) || NqUnicharIsSpace(c);
        return false;
    });
    return result;
}

bool NqTextEditCapsFormatter::StartsSentence(const char* text, int32_t bytes, int32_t caret) {
    bool result = false, spaces = false;
    walk_back(text, bytes, caret, [&](NqUnichar c) {
        if (c == NqUnichar(-1)) {
            result = true;
            return false;
        }
        if (NqUnicharIsSpace(c)) {
            spaces = true;
            return true;
        }
        result = spaces && (c == '.' || c == '!' || c == '?');
        return false;
    });
    return result;
}

bool NqTextEditCapsFormatter::HandleEvent(NqEvent* event) {
    if (NqTextEditView::AsChangeEvent(event) &&
        (NqTextEditView::GetChangeFlags(event) & NqTextEditView::kSelection_Change)) {
        NqTextEditView* view = NqTextEditView::GetChangeView(event);
        int32_t caret;
        if (view && view->getInputCase() != NqTextInputer::kUpper_Case &&
            view->getSelection(&caret) == 0) {
            NqString text;
            view->getText(0, -1, &text);
            bool capital = fFormatEnum == kWordCaps_Format
                               ? StartsWord(text.text(), text.length(), caret)
                               : StartsSentence(text.text(), text.length(), caret);
            view->setInputCase(capital ? NqTextInputer::kInitialCap_Case
                                       : NqTextInputer::kLower_Case);
        }
    }
    return NqEventSink::HandleEvent(event);
}
