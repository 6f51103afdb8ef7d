// The input-status indicator: the label of the front layer's input mode in a white oval.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/widgets/NqTextInputStatusWidget.h"

namespace {
constexpr uint32_t kRefreshStatus = 0x32; // layers, layer mode, input case
constexpr int32_t kFirstLabel = 229;
} // namespace

NqTextInputStatusWidget::NqTextInputStatusWidget(uint32_t flags)
    : NqWidget(flags & kViewFlagsMask & ~uint32_t(kVisible_Flag)) {}

NqTextInputStatusWidget* NqTextInputStatusWidget::Create(uint32_t flags) {
    return new NqTextInputStatusWidget(flags);
}

void NqTextInputStatusWidget::refresh(int32_t mode, int32_t inputCase) {
    NQ_ASSERT_MSG(unsigned(inputCase) < unsigned(kCaseCount),
                  "(unsigned)fIcase < NqTextInputer::kCaseCount");
    NQ_ASSERT_MSG(unsigned(mode) < unsigned(kModeCount),
                  "(unsigned)mode < NqTextInputer::kModeCount");
    if (unsigned(mode) >= unsigned(kModeCount)) mode = 0;
    if (unsigned(inputCase) >= unsigned(kCaseCount)) inputCase = 2;
    if (mode == fMode && inputCase == fCase) return;
    fMode = mode;
    fCase = inputCase;
    fDirty = true;
    setVisible(ModeHasLabel(mode));
    invalidate();
}

void NqTextInputStatusWidget::refreshFromLayer() {
    NqAppContainer* ac = getRootAC();
    NqViewLayer* top = ac ? ac->getTopLayer(nullptr) : nullptr;
    if (top) refresh(top->getLayerMode(), top->getInputCase());
}

void NqTextInputStatusWidget::getLabel(NqString* out) {
    if (fDirty) {
        char buffer[64];
        if (!ModeHasLabel(fMode) ||
            !NqSystemResources_GetText(kFirstLabel + fMode, buffer, sizeof buffer))
            buffer[0] = 0;
        fLabel = NqString(buffer);
        if (CaseApplies(fMode) && !fLabel.isEmpty()) {
            if (fCase == 0) {
                int32_t before = fLabel.length();
                fLabel.toUpper();
                NQ_ASSERT_MSG(fLabel.length() == before, "srcLen == dstLen");
            } else if (fCase == 1) {
                char* t = fLabel.getWritableText();
                if (t[0] >= 'a' && t[0] <= 'z') t[0] = char(t[0] - 'a' + 'A');
            }
        }
        fDirty = false;
    }
    *out = fLabel;
}

bool NqTextInputStatusWidget::getPreferredSize(NqSize* out, const NqSize*) {
    out->fWidth = kLabelWidth;
    out->fHeight = kLabelHeight;
    return true;
}

void NqTextInputStatusWidget::onDraw(NqCanvas* canvas) {
    if (!ModeHasLabel(fMode)) return;
    NqRect r;
    getLocalBounds(&r);
    hsGFixed top = r.top + (r.height() - kLabelHeight) / 2;
    NqRect area = {r.right - kLabelWidth, top, r.right, top + kLabelHeight};
    NqRect oval = {area.left, area.top - kLabelHeight / 2, area.right,
                   area.bottom + kLabelHeight / 2};
    NqPaint white;
    white.setColor(0xFFFFFFFF);
    canvas->drawOval(oval, white);
    NqString label;
    getLabel(&label);
    if (label.isEmpty()) return;
    NqPaint text;
    text.setColor(0xFF000000);
    text.setTextSize(0xA0000);
    text.setTextAlign(NqPaint::kCenterAlign);
    canvas->drawText(label.text(), label.length(), (area.left + area.right) / 2,
                     area.top + (12 << 16), text);
}

bool NqTextInputStatusWidget::HandleEvent(NqEvent* e) {
    if (e->getType() == kAppStatus_NqEvent) {
        if (NqAppStatusEvent::GetStatus(e) & kRefreshStatus) refreshFromLayer();
        return true;
    }
    return NqView::HandleEvent(e);
}
