// The fixed view link: slot arrays in memory handles, one per text column, image column and
// image animator.
#include "browser/framework/view/widget/NqFixedViewLink.h"

#include <cstdio>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/NqView.h"
#include "browser/framework/view/animate/NqAnimate.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/image/NqImageView.h"
#include "browser/framework/widgets/NqTextView.h"

namespace {

constexpr int32_t kFadeFrom = 0, kFadeTo = 160, kFadeInterval = 5, kFadeDuration = 500;

int32_t slots(const NqMID* mid) {
    return mid ? NqMidGetSize(mid) / int32_t(sizeof(void*)) : 0;
}

void* slot(const NqMID* mid, int32_t i) {
    if (i < 0 || i >= slots(mid)) return nullptr;
    return static_cast<void**>(NqMidGetPtr(mid))[i];
}

void set_slot(NqMID* mid, int32_t i, void* value) {
    if (i < 0 || i >= slots(mid)) return;
    void** p = static_cast<void**>(NqMidLock(mid));
    if (p) p[i] = value;
    NqMidUnlock(mid);
}

// A handle of n null slots; none for no columns or when memory runs out.
NqMID* new_slots(int32_t n) {
    if (n <= 0) return nullptr;
    NqMID* mid = NqMidAlloc(n * int32_t(sizeof(void*)), 0);
    if (!mid) return nullptr;
    void** p = static_cast<void**>(NqMidLock(mid));
    for (int32_t i = 0; p && i < n; i++)
        p[i] = nullptr;
    NqMidUnlock(mid);
    return mid;
}

// The image view's plug-in message 0 with argument 1: loop on and play.
void send_play(NqView* view) {
    NqEvent e(kPlugin_NqEvent, view->getSinkID());
    e.setFast16(0);
    e.setFast32(1);
    view->HandleEvent(&e);
}

} // namespace

NqFixedViewLink::NqFixedViewLink() = default;

NqFixedViewLink::~NqFixedViewLink() {
    for (int32_t i = 0; i < slots(fAnimators); i++) {
        auto* a = static_cast<NqFadeAnimate*>(slot(fAnimators, i));
        if (!a) continue;
        if (a->isRunning()) a->stop();
        a->Release();
    }
    if (fpDataSource) fpDataSource->Release();
    if (fTextViews) NqMidDelete(fTextViews);
    if (fImageViews) NqMidDelete(fImageViews);
    if (fAnimators) NqMidDelete(fAnimators);
}

int32_t NqFixedViewLink::textSlots() const {
    return slots(fTextViews);
}

int32_t NqFixedViewLink::imageSlots() const {
    return slots(fImageViews);
}

NqTextView* NqFixedViewLink::textView(int32_t column) const {
    return static_cast<NqTextView*>(slot(fTextViews, column));
}

NqImageView* NqFixedViewLink::imageView(int32_t column) const {
    return static_cast<NqImageView*>(slot(fImageViews, column));
}

NqFadeAnimate* NqFixedViewLink::animator(int32_t column) const {
    return static_cast<NqFadeAnimate*>(slot(fAnimators, column));
}

void NqFixedViewLink::setDataSource(NqDataSource* source) {
    NQ_ASSERT_MSG(source != nullptr, "fpDataSource != nil");
    if (!source) return;
    source->AddRef();
    if (fpDataSource) fpDataSource->Release();
    fpDataSource = source;
    if (!fTextViews) fTextViews = new_slots(source->getFieldCount(NqDataSource::kStringFields));
    if (!fImageViews) {
        int32_t n = source->getFieldCount(NqDataSource::kImageFields);
        fImageViews = new_slots(n);
        if (fAnimators) NqMidDelete(fAnimators);
        fAnimators = fImageViews ? new_slots(n) : nullptr;
    }
    fRow = -1;
    update(-1);
}

int32_t NqFixedViewLink::bindViews(NqView* layout) {
    if (!layout) return 0;
    int32_t bound = 0;
    char name[32];
    for (int32_t i = 0; i < slots(fTextViews); i++) {
        std::snprintf(name, sizeof name, "static-text-%d", int(i));
        NqView* v = layout->findByName(name, nullptr);
        if (!v) continue;
        bindTextView(i, static_cast<NqTextView*>(v));
        bound++;
    }
    for (int32_t i = 0; i < slots(fImageViews); i++) {
        std::snprintf(name, sizeof name, "static-image-%d", int(i));
        NqView* v = layout->findByName(name, nullptr);
        if (!v) continue;
        auto* image = static_cast<NqImageView*>(v);
        int32_t autoSize = 0;
        if (!image->GetProperty("auto-size", &autoSize)) autoSize = 0;
        image->setFit(autoSize ? 0 : 2);
        bindImageView(i, image);
        bound++;
    }
    return bound;
}

void NqFixedViewLink::bindTextView(int32_t column, NqTextView* view) {
    set_slot(fTextViews, column, view);
}

void NqFixedViewLink::bindImageView(int32_t column, NqImageView* view) {
    if (column < 0 || column >= slots(fImageViews)) return;
    set_slot(fImageViews, column, view);
    if (!view) return;
    view->setPreview(1);
    int32_t animate = 0;
    if (!view->GetProperty("animate", &animate) || !animate) return;
    if (slot(fAnimators, column)) return; // bound before: its fade stays
    auto* fade = new NqFadeAnimate(view, kFadeFrom, kFadeTo, 0);
    fade->setRepeatCount(1);
    fade->setInterval(kFadeInterval);
    fade->setDuration(kFadeDuration);
    fade->setAutoRelease(false);
    fade->start();
    send_play(view);
    set_slot(fAnimators, column, fade);
}

void NqFixedViewLink::update(int32_t row) {
    fRow = row;
    bool valid = fpDataSource && row != -1 && row >= 0 && row < fpDataSource->getRowCount();
    for (int32_t i = 0; i < slots(fTextViews); i++) {
        NqTextView* v = textView(i);
        if (!v) continue;
        NqString text;
        if (valid && !fpDataSource->getString(&text, i, row)) text.set("");
        v->setText(text.text(), 0);
    }
    for (int32_t i = 0; i < slots(fImageViews); i++) {
        NqImageView* v = imageView(i);
        if (!v) continue;
        NqImage* image = valid ? fpDataSource->getImage(i, row) : nullptr;
        bool had = v->getImage() != nullptr;
        v->setImage(image, false);
        if (image) {
            v->invalidate();
            if (NqFadeAnimate* fade = animator(i)) {
                if (fade->isRunning()) fade->stop();
                fade->start();
                send_play(v);
            }
            image->Release();
        } else if (had) {
            v->invalidate();
        }
    }
}

bool NqFixedViewLink::HandleEvent(NqEvent* event) {
    if (event->getType() == NqWidgetEvent::kType) {
        auto* w = static_cast<NqWidgetEvent*>(event);
        int32_t kind = w->getWidgetType();
        if (kind == NqWidgetEvent::kSelectionChanged || kind == NqWidgetEvent::kChecked)
            update(w->getIndex());
    }
    return NqEventSink::HandleEvent(event);
}
