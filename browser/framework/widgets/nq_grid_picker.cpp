// The grid picker model, its view and the dialog layer it is shown in.
#include <cstring>
#include <new>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/dialog/NqDialogView.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqGridPicker.h"

namespace {
constexpr uint32_t kOKCommand = 18, kCancelCommand = 2;
const char kLayerParam[] = "nq-gridpickerview-layer";

void pop_layer_proc(NqEventSink*, NqEvent* event) {
    void* layer = nullptr;
    event->findPtr(kLayerParam, &layer);
    NqApplication* app = NqApplication::GetCurrApp();
    if (app && layer) NqApplication::popLayer(app, static_cast<NqViewLayer*>(layer));
}
} // namespace

NqGridPicker::NqGridPicker(const char* const* texts, int32_t count, NqEvent* reply,
                           const char* replyID)
    : fTexts(NqNewArray<NqString>(size_t(count > 0 ? count : 1))), fCount(count > 0 ? count : 0),
      fReply(reply), fReplyID(replyID ? replyID : "") {
    NQ_ASSERT_MSG(reply != nullptr && replyID != nullptr, "reply && replyID");
    for (int32_t i = 0; i < fCount; i++) {
        NQ_ASSERT_MSG(texts[i] != nullptr, "text");
        fTexts[i].set(texts[i] ? texts[i] : "");
    }
}

NqGridPicker::~NqGridPicker() {
    for (int32_t i = 0; i < (fCount > 0 ? fCount : 1); i++)
        fTexts[i].~NqString();
    NqDeleteArray(fTexts);
    delete fReply;
}

int32_t NqGridPicker::cellCount(int32_t* width, int32_t* height) const {
    *width = 18 << 16;
    *height = 18 << 16;
    return fCount;
}

const char* NqGridPicker::insertText(int32_t index) const {
    return index >= 0 && index < fCount ? fTexts[index].text() : nullptr;
}

const char* NqGridPicker::displayText(int32_t index) const {
    const char* t = insertText(index);
    if (!t) return nullptr;
    if (t[0] == '\n' && !t[1]) return "LF";
    if (t[0] == '\r' && !t[1]) return "LF";
    if (t[0] == ' ' && !t[1]) return "SP";
    return t;
}

void NqGridPicker::drawCell(NqCanvas* canvas, const NqRect& bounds, int32_t index, bool focused) {
    if (focused) canvas->drawRect(bounds, 0x80FFFF00);
    const char* text = displayText(index);
    if (!text || !*text) return;
    // The display text in the middle of the cell, cut with "..." when wider.
    NqPaint paint;
    paint.setTextSize(12 << 16);
    hsGFixed ascent, descent;
    paint.getFontMetrics(&ascent, &descent);
    int32_t length = int32_t(strlen(text));
    hsGFixed w = paint.measureText(text, length);
    hsGFixed room = bounds.width() - (2 << 16);
    hsGFixed x = bounds.left + (w < room ? (bounds.width() - w) / 2 : 1 << 16);
    hsGFixed y = bounds.top + (bounds.height() - (descent - ascent)) / 2 - ascent;
    canvas->drawTextEllipsis(text, length, x, y, room, paint);
}

void NqGridPicker::reply(int32_t index) {
    NqEvent* reply = fReply;
    fReply = nullptr;
    if (!reply) return;
    if (index >= 0 && index < fCount) reply->addString(fReplyID.text(), fTexts[index].text());
    NqEvent::Post(reply);
}

void NqGridPicker::Open(const char* text, NqEvent* reply, const char* replyID) {
    NQ_ASSERT_MSG(text != nullptr, "text");
    // One cell per character: split the UTF-8 text at its lead bytes.
    int32_t n = 0;
    size_t length = text ? strlen(text) : 0;
    for (size_t i = 0; i < length; i++)
        if ((uint8_t(text[i]) & 0xC0) != 0x80) n++;
    char** cells = static_cast<char**>(NqOperatorNew(sizeof(char*) * size_t(n > 0 ? n : 1)));
    int32_t k = 0;
    for (size_t i = 0; i < length;) {
        size_t j = i + 1;
        while (j < length && (uint8_t(text[j]) & 0xC0) == 0x80)
            j++;
        if ((uint8_t(text[i]) & 0xC0) != 0x80) {
            cells[k] = static_cast<char*>(NqOperatorNew(j - i + 1));
            memcpy(cells[k], text + i, j - i);
            cells[k][j - i] = 0;
            k++;
        }
        i = j;
    }
    Show(new NqGridPicker(cells, k, reply, replyID));
    for (int32_t i = 0; i < k; i++)
        NqOperatorDelete(cells[i]);
    NqOperatorDelete(cells);
}

void NqGridPicker::OpenList(const char* const* texts, int32_t count, NqEvent* reply,
                            const char* replyID) {
    Show(new NqGridPicker(texts, texts ? count : 0, reply, replyID));
}

void NqGridPicker::Show(NqGridPicker* picker, int32_t focus) {
    NqApplication* app = NqApplication::GetCurrApp();
    int32_t w, h;
    int32_t cells = picker->cellCount(&w, &h);
    if (!app || cells <= 0 || !app->getRootAC()) {
        picker->reply(-1);
        picker->Release();
        return;
    }
    NqDialogView* dialog = new NqDialogView(0);
    NqView* content = dialog->getContentView();
    NqGridPickerView* view = new NqGridPickerView(picker, NqView::kVisible_Flag);
    picker->Release(); // the view holds it
    view->setCellSize(w, h);
    view->setCellCount(cells);
    view->fitTo(content->getWidth(), content->getHeight());
    content->adoptChildAt(view, 0, 0);
    view->setFocusIndex(focus >= 0 && focus < cells ? focus : 0);
    NqSoftKeys* keys = new NqSoftKeys;
    keys->addStandardCommand(kOKCommand, 0, view->getSinkID(), NqSoftKeys::kOK_Intent);
    keys->addStandardCommand(kCancelCommand, 0, view->getSinkID(), NqSoftKeys::kCancel_Intent);
    dialog->setSoftKeys(keys);
    keys->Release();
    NqApplication::pushLayer(app, dialog, NqAppContainer::kDialog_LayerType);
    dialog->setVisible(true);
    view->takeFocus(true);
    dialog->Release();
}

NqGridPickerView::NqGridPickerView(NqGridPicker* picker, uint32_t flags)
    : NqGridView(flags), fPicker(picker) {
    picker->AddRef();
    setAutoEdit(true);
}

NqGridPickerView::~NqGridPickerView() {
    fPicker->Release();
}

bool NqGridPickerView::HandleEvent(NqEvent* event) {
    if (event->getType() != kCmd_NqEvent) return NqGridView::HandleEvent(event);
    uint32_t command = NqCmdEvent::GetCommand(event);
    if (command != kOKCommand && command != kCancelCommand) {
        NQ_ASSERT_MSG(false, "unexpected cmd");
        return NqGridView::HandleEvent(event);
    }
    fPicker->reply(command == kOKCommand ? getFocusIndex() : -1);
    NqEvent* pop = new NqRPCEvent(&pop_layer_proc, getSinkID());
    pop->addPtr(kLayerParam, getLayer());
    NqEvent::Post(pop);
    return true;
}

void NqGridPickerView::drawCell(NqCanvas* canvas, const NqRect& bounds, int32_t index,
                                bool focused) {
    fPicker->drawCell(canvas, bounds, index, focused);
}
