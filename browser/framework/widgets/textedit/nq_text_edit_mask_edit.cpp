// The format mask on its view: attaching and detaching (the view's modes and case saved and put
// back), deleting and inserting characters with fixed positions kept, caret moves over literal
// positions (a literal at the text's end filled in), and the back key.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/widgets/textedit/NqTextEditFormatters.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

void NqTextEditMaskFormatter::ApplyModes(NqTextEditView* view, int32_t position, bool setCase) {
    // Setting the modes may attach another inputer, which tells the view its selection again:
    // that notice finds the modes set.
    if (fApplying) return;
    fApplying = true;
    uint32_t modes;
    bool upper;
    ModesAt(view, position, &modes, &upper, nullptr);
    if (modes & (kUpper_ModeBit | kLower_ModeBit | kWord_ModeBit))
        modes |= NqTextEditView::GetDefaultInputModes() & kScript_ModeBits;
    if (view->getInputModes() != modes) view->setInputModes(modes);
    if (setCase)
        view->setInputCase(upper ? NqTextInputer::kUpper_Case : NqTextInputer::kLower_Case);
    fApplying = false;
}

void NqTextEditMaskFormatter::Attach(NqTextEditView* view) {
    if (!view) return;
    fSavedModes = view->getInputModes();
    fSavedCase = view->getInputCase();
    fLastPosition = 0;
    int32_t caret;
    int32_t selection = view->getSelection(&caret);
    bool handled;
    MoveTo(view, caret, selection, &handled);
    view->getSelection(&caret);
    ApplyModes(view, caret, caret == 0);
}

void NqTextEditMaskFormatter::Detach(NqTextEditView* view) {
    if (!view || fSavedCase < 0) return;
    view->setInputModes(fSavedModes);
    view->setInputCase(fSavedCase);
    fSavedCase = -1;
}

bool NqTextEditMaskFormatter::DeleteAt(NqTextEditView* view, int32_t index) {
    if (index < 0 || index >= view->getLength()) return true;
    view->deleteText(index, 1);
    if (HasFixedChars() && index < view->getLength() - 1 && !InStarTail(index)) {
        int32_t n = 0;
        view->insertText(index, " ", 1, &n);
    }
    return true;
}

bool NqTextEditMaskFormatter::Insert(NqTextEditView* view, int32_t index, const char* utf8,
                                     int32_t bytes, bool replace, bool* accepted) {
    char converted[4];
    int32_t n = 0;
    bool ok = index >= 0 && Accepts(index, utf8, bytes, converted, &n, false);
    if (accepted) *accepted = ok;
    if (!ok) return true;
    int32_t length = view->getLength();
    if (index > length) index = length;
    // An insertion that would push the text past the mask's last position is refused.
    bool replacing = replace && index < length;
    if (!replacing && !(fFlags & kStarRepeat_FormatterFlag) && length >= fFormatString.length()) {
        if (accepted) *accepted = false;
        return true;
    }
    if (replacing) view->deleteText(index, 1);
    int32_t inserted = 0;
    view->insertText(index, converted, n, &inserted);
    if (accepted) *accepted = inserted > 0;
    return true;
}

bool NqTextEditMaskFormatter::InsertAt(NqTextEditView* view, int32_t index, const char* utf8,
                                       int32_t bytes, bool* accepted) {
    return Insert(view, index, utf8, bytes, HasFixedChars() && !InStarTail(index), accepted);
}

bool NqTextEditMaskFormatter::ReplaceAt(NqTextEditView* view, int32_t index, const char* utf8,
                                        int32_t bytes, bool* accepted) {
    return Insert(view, index, utf8, bytes, true, accepted);
}

bool NqTextEditMaskFormatter::MoveTo(NqTextEditView* view, int32_t index, int32_t selection,
                                     bool* handled) {
    int32_t length = view->getLength();
    if (index < 0) index = 0;
    if (index > length) {
        index = length;
        fLastPosition = -1;
    }
    if (fLastPosition >= 0 && index < fLastPosition) {
        int32_t at = index;
        while (at >= 0 && IsLiteral(at))
            at--;
        if (at < 0) {
            at = 0;
            while (IsLiteral(at) && at < fLastPosition && at < length)
                at++;
        }
        index = at;
    } else {
        // Literal positions are passed; one at the text's end is filled with its literal.
        while (IsLiteral(index)) {
            if (index == view->getLength()) {
                char lit[4];
                int32_t n = LiteralAt(index, lit);
                int32_t inserted = 0;
                if (n > 0) view->insertText(index, lit, n, &inserted);
                if (inserted <= 0) break;
            }
            NQ_ASSERT_MSG(index < view->getLength(), "selection < te->countCharacters()");
            index++;
        }
        int32_t limit = view->getMaxCharacters();
        if (limit > 0 && index > limit) {
            index--;
            while (index > 0 && IsLiteral(index))
                index--;
        }
    }
    length = view->getLength();
    if (index > length) index = length;
    if (selection < 0 || selection > length - index) selection = length - index;
    fLastPosition = index;
    view->setSelection(index, selection);
    ApplyModes(view, index, false);
    if (handled) *handled = true;
    return true;
}

bool NqTextEditMaskFormatter::Backspace(NqTextEditView* view) {
    int32_t caret;
    int32_t selection = view->getSelection(&caret);
    if (selection > 0) {
        for (int32_t i = caret + selection - 1; i >= caret; i--)
            DeleteAt(view, i);
    } else {
        int32_t at = caret - 1;
        while (at >= 0 && IsLiteral(at)) {
            if (at == view->getLength() - 1) view->deleteText(at, 1);
            at--;
        }
        if (at < 0) {
            fLastPosition = 0;
            view->setSelection(0, 0);
            Detach(view);
            Attach(view);
            return true;
        }
        DeleteAt(view, at);
        caret = at;
    }
    ApplyModes(view, caret, false);
    bool handled;
    fLastPosition = -1;
    MoveTo(view, caret, 0, &handled);
    return true;
}
