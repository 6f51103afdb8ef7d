// The emoticon input mode (modes 5 and 6): the grid picker over the cells of the current
// application's picker source; the first alternative of the chosen cell's text (at most 8
// bytes) goes in at the cursor, and the field goes back to the mode it came from.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/emoticon/NqEmotPickerDataSource.h"
#include "browser/framework/emoticon/NqEmotTextImage.h"
#include "browser/framework/emoticon/NqUnicodeImage.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_text_inputers.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/widgets/NqGridPicker.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

namespace {
constexpr int32_t kMaxPick = 8;
constexpr uint32_t kSelectedFill = 0x8080FF00;

// The grid of the emoticon pickers: cells of the source's size, each showing its picture (the
// registry's or the entry's, else a text picture of the cell's text) at the source's offsets;
// the selected cell is filled green at half alpha first.
class EmotGridPicker : public NqGridPicker {
  public:
    EmotGridPicker(const char* const* texts, int32_t count, NqEvent* reply, const char* replyID,
                   NqEmotPickerDataSource* source, const int32_t* rows)
        : NqGridPicker(texts, count, reply, replyID) {
        source->getLayout(&fCellW, &fCellH, &fImageX, &fImageY);
        fImages = count > 0 ? static_cast<NqImage**>(NqOperatorNew(sizeof(NqImage*) * size_t(count)))
                            : nullptr;
        NqPaint paint;
        paint.setTextSize(source->getPointSize());
        for (int32_t i = 0; i < count; i++) {
            NqUnicodeImageInfo info;
            fImages[i] = source->cellImage(rows[i], &info);
            if (!fImages[i]) fImages[i] = new NqEmotTextImage(texts[i], paint);
        }
        fCount = count;
    }
    ~EmotGridPicker() override {
        for (int32_t i = 0; i < fCount; i++)
            fImages[i]->Release();
        if (fImages) NqOperatorDelete(fImages);
    }
    int32_t cellCount(int32_t* width, int32_t* height) const override {
        int32_t n = NqGridPicker::cellCount(width, height);
        if (fCellW > 0) *width = fCellW << 16;
        if (fCellH > 0) *height = fCellH << 16;
        return n;
    }
    void drawCell(NqCanvas* canvas, const NqRect& bounds, int32_t index, bool focused) override {
        if (focused) canvas->drawRect(bounds, kSelectedFill);
        if (index < 0 || index >= fCount) return;
        NqImage* img = fImages[index];
        NQ_ASSERT_MSG(img != nullptr, "img != NULL");
        if (img) img->drawAt(canvas, bounds.left + (fImageX << 16), bounds.top + (fImageY << 16),
                             uint8_t(255), false);
    }
    static void Open(EmotGridPicker* picker) { Show(picker, 0); }

  private:
    NqImage** fImages = nullptr;
    int32_t fCount = 0;
    int32_t fCellW = 0, fCellH = 0, fImageX = 0, fImageY = 0;
};
} // namespace

void NqEmotPicker_Open(int32_t mode, NqEvent* reply, const char* replyID) {
    NqEmotPickerDataSource* source = NqEmotPickerDataSource::ForMode(mode);
    int32_t rows = source ? source->countRows() : 0;
    NqString* texts = rows > 0 ? new NqString[rows] : nullptr;
    const char** cells = rows > 0 ? new const char*[rows] : nullptr;
    int32_t* cellRows = rows > 0 ? new int32_t[rows] : nullptr;
    int32_t n = 0;
    // Rows without text are skipped.
    for (int32_t row = 0; row < rows; row++)
        if (source->cellText(&texts[n], row) && !texts[n].isEmpty())
            cells[n] = texts[n].text(), cellRows[n] = row, n++;
    // With no source or no cells the reply comes at once without a pick.
    if (source)
        EmotGridPicker::Open(new EmotGridPicker(cells, n, reply, replyID, source, cellRows));
    else
        NqGridPicker::OpenList(nullptr, 0, reply, replyID);
    if (source) source->Release();
    delete[] cellRows;
    delete[] cells;
    delete[] texts;
}

NqTextInputer_Emoticon::NqTextInputer_Emoticon(NqTextEditView* view, int32_t mode,
                                               int32_t returnMode, int32_t language)
    : NqTextInputer(view, mode, language), fReturnMode(returnMode) {
    NQ_ASSERT_MSG(mode == kEmoticon_Mode || mode == kEmoji_Mode,
                  "mode==NqTextInputer::kEmoji_Mode");
    auto* reply = new NqCmdEvent(NqTextEditView::kSymbolPicked_Cmd, 0, getSinkID());
    NqEmotPicker_Open(mode == kEmoticon_Mode ? kEmoticon_Mode : kEmoji_Mode, reply,
                      NqTextInputer_Symbol::kReplyParam);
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
