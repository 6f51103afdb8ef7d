// Stand-in for the emoticon service until it exists: two small fixed sets of faces and
// pictographs from the device font's symbol blocks, and the emoticon inputer that offers one of
// them in the grid picker, inserts the chosen character and goes back to the mode it came from.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_emoticons.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_text_inputers.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/widgets/NqGridPicker.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

namespace {
constexpr NqEmotPickerDataSource::Range kFaces[] = {{0x263A, 0x263B}, {0x2639, 0x2639}};
constexpr NqEmotPickerDataSource::Range kPictographs[] = {
    {0x2600, 0x2603}, {0x2605, 0x2605}, {0x260E, 0x260E}, {0x2614, 0x2615},
    {0x2661, 0x2661}, {0x2665, 0x2665}, {0x266A, 0x266B}};

// Constant-initialised: the sets are in place before any code of the image runs.
constinit const NqEmotPickerDataSource gFaces(kFaces, sizeof kFaces / sizeof kFaces[0]);
constinit const NqEmotPickerDataSource gPictographs(kPictographs,
                                                    sizeof kPictographs / sizeof kPictographs[0]);

} // namespace

const NqEmotPickerDataSource* NqEmotPickerDataSource::ForMode(int32_t mode) {
    if (mode == NqTextInputer::kEmoticon_Mode) return &gFaces;
    if (mode == NqTextInputer::kEmoji_Mode) return &gPictographs;
    return nullptr;
}

void NqEmotPickerDataSource::getRange(int32_t index, uint32_t* start, uint32_t* end) const {
    NQ_ASSERT_MSG(unsigned(index) < unsigned(fUseCount), "unsigned(index) < unsigned(fUseCount)");
    if (unsigned(index) >= unsigned(fUseCount)) {
        *start = *end = 0;
        return;
    }
    *start = fRanges[index].start;
    *end = fRanges[index].end;
}

int32_t NqEmotPickerDataSource::countItems() const {
    int32_t n = 0;
    for (int32_t i = 0; i < fUseCount; i++) {
        uint32_t start, end;
        getRange(i, &start, &end);
        n += start == 0 || end < start ? 1 : int32_t(end - start + 1);
    }
    return n;
}

uint32_t NqEmotPickerDataSource::itemAt(int32_t index) const {
    for (int32_t i = 0; i < fUseCount && index >= 0; i++) {
        uint32_t start, end;
        getRange(i, &start, &end);
        int32_t n = start == 0 || end < start ? 1 : int32_t(end - start + 1);
        if (index < n) return start == 0 ? 0 : start + uint32_t(index);
        index -= n;
    }
    return 0;
}

void NqEmotPickerDataSource::appendText(NqString* out) const {
    for (int32_t i = 0, n = countItems(); i < n; i++)
        if (uint32_t c = itemAt(i)) out->appendUnichar(NqUnichar(c));
}

// --- the emoticon inputer ---------------------------------------------------------------------

NqTextInputer_Emoticon::NqTextInputer_Emoticon(NqTextEditView* view, int32_t mode,
                                               int32_t returnMode, int32_t language)
    : NqTextInputer(view, mode, language), fReturnMode(returnMode) {
    NqString text;
    if (const NqEmotPickerDataSource* set = NqEmotPickerDataSource::ForMode(mode))
        set->appendText(&text);
    auto* reply = new NqCmdEvent(NqTextEditView::kSymbolPicked_Cmd, 0, getSinkID());
    NqGridPicker::Open(text.text(), reply, NqTextInputer_Symbol::kReplyParam);
}

bool NqTextInputer_Emoticon::HandleEvent(NqEvent* event) {
    if (event->getType() != kCmd_NqEvent ||
        NqCmdEvent::GetCommand(event) != NqTextEditView::kSymbolPicked_Cmd)
        return false;
    if (const char* text = event->findString(NqTextInputer_Symbol::kReplyParam)) insertText(text);
    if (fTarget) fTarget->requestInputMode(fReturnMode, true);
    return true;
}

bool NqTextInputer_Emoticon::isPersistentMode() {
    return false;
}
