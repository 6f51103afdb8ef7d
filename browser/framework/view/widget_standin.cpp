// The least soft-key bar for links without the widgets module: a plain bar 16 pixels tall,
// filled grey, that asks the handler for its labels when it draws; other types come from the
// widgets module or are not made.
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/widgets/NqStockWidgets.h"

namespace {
class BarStandin : public NqView {
  public:
    explicit BarStandin(uint32_t flags) : NqView(flags) {
        setSizePixels(0, kHeight);
    }
    bool getPreferredSize(NqSize* out, const NqSize* available) override {
        out->fWidth = available ? available->fWidth : 0;
        out->fHeight = kHeight << 16;
        return true;
    }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFC0C0C0);
        // The soft-key bar shows what the handler chose: asking for it brings it up to date.
        NqAppContainer* ac = getRootAC();
        if (ac && ac->getSKHandler()) ac->getSKHandler()->labelItem(0);
    }
    static constexpr int32_t kHeight = 16;
};
} // namespace

NqView* NqWidget_CreateStock(int32_t type, uint32_t flags) {
    if (NqView* w = NqStockWidgets_Create(type, flags)) return w;
    if (type != kNqSoftKeyView_WidgetType) return nullptr;
    return new BarStandin((flags & NqView::kViewFlagsMask) | NqView::kVisible_Flag);
}
