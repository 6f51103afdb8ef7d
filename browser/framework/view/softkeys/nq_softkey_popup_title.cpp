// The soft-key popup's title bar, made from the description's "titlebar" element: a background
// picture or colour, and a line of text (its own, else the application's title) cut with "..."
// to the bar's width.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/graphics/nq_color.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/view/softkeys/NqSoftKeyPopup.h"

namespace {

constexpr int32_t kTextBytes = 128;

class TitleView : public NqView {
  public:
    TitleView() : NqView(kVisible_Flag) {}
    ~TitleView() override {
        if (fImage) fImage->Release();
        if (fText) NqFree(fText);
    }

    void read(const NqRODom* dom, const NqRODom::Node* e) {
        int32_t size = 0;
        if (dom->getAttrScalars(e, "font-size", &size, 1) == 1 && size > 0) fTextSize = size;
        uint32_t style = 0;
        if (NqRODom::GetAttrFlags(e, "font-style", "bold;italic;underline;strike", ';', &style))
            fStyle = style;
        read_color(dom, e, "font-color", &fTextColor);
        read_color(dom, e, "bg-color", &fBackColor);
        int32_t anchor = NqRODom::findAttrList(e, "text-anchor", "left;right;middle", ';');
        if (anchor >= 0) fAnchor = uint32_t(anchor);
        fImage = dom->getAttrImage(e, "bg-image-id");
        int32_t id = 0;
        if (dom->getAttrInts(e, "static-text-id", &id, 1) == 1) {
            char text[kTextBytes];
            bool found = NqSystemResources_GetText(id, text, kTextBytes);
            NQ_ASSERT_MSG(found, "found");
            if (found) {
                size_t n = strlen(text);
                fText = static_cast<char*>(NqMallocEx(int32_t(n + 1), kNqMemSeverityFatal));
                memcpy(fText, text, n + 1);
            }
        }
    }

    bool HandleEvent(NqEvent* e) override {
        if (e->getType() == kAppStatus_NqEvent && (NqAppStatusEvent::GetStatus(e) & 1))
            invalidate();
        return NqView::HandleEvent(e);
    }

    bool getPreferredSize(NqSize* out, const NqSize* available) override {
        if (!available) return false;
        NqPaint paint;
        setUp(&paint);
        hsGFixed ascent = 0, descent = 0;
        out->fWidth = available->fWidth;
        out->fHeight = paint.getFontMetrics(&ascent, &descent);
        return true;
    }

    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        if (fImage) {
            // At its own size at the origin, as the image draws itself (its current frame, and
            // what has been decoded of a picture not wholly readable).
            fImage->drawAt(canvas, 0, 0, 255, false);
        } else {
            canvas->drawRect(r, fBackColor);
        }
        const char* text = fText;
        if (!text) {
            NqApplication* app = getApplication();
            text = app ? app->getTitle() : "";
        }
        int32_t length = int32_t(strlen(text));
        if (!length) return;
        NqPaint paint;
        setUp(&paint);
        hsGFixed ascent = 0, descent = 0;
        paint.getFontMetrics(&ascent, &descent);
        uint32_t anchor = fAnchor == 0   ? NqCanvas::kLeftAnchor
                          : fAnchor == 1 ? NqCanvas::kRightAnchor
                                         : NqCanvas::kHCenterAnchor;
        canvas->drawTextEllipsis(text, length, 0, getHeight() - descent, getWidth(), paint, anchor);
    }

  private:
    // A colour literal ("#AARRGGBB", "#RRGGBB", a name), else what the DOM resolves.
    static void read_color(const NqRODom* dom, const NqRODom::Node* e, const char* name,
                           NqColor* out) {
        const char* text = NqRODom::GetAttr(e, name);
        if (!text) return;
        NqColor c;
        if (nq_color_parse(text, int32_t(strlen(text)), &c) != nullptr ||
            dom->getAttrColor(e, name, &c))
            *out = c;
    }
    void setUp(NqPaint* paint) const {
        paint->setTextSize(fTextSize);
        paint->setFontStyle(fStyle);
        paint->setColor(fTextColor);
    }
    hsGFixed fTextSize = 12 << 16;
    uint32_t fStyle = 0;
    NqColor fTextColor = 0xFF000000;
    NqColor fBackColor = 0xFF000000;
    uint32_t fAnchor = 2; // 0 left, 1 right, 2 middle
    char* fText = nullptr;
    NqImage* fImage = nullptr;
};

} // namespace

NqView* NqSoftKeyPopup_CreateTitleView(const NqRODom* dom, const NqRODom::Node* element) {
    TitleView* view = new TitleView;
    view->read(dom, element);
    return view;
}
