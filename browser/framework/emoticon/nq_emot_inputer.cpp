// The emoticon input mode (modes 5 and 6): the grid picker over the cells of the current
// application's picker source; the first alternative of the chosen cell's text (at most 8
// bytes) goes in at the cursor, and the field goes back to the mode it came from.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/emoticon/NqEmotPickerDataSource.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_text_inputers.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/widgets/NqGridPicker.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

namespace {
constexpr int32_t kMaxPick = 8;
} // namespace

NqTextInputer_Emoticon::NqTextInputer_Emoticon(NqTextEditView* view, int32_t mode,
                                               int32_t returnMode, int32_t language)
    : NqTextInputer(view, mode, language), fReturnMode(returnMode) {
    NQ_ASSERT_MSG(mode == kEmoticon_Mode || mode == kEmoji_Mode,
                  "mode==NqTextInputer::kEmoji_Mode");
    NqEmotPickerDataSource* source =
        NqEmotPickerDataSource::ForMode(mode == kEmoticon_Mode ? kEmoticon_Mode : kEmoji_Mode);
    int32_t rows = source ? source->countRows() : 0;
    NqString* texts = rows > 0 ? new NqString[rows] : nullptr;
    const char** cells = rows > 0 ? new const char*[rows] : nullptr;
    int32_t n = 0;
    for (int32_t row = 0; row < rows; row++)
        if (source->cellText(&texts[n], row) && !texts[n].isEmpty()) cells[n] = texts[n].text(), n++;
    if (source) source->Release();
    // With no cells the reply comes at once without a pick.
    auto* reply = new NqCmdEvent(NqTextEditView::kSymbolPicked_Cmd, 0, getSinkID());
    NqGridPicker::OpenList(cells, n, reply, NqTextInputer_Symbol::kReplyParam);
    delete[] cells;
    delete[] texts;
}

bool NqTextInputer_Emoticon::HandleEvent(NqEvent* event) {
    if (event->getType() != kCmd_NqEvent ||
        NqCmdEvent::GetCommand(event) != NqTextEditView::kSymbolPicked_Cmd)
        return false;
    if (const char* text = event->findString(NqTextInputer_Symbol::kReplyParam)) {
        // The first of blank-separated alternatives.
        int32_t n = 0;
        while (text[n] && text[n] != ' ' && n < kMaxPick) n++;
        char first[kMaxPick + 1];
        memcpy(first, text, size_t(n));
        first[n] = 0;
        if (n > 0) insertText(first);
    }
    if (fTarget) fTarget->requestInputMode(fReturnMode, true);
    return true;
}

bool NqTextInputer_Emoticon::isPersistentMode() {
    return false;
}
