// The soft-key bar and its labels.
#include <climits>
#include <cstring>

#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/common/xml/nq_handset.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/view/animate/NqAnimate.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/menu/NqTextMarquee.h"
#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/image/NqImageView.h"
#include "browser/framework/widgets/NqSoftKeyView.h"
#include "browser/framework/widgets/nq_widget_skin.h"

namespace {
constexpr int32_t kLabelLeft = 40, kLabelMiddle = 41, kLabelRight = 42;
constexpr int32_t kOnePixel = 1 << 16;

constexpr int32_t kTwoWay = 7;
// The four-way pieces: N, S, E, W, centre, background, menu.
constexpr int32_t kFourN = 45, kFourCenter = 49, kFourBackground = 50, kFourMenu = 51;
constexpr uint16_t kSelectKey = 244, kMenuKey = 235;

// The handset's soft-key settings, read when the first view is made.
int32_t gLabelCount = -1;
int32_t gScrollStyle = 0;
int32_t gCenterKeyStyle = 0;

void read_settings() {
    if (gLabelCount >= 0) return;
    uint32_t flags = 0;
    gScrollStyle = nq_handset_GetScrollIndicatorStyle(&flags);
    gCenterKeyStyle = nq_handset_GetCenterKeyIndicatorStyle();
    NQ_ASSERT_MSG(gCenterKeyStyle >= 0 && gCenterKeyStyle <= 4, "centre-key indicator style 0-4");
    if (gCenterKeyStyle < 0 || gCenterKeyStyle > 4) gCenterKeyStyle = 0;
    int32_t n = nq_handset_GetSoftkeyCount(&flags);
    NQ_ASSERT_MSG(n == 0 || n == 2 || n == 3, "gLabelCount == 0 || gLabelCount == 2");
    gLabelCount = n == 2 || n == 3 ? n : 0;
}

const char kEllipsis[] = "...";
} // namespace

// --- label -----------------------------------------------------------------------------------

NqSoftKeyLabel::NqSoftKeyLabel(int32_t position) : NqWidget(9), fPosition(position) {
    NqWidgetSkin skin(this);
    if (skin && position >= 0 && position < 3) {
        fAlign = skin->softKeys().fAlign[position];
        fCrop = skin->softKeys().fCrop[position];
    }
}

NqSoftKeyLabel::~NqSoftKeyLabel() {
    delete fMarquee;
}

void NqSoftKeyLabel::setLabel(const char* text, NqImage* image) {
    if (!text) text = "";
    bool sameImage = image == (fImage ? fImage->getImage() : nullptr);
    if (strcmp(text, fText.text()) == 0 && sameImage) return;
    fText.set(text);
    if (image && !sameImage) {
        if (!fImage) {
            fImage = new NqImageView(kVisible_Flag);
            adoptChild(fImage);
        }
        fImage->setImage(image, false);
        fImage->play();
    } else if (!image && fImage) {
        removeChild(fImage);
        fImage = nullptr;
    }
    layout();
    invalidate();
}

void NqSoftKeyLabel::setPressed(bool on) {
    if (on == fPressed) return;
    fPressed = on;
    layout();
    invalidate();
}

void NqSoftKeyLabel::sizeChanged() {
    NqView::sizeChanged();
    layout();
}

// The state's font: the text is measured and drawn with the same paint.
void NqSoftKeyLabel::labelPaint(NqPaint* paint) const {
    NqWidgetSkin skin(this);
    if (!skin) {
        paint->setTextSize(12 << 16);
        return;
    }
    const NqUISkinFont& font = skin->softKeys().fFonts[fPressed ? 1 : 0];
    paint->setColor(font.fColor);
    NqWidgetSkin_FontPaint(font, paint);
}

void NqSoftKeyLabel::layout() {
    NqPaint paint;
    labelPaint(&paint);
    int32_t text = fText.isEmpty() ? 0 : paint.measureText(fText.text(), fText.length());
    if (fImage) {
        // At its own size, or scaled down to the bar's height keeping its aspect.
        NqSize size, avail = {INT32_MAX, getHeight()};
        int32_t h = 0;
        bool tall = fImage->getImage() && fImage->getImage()->getHeight(&h) && getHeight() > 0 &&
                    h > getHeight();
        if (fImage->getPreferredSize(&size, tall ? &avail : nullptr))
            fImage->setSize(size.fWidth, size.fHeight);
    }
    // A picture comes first, 3 pixels before the text.
    int32_t picture = fImage ? fImage->getWidth() + (text ? 3 * kOnePixel : 0) : 0;
    int32_t content = picture + text;
    int32_t room = getWidth() - 2 * kOnePixel;
    if (room < 0) room = 0;
    fCropped = content > room && fCrop != kNone_Crop;
    if (!fCropped && fMarquee) fMarquee->reset();
    int32_t left = room - picture;
    fTextWidth = content > room ? (left > 0 ? left : 0) : text;
    int32_t shown = picture + fTextWidth;
    int32_t start = fAlign == 1   ? (room - shown) / 2 + kOnePixel
                    : fAlign == 2 ? room - shown + kOnePixel
                                  : kOnePixel;
    if (fImage) fImage->setLocation(start, (getHeight() - fImage->getHeight()) / 2);
    fTextX = start + picture;
}

void NqSoftKeyLabel::getShownText(NqString* out) const {
    if (!fCropped || fCrop != kEllipsis_Crop) {
        *out = fText;
        return;
    }
    // The longest run of whole characters that leaves room for the ellipsis.
    NqPaint paint;
    labelPaint(&paint);
    int32_t room = fTextWidth - paint.measureText(kEllipsis, 3);
    const char* t = fText.text();
    int32_t keep = 0;
    for (int32_t i = 1; i <= fText.length(); i++) {
        if (i < fText.length() && (uint8_t(t[i]) & 0xC0) == 0x80) continue;
        if (paint.measureText(t, i) > room) break;
        keep = i;
    }
    out->setBytes(t, keep);
    out->append(kEllipsis);
}

void NqSoftKeyLabel::onDraw(NqCanvas* canvas) {
    if (fText.isEmpty() && !fImage) return;
    NqWidgetSkin skin(this);
    if (!skin) return;
    int32_t state = fPressed ? 1 : 0;
    int32_t wl = skin->part(kLabelLeft).fWidth << 16, wr = skin->part(kLabelRight).fWidth << 16;
    NQ_ASSERT_MSG((skin->part(kLabelMiddle).fHeight << 16) == getHeight(),
                  "label parts as high as the label");
    NqRect d;
    d.set(0, 0, wl, getHeight());
    skin->drawPart(canvas, d, kLabelLeft, state);
    d.set(getWidth() - wr, 0, getWidth(), getHeight());
    skin->drawPart(canvas, d, kLabelRight, state);
    if (getWidth() - wr > wl) {
        d.set(wl, 0, getWidth() - wr, getHeight());
        skin->drawPart(canvas, d, kLabelMiddle, state);
    }
    // The text in the state's font, its baseline anchor at the middle of the label: moved
    // through the marquee, cut with an ellipsis to the text width, or whole.
    if (fText.isEmpty() || fTextWidth <= 0) return;
    NqPaint paint;
    labelPaint(&paint);
    uint32_t vcentre = NqCanvas::kLeftAnchor | NqCanvas::kVCenterAnchor;
    if (fCropped && fCrop == kScroll_Crop) {
        if (!fMarquee) fMarquee = new NqTextMarquee(this, 2);
        fMarquee->drawText(canvas, fText.text(), fText.length(), fTextX, getHeight() / 2,
                           fTextWidth, paint, vcentre);
        return;
    }
    NqAutoCanvasRestore restore(canvas);
    NqRect clip;
    clip.set(fTextX, 0, fTextX + fTextWidth, getHeight());
    canvas->clipRect(clip);
    uint32_t anchor = NqCanvas::kLeftAnchor | NqCanvas::kVCenterAnchor;
    if (fCropped && fCrop == kEllipsis_Crop)
        canvas->drawTextEllipsis(fText.text(), fText.length(), fTextX, getHeight() / 2, fTextWidth,
                                 paint, anchor);
    else
        canvas->drawText(fText.text(), fText.length(), fTextX, getHeight() / 2, paint, anchor);
}

// --- view ------------------------------------------------------------------------------------

void NqSoftKeyView::ReloadSettings() {
    gLabelCount = -1;
}

NqSoftKeyView::NqSoftKeyView(uint32_t flags) : NqWidget(flags & kViewFlagsMask) {
    read_settings();
    NqWidgetSkin skin(this);
    if (skin && (skin->getBGFlags(NqUISkin::kSoftKeys_BGType) & NqUISkin::kOpaque_BGFlag))
        setOpaque(true);
    fLabelCount = gLabelCount;
    // Two keys: left and right; three: left, centre and right, each from its skin record.
    static const int32_t kPositions[2][3] = {{0, 2, -1}, {0, 2, 1}};
    for (int32_t i = 0; i < fLabelCount; i++) {
        fLabels[i] = new NqSoftKeyLabel(kPositions[fLabelCount == 3][i]);
        adoptChild(fLabels[i]);
    }
    setSize(0, skin ? skin->softKeys().fHeight : 16 << 16);
}

NqSoftKeyView::~NqSoftKeyView() {
    if (fSlide) {
        fSlide->stop();
        fSlide->Release();
    }
}

void NqSoftKeyView::slideTo(const NqPoint& position, const NqSize& size) {
    auto pixels = [](int32_t a, int32_t b) {
        int32_t d = a > b ? a - b : b - a;
        return (d + 0x8000) >> 16;
    };
    const int32_t change[4] = {pixels(getX(), position.x), pixels(getY(), position.y),
                               pixels(getWidth(), size.fWidth), pixels(getHeight(), size.fHeight)};
    int32_t most = 0;
    for (int32_t d : change)
        if (d > most) most = d;
    if (fSlide) {
        fSlide->stop();
        fSlide->Release();
    }
    // The frame's four edges at an even pace, a step every 100 ms.
    fSlide = new NqBoundsAnimate(this, position, size.fWidth, size.fHeight,
                                 NqInterpolator::kLinear_Flag);
    fSlide->setDuration(4 * most);
    fSlide->setInterval(100);
    fSlide->start();
}

void NqSoftKeyView::onVisibleInTreeChanged(bool shown) {
    NqWidget::onVisibleInTreeChanged(shown);
    if (shown || !fSlide) return;
    fSlide->stop();
    fSlide->Release();
    fSlide = nullptr;
}

bool NqSoftKeyView::isSliding() const {
    return fSlide && fSlide->isRunning();
}

NqSoftKeyView* NqSoftKeyView::Create(uint32_t flags) {
    return new NqSoftKeyView(flags | kVisible_Flag);
}

NqSoftKeyLabel* NqSoftKeyView::getLabelView(int32_t index) const {
    return index >= 0 && index < fLabelCount ? fLabels[index] : nullptr;
}

void NqSoftKeyView::setLabel(int32_t index, const char* text, NqImage* image) {
    NQ_ASSERT_MSG(index >= 0 && index < (fLabelCount == 3 ? 3 : 2), "index == 0 || index == 1");
    if (NqSoftKeyLabel* l = getLabelView(index)) l->setLabel(text, image);
}

bool NqSoftKeyView::getPreferredSize(NqSize* out, const NqSize* available) {
    NqWidgetSkin skin(this);
    out->fWidth = available ? available->fWidth : getWidth();
    out->fHeight = skin ? skin->softKeys().fHeight : 16 << 16;
    return true;
}

void NqSoftKeyView::sizeChanged() {
    NqView::sizeChanged();
    layoutLabels();
}

void NqSoftKeyView::layoutLabels() {
    NqWidgetSkin skin(this);
    if (!skin || fLabelCount == 0) return;
    const NqUISkin::SoftKeys& sk = skin->softKeys();
    int32_t W = getWidth(), H = getHeight();
    // Between two labels the indicator takes the centre size (two-way) or the four-way
    // background's width, at least 16 pixels for the command image; a third label the centre
    // size.
    int32_t e = 0, h = 0, menu = 0;
    if (fLabelCount == 3 || gScrollStyle == 1) {
        e = sk.fCenterSize[0];
        h = sk.fCenterSize[1];
    } else if (gScrollStyle == 2) {
        e = skin->part(kFourBackground).fWidth << 16;
        h = skin->part(kFourBackground).fHeight << 16;
    }
    if (fLabelCount == 2 && gCenterKeyStyle == 4 && e < 16 * kOnePixel) e = 16 * kOnePixel;
    if (fLabelCount == 2 && gCenterKeyStyle == 4 && h == 0) h = H;
    if (fLabelCount == 2 && gCenterKeyStyle == 3) menu = skin->part(kFourMenu).fWidth << 16;
    int32_t rest = W - 2 * sk.fEdgeMargin - 2 * sk.fIntraMargin - e;
    if (menu) rest -= menu + sk.fIntraMargin;
    int32_t m = rest / 2;
    if (m < 0) m = 0;
    fLabels[0]->setBounds(sk.fEdgeMargin, 0, m, H);
    fLabels[1]->setBounds(W - sk.fEdgeMargin - m, 0, m, H);
    if (fLabelCount == 3) fLabels[2]->setBounds(sk.fEdgeMargin + m + sk.fIntraMargin, 0, e, H);
    fIndicator.set(0, 0, 0, 0);
    fMenuIndicator.set(0, 0, 0, 0);
    if (fLabelCount == 2 && e > 0) {
        int32_t right = W - sk.fEdgeMargin - m - sk.fIntraMargin;
        if (h > H) h = H;
        fIndicator.set(right - e, (H - h) / 2, right, (H - h) / 2 + h);
        if (menu) {
            int32_t mh = skin->part(kFourMenu).fHeight << 16;
            if (mh > H) mh = H;
            int32_t mr = fIndicator.left - sk.fIntraMargin;
            fMenuIndicator.set(mr - menu, (H - mh) / 2, mr, (H - mh) / 2 + mh);
        }
    }
}

bool NqSoftKeyView::keyHasFunction(uint16_t key, NqImage** image) const {
    if (image) *image = nullptr;
    NqAppContainer* ac = getRootAC();
    NqSKHandler* handler = ac ? ac->getSKHandler() : nullptr;
    if (!handler) return false;
    NqViewLayer* top = ac->getTopLayer(nullptr);
    NqView* focus = top ? top->getFocusView() : nullptr;
    // The container's answer: an entry, a contextual set or the menu behind the key, with the
    // key's icon (the entry's picture, else its intent's icon; the menu's for the menu).
    if (image || key == kMenuKey || gCenterKeyStyle == 1)
        return handler->handleKey(key, focus, NqSKHandler::kQuery, image);
    // The application's own entries on the key (by its intents).
    return handler->findKey(key) != nullptr;
}

bool NqSoftKeyView::HandleEvent(NqEvent* e) {
    // A changed indicator state redraws the indicator rectangles only.
    if (e->getType() == kAppStatus_NqEvent &&
        (NqAppStatusEvent::GetStatus(e) & NqViewLayer::kIndicator_Status) &&
        (gScrollStyle == 1 || gScrollStyle == 2 || gCenterKeyStyle == 4)) {
        if (!fIndicator.isEmpty()) invalidateRect(&fIndicator);
        if (!fMenuIndicator.isEmpty()) invalidateRect(&fMenuIndicator);
        return true;
    }
    return NqView::HandleEvent(e);
}

void NqSoftKeyView::TwoWayStates(uint32_t bits, int32_t* top, int32_t* bottom) {
    *top = bits & 1 ? 0 : 2;
    *bottom = bits & 2 ? 1 : 3;
}

void NqSoftKeyView::onDraw(NqCanvas* canvas) {
    NqWidgetSkin skin(this);
    NqRect r;
    getLocalBounds(&r);
    if (skin) skin->drawBackground(NqUISkin::kSoftKeys_BGType, canvas, r);
    // The labels show what the handler put on the keys: its positions are left, right and,
    // with three keys, centre.
    NqAppContainer* ac = getRootAC();
    NqSKHandler* handler = ac ? ac->getSKHandler() : nullptr;
    for (int32_t i = 0; handler && i < fLabelCount; i++) {
        NqSKItem* item = handler->labelItem(i);
        fLabels[i]->setLabel(item ? item->getLabel() : nullptr, item ? item->getImage() : nullptr);
    }
    NqViewLayer* top = ac ? ac->getTopLayer(nullptr) : nullptr;
    if (!skin || !top || fIndicator.isEmpty()) return;
    uint32_t bits = top->getIndicatorBits();
    if (gScrollStyle == 1) {
        // Two-way: up at the top, down at the bottom.
        int32_t upState, downState;
        TwoWayStates(bits, &upState, &downState);
        int32_t pw = skin->part(kTwoWay).fWidth << 16, ph = skin->part(kTwoWay).fHeight << 16;
        int32_t x = fIndicator.left + (fIndicator.width() - pw) / 2;
        skin->drawPartAt(canvas, x, fIndicator.top, kTwoWay, upState);
        skin->drawPartAt(canvas, x, fIndicator.bottom - ph, kTwoWay, downState);
        return;
    }
    if (gScrollStyle != 2 && gCenterKeyStyle == 0) return;
    drawFourWay(canvas, skin, gScrollStyle == 2 ? bits : 0);
}

void NqSoftKeyView::drawFourWay(NqCanvas* canvas, const NqUISkin* skin, uint32_t bits) {
    // The centre key's function by the handset's style; style 4 shows the select entry's image
    // in place of the centre piece.
    bool center = false;
    NqImage* image = nullptr;
    switch (gCenterKeyStyle) {
    case 1:
    case 2:
        center = keyHasFunction(kSelectKey, nullptr);
        break;
    case 3:
        center = keyHasFunction(kSelectKey, nullptr) && keyHasFunction(kMenuKey, nullptr);
        break;
    case 4:
        center = keyHasFunction(kSelectKey, &image);
        break;
    default:
        break;
    }
    auto centred = [&](const NqRect& r, int32_t part, int32_t* x, int32_t* y) {
        *x = r.left + (r.width() - (skin->part(part).fWidth << 16)) / 2;
        *y = r.top + (r.height() - (skin->part(part).fHeight << 16)) / 2;
    };
    int32_t x, y;
    centred(fIndicator, kFourBackground, &x, &y);
    skin->drawPartAt(canvas, x, y, kFourBackground, 0);
    if (center && !image) {
        centred(fIndicator, kFourCenter, &x, &y);
        skin->drawPartAt(canvas, x, y, kFourCenter, 0);
    }
    if (!fMenuIndicator.isEmpty() && keyHasFunction(kMenuKey, nullptr))
        skin->drawPartAt(canvas, fMenuIndicator.left, fMenuIndicator.top, kFourMenu, 0);
    // The directions: N at the top, S at the bottom, E right and W left, each centred across.
    for (int32_t d = 0; d < 4; d++) {
        if (!(bits >> d & 1)) continue;
        int32_t part = kFourN + d;
        int32_t pw = skin->part(part).fWidth << 16, ph = skin->part(part).fHeight << 16;
        int32_t cx = fIndicator.left + (fIndicator.width() - pw) / 2;
        int32_t cy = fIndicator.top + (fIndicator.height() - ph) / 2;
        if (d == 0) skin->drawPartAt(canvas, cx, fIndicator.top, part, 0);
        if (d == 1) skin->drawPartAt(canvas, cx, fIndicator.bottom - ph, part, 0);
        if (d == 2) skin->drawPartAt(canvas, fIndicator.right - pw, cy, part, 0);
        if (d == 3) skin->drawPartAt(canvas, fIndicator.left, cy, part, 0);
    }
    if (image) {
        NqRect r;
        getLocalBounds(&r);
        int32_t iw = nq_image_width(image) << 16, ih = nq_image_height(image) << 16;
        hsGBitmap b;
        b.SetConfigAndSize(hsGBitmap::kConfigARGB32, nq_image_width(image), nq_image_height(image));
        b.SetPixels(nq_image_pixels(image));
        canvas->drawBitmap(b, r.left + (r.width() - iw) / 2, r.top + (r.height() - ih) / 2, 255);
        b.SetPixels(nullptr);
        image->Release();
    }
}
