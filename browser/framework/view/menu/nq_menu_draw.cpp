// Menu drawing: the frame, the details pane and the visible items, each laid out from the
// elements of its state box; measuring boxes; placing sizes in cells; tagged texts.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/menu/NqTextMarquee.h"
#include "browser/framework/view/menu/nq_menu_zoom.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/skin/nq_image.h"

namespace {

constexpr int32_t kOne = 0x10000;
using E = NqMenuElement;

int32_t whole(int32_t v) {
    return v & ~0xFFFF;
}

void stroke_rect(NqCanvas* canvas, const NqRect& r, int32_t w, uint32_t color) {
    NqRect e;
    e.set(r.left, r.top, r.right, r.top + w);
    canvas->drawRect(e, color);
    e.set(r.left, r.bottom - w, r.right, r.bottom);
    canvas->drawRect(e, color);
    e.set(r.left, r.top + w, r.left + w, r.bottom - w);
    canvas->drawRect(e, color);
    e.set(r.right - w, r.top + w, r.right, r.bottom - w);
    canvas->drawRect(e, color);
}

int32_t main_size(const E* el, bool vertical) {
    return vertical ? el->fHeight : el->fWidth;
}

// The box's inner area in a cell.
NqRect inner_area(const NqMenuBoxElement& box, const NqRect& cell) {
    NqRect a;
    a.set(cell.left + box.fInsets[0], cell.top + box.fInsets[1], cell.right - box.fInsets[2],
          cell.bottom - box.fInsets[3]);
    return a;
}

// The cell of a child of main length m, cut from what is left of the box's inner area.
NqRect child_cell(const NqMenuBoxElement& box, int32_t m, NqRect* area) {
    NqRect& a = *area;
    NqRect c = a;
    if (m <= 0) return c;
    bool v = box.fVertical;
    // A cell may reach past what is left, but the area never moves past its other edge.
    if (box.fAlign == NqMenuBoxElement::kBoxStart) {
        if (v) {
            c.bottom = c.top + m;
            a.top = m < a.bottom - a.top ? a.top + m : a.bottom;
        } else {
            c.right = c.left + m;
            a.left = m < a.right - a.left ? a.left + m : a.right;
        }
    } else if (box.fAlign == NqMenuBoxElement::kBoxEnd) {
        if (v) {
            c.top = c.bottom - m;
            a.bottom = m < a.bottom - a.top ? a.bottom - m : a.top;
        } else {
            c.left = c.right - m;
            a.right = m < a.right - a.left ? a.right - m : a.left;
        }
    } else {
        NQ_ASSERT_MSG(false, "!\"box align center\"");
    }
    return c;
}

} // namespace

// --- tagged text -----------------------------------------------------------------------------

int32_t NqMenu_TaggedRuns(const char* text, int32_t length, uint32_t style, NqMenuTaggedRun* runs,
                          int32_t max) {
    int32_t n = 0;
    auto add = [&](const char* t, int32_t len) {
        if (len <= 0) return;
        if (n < max) runs[n] = NqMenuTaggedRun{t, len, style};
        n++;
    };
    int32_t i = 0;
    while (i < length && text[i]) {
        int32_t start = i;
        while (i < length && text[i] && text[i] != '<' && text[i] != '&')
            i++;
        add(text + start, i - start);
        if (i >= length || !text[i]) break;
        char open = text[i], close = open == '<' ? '>' : ';';
        int32_t end = i + 1;
        while (end < length && text[end] && text[end] != close)
            end++;
        // An opening with no end before the text runs out ends the text there.
        if (end >= length || !text[end]) break;
        const char* word = text + i + 1;
        int32_t wlen = end - i - 1;
        auto is = [&](const char* w) {
            return int32_t(strlen(w)) == wlen && memcmp(word, w, size_t(wlen)) == 0;
        };
        if (open == '<') {
            static const struct {
                const char* tag;
                uint32_t bit;
            } kTags[] = {{"b", 1}, {"i", 2}, {"u", 4}};
            bool known = false;
            for (const auto& t : kTags) {
                char closing[4] = {'/', t.tag[0], 0, 0};
                if (is(t.tag)) {
                    style |= t.bit;
                    known = true;
                } else if (is(closing)) {
                    style &= ~t.bit;
                    known = true;
                }
            }
            if (!known) break;
        } else if (is("lt")) {
            add("<", 1);
        } else if (is("gt")) {
            add(">", 1);
        } else if (is("amp")) {
            add("&", 1);
        } else {
            break;
        }
        i = end + 1;
    }
    return n;
}

// --- the menu --------------------------------------------------------------------------------

void NqMenuViewCore::draw(NqCanvas* canvas) {
    fMarqueeTaken = false;
    NqAutoCanvasRestore restore(canvas);
    NqRect bounds;
    fView->getLocalBounds(&bounds);
    if (!canvas->clipRect(bounds)) return;
    if (fFramed) stroke_rect(canvas, bounds, kOne, 0xFF000000);
    if (!fDetailsArea.isEmpty() && fSelection < fCount) {
        if (const NqMenuBoxElement* d = fSkin.find(&NqMenuViewSkin::fDetails))
            drawItem(canvas, *d, fDetailsArea, fSelection);
    }
    if (fItemArea.isEmpty()) return;
    NqAutoCanvasRestore inner(canvas);
    if (!canvas->clipRect(fItemArea)) return;
    drawItems(canvas, fItemArea);
}

const NqMenuBoxElement* NqMenuViewCore::boxFor(uint16_t item) {
    return boxFor(item == fSelection, isDisabled(item));
}

const NqMenuBoxElement* NqMenuViewCore::boxFor(bool selected, bool disabled) {
    const NqMenuBoxElement* b = nullptr;
    if (selected && disabled) b = fSkin.find(&NqMenuViewSkin::fDisabledSelected);
    if (!b && selected) b = fSkin.find(&NqMenuViewSkin::fSelected);
    if (!b && disabled) b = fSkin.find(&NqMenuViewSkin::fDisabled);
    if (!b) b = fSkin.find(&NqMenuViewSkin::fNormal);
    return b;
}

void NqMenuViewCore::drawItems(NqCanvas* canvas, const NqRect& clip) {
    NqUISkin* ui = fView->uiSkin();
    if (!isGrid()) {
        if (fSkin.fOpaque) canvas->drawRect(clip, 0xFFA5BDDE);
        if (!fCount && !fSkin.fTextHint.isEmpty() && ui) {
            const NqUISkinFont& f = ui->font(NqUISkin::kGhost_FontType);
            NqPaint paint;
            paint.setColor(f.fColor);
            if (f.fSize) paint.setTextSize(int32_t(f.fSize) << 16);
            paint.setFontStyle(f.fStyle & NqPaint::kFontStyleMask);
            canvas->drawText(fSkin.fTextHint.text(), fSkin.fTextHint.length(),
                             (fItemArea.left + fItemArea.right) / 2,
                             (fItemArea.top + fItemArea.bottom) / 2, paint,
                             NqCanvas::kHCenterAnchor | NqCanvas::kVCenterAnchor);
        }
        if (!fVisibleRows || fCache.fSize <= 0) return;
        NQ_ASSERT(fCache.fYsValid);
        if (!fCache.fYsValid) computeRowPositions();
        const NqMenuBoxElement* sep = fSkin.find(&NqMenuViewSkin::fSeparator);
        for (int32_t row = 0; row < fVisibleRows && row < fCache.fSize; row++) {
            int32_t top = fItemArea.top + (row ? fCache.fItems[row - 1] : 0);
            if (fItemArea.top + fCache.fItems[row] <= clip.top) continue;
            if (top >= clip.bottom) break;
            uint16_t item = itemOnRow(row);
            if (item == kInvalidIndex) continue;
            NqRect cell;
            cell.set(fItemArea.left, top, fItemArea.right, top + fNormalSize[1]);
            if (item >= fCount) {
                // The gap after the last item of an oem2 list.
                if (sep) {
                    int32_t y = whole(top + (fNormalSize[1] - sep->fHeight) / 2);
                    NqRect s;
                    s.set(cell.left, y, cell.right, y + sep->fHeight);
                    drawItem(canvas, *sep, s, 0);
                }
                continue;
            }
            if (const NqMenuBoxElement* b = boxFor(item)) drawItem(canvas, *b, cell, item);
            if (sep && hasSeparator(item)) {
                NqRect s;
                s.set(cell.left, cell.bottom, cell.right, cell.bottom + sep->fHeight);
                drawItem(canvas, *sep, s, item);
            }
        }
        return;
    }
    const NqMenuBoxElement* normal = fSkin.find(&NqMenuViewSkin::fNormal);
    const NqMenuBoxElement* selected = fSkin.find(&NqMenuViewSkin::fSelected);
    for (int32_t r = 0; r < fVisibleRows; r++)
        for (int32_t c = 0; c < fVisibleCols; c++) {
            int32_t item = (fTop + r) * fTotalCols + fFirstCol + c;
            if (item >= fCount) return;
            NqRect cell;
            int32_t x = fItemArea.left + c * fNormalSize[0], y = fItemArea.top + r * fNormalSize[1];
            cell.set(x, y, x + fNormalSize[0], y + fNormalSize[1]);
            const NqMenuBoxElement* b = item == fSelection && selected ? selected : normal;
            if (b) drawItem(canvas, *b, cell, uint16_t(item));
        }
}

bool NqMenuViewCore::elementHidden(const NqMenuElement* el) {
    switch (el->fType) {
    case E::kIndexElement:
        return !fSkin.fIndexNumbers;
    case E::kTextElement:
        return fCache.fStringCount == 0;
    case E::kImageElement:
        return fCache.fImageCount == 0;
    case E::kMarkElement:
        return static_cast<const NqMenuMarkElement*>(el)->fStyle == NqMenuMarkElement::kCheck
                   ? !hasField(kCheckmarkField)
                   : !hasField(kChildmarkField);
    default:
        return false;
    }
}

void NqMenuViewCore::paintFor(const NqMenuTextElement* t, NqPaint* paint) {
    if (NqUISkin* ui = fView->uiSkin()) {
        const NqUISkinFont& f = ui->font(NqUISkin::kNormal_FontType);
        paint->setColor(f.fColor);
        if (f.fSize) paint->setTextSize(int32_t(f.fSize) << 16);
    }
    if (t->fFontColor) paint->setColor(t->fFontColor);
    if (t->fFontSize > 0) paint->setTextSize(t->fFontSize);
}

// The main length each flexible child of a box gets in a cell: the free length (the box's own,
// else the cell's, less its insets and every sized child's) shared equally.
int32_t NqMenuViewCore::flexibleShare(const NqMenuBoxElement& box, const NqRect& cell) {
    bool v = box.fVertical;
    int32_t mainInsets = v ? box.fInsets[1] + box.fInsets[3] : box.fInsets[0] + box.fInsets[2];
    int32_t boxMain = v ? box.fHeight : box.fWidth;
    int64_t free = int64_t(boxMain ? boxMain : (v ? cell.height() : cell.width())) - mainInsets;
    int32_t flexible = 0;
    const NqMenuElementList& list = *box.fList;
    for (int32_t i = 0; i < list.count(); i++) {
        const E* el = list.at(i);
        if (elementHidden(el)) continue;
        int32_t m = main_size(el, v);
        if (el->fType == E::kRectElement && m < 0) {
            auto* r = static_cast<const NqMenuRectElement*>(el);
            free -= v ? r->fInsets[1] + r->fInsets[3] : r->fInsets[0] + r->fInsets[2];
        } else if (m > 0) {
            free -= m;
        } else if (m == 0) {
            flexible++;
        }
    }
    if (free < 0) free = 0;
    return flexible ? int32_t(free / flexible) : 0;
}

void NqMenuViewCore::indexPaintFor(const NqMenuIndexElement* ix, NqPaint* paint) {
    if (NqUISkin* ui = fView->uiSkin()) {
        const NqUISkinFont& f = ui->font(NqUISkin::kNormal_FontType);
        if (f.fSize) paint->setTextSize(int32_t(f.fSize) << 16);
    }
    paint->setFontStyle(NqPaint::kBold);
    if (ix->fFontSize > 0) paint->setTextSize(ix->fFontSize);
}

uint32_t NqMenuViewCore::textStyle(const NqMenuTextElement* t, uint16_t item) {
    if (t->fStyleIndex >= 0 && t->fStyleIndex < fCache.fIntegerCount)
        return uint32_t(fCache.GetInteger(item, t->fStyleIndex));
    if (hasField(kTextStyleField)) return uint32_t(fieldInt(kTextStyleField, item));
    return t->fFontStyle;
}

void NqMenuViewCore::drawItem(NqCanvas* canvas, const NqMenuBoxElement& box, const NqRect& cell,
                              uint16_t item) {
    if (!box.fList) return;
    bool selected = item == fSelection;
    bool disabled = item < fCount && isDisabled(item);
    bool v = box.fVertical;
    NqRect a = inner_area(box, cell);
    int32_t share = flexibleShare(box, cell);
    const NqMenuElementList& list = *box.fList;
    NqUISkin* ui = fView->uiSkin();
    for (int32_t i = 0; i < list.count(); i++) {
        const E* el = list.at(i);
        if (elementHidden(el)) continue;
        int32_t m = main_size(el, v);
        if (m == 0) m = share;
        NqRect c = child_cell(box, m, &a);
        switch (el->fType) {
        case E::kBox:
            drawItem(canvas, *static_cast<const NqMenuBoxElement*>(el), c, item);
            break;
        case E::kRectElement: {
            auto* r = static_cast<const NqMenuRectElement*>(el);
            int32_t topInset = r->fInsets[1], bottomInset = r->fInsets[3];
            if (r->fStyle == NqMenuRectElement::kPopup && fBalloonAbove) {
                topInset = r->fInsets[3];
                bottomInset = r->fInsets[1];
            }
            c.set(c.left + r->fInsets[0], c.top + topInset, c.right - r->fInsets[2],
                  c.bottom - bottomInset);
            if (r->fShow == NqMenuRectElement::kShowEven && !(item & 1)) break;
            if (r->fShow == NqMenuRectElement::kShowOdd && (item & 1)) break;
            switch (r->fStyle) {
            case NqMenuRectElement::kFocus: {
                canvas->drawRect(c, r->fColor);
                NqRect line;
                line.set(c.left, c.bottom - kOne, c.right, c.bottom);
                canvas->drawRect(line, r->fAltColor);
                break;
            }
            case NqMenuRectElement::kSolid:
                canvas->drawRect(c, r->fColor);
                break;
            case NqMenuRectElement::kFrame:
                stroke_rect(canvas, c, 2 * kOne, r->fColor);
                break;
            case NqMenuRectElement::kGradient:
                canvas->drawLinearGradient(c, 0, r->fColor, r->fAltColor);
                break;
            case NqMenuRectElement::kBg:
                if (!ui || !ui->drawBackground(NqUISkin::kMenu_BGType, canvas, c))
                    invalidateItemArea();
                break;
            case NqMenuRectElement::kEndcaps:
                if (ui) {
                    int32_t w, h;
                    ui->getPartSize(14, &w, &h);
                    NqRect l{c.left, c.top, c.left + w, c.bottom};
                    NqRect rr{c.right - w, c.top, c.right, c.bottom};
                    NqRect mid{c.left + w, c.top, c.right - w, c.bottom};
                    ui->drawPart(canvas, l, 14, disabled ? 2 : 0);
                    ui->drawPart(canvas, rr, 14, disabled ? 3 : 1);
                    ui->drawPart(canvas, mid, 15, disabled ? 1 : 0);
                }
                break;
            case NqMenuRectElement::kPopup:
                if (ui)
                    ui->drawFrame(canvas, c, NqUISkin::kBalloonFrame_Part, fBalloonAbove ? 1 : 0,
                                  fSkin.fBalloonBgColor, 0);
                break;
            case NqMenuRectElement::kSeparator: {
                int32_t y = whole((c.top + c.bottom) / 2);
                NqRect line;
                line.set(c.left + 2 * kOne, y, c.right - 2 * kOne, y + kOne);
                canvas->drawRect(line, 0xFF000000);
                break;
            }
            case NqMenuRectElement::kTab:
                if (ui) {
                    int32_t w, h;
                    ui->getPartSize(43, &w, &h);
                    NqRect l{c.left, c.top, c.left + w, c.bottom};
                    NqRect rr{c.right - w, c.top, c.right, c.bottom};
                    NqRect mid{c.left + w, c.top, c.right - w, c.bottom};
                    ui->drawPart(canvas, l, 43, selected ? 0 : 2);
                    ui->drawPart(canvas, rr, 43, selected ? 1 : 3);
                    ui->drawPart(canvas, mid, 44, selected ? 0 : 1);
                }
                break;
            default:
                NQ_ASSERT_MSG(false, "!\"bad rect style\"");
            }
            break;
        }
        case E::kImagePartElement: {
            auto* p = static_cast<const NqMenuImagePartElement*>(el);
            if (p->fBaseline) c.top = c.top + p->fBaseline - p->fHeight;
            c.bottom = c.top + p->fHeight;
            NQ_ASSERT(p->fWidth == c.width());
            NqRect src{p->fX, p->fY, p->fX + (p->fWidth >> 16), p->fY + (p->fHeight >> 16)};
            if (ui) ui->drawBitmapRect(canvas, p->fBitmap, src, c);
            break;
        }
        case E::kMarkElement: {
            if (item >= fCount || !ui) break;
            auto* mk = static_cast<const NqMenuMarkElement*>(el);
            bool on = mk->fStyle == NqMenuMarkElement::kCheck ? fieldInt(kCheckmarkField, item)
                                                              : fieldInt(kChildmarkField, item);
            if (!on) break;
            int32_t part = mk->fStyle == NqMenuMarkElement::kCheck ? 12 : 13;
            int32_t w, h;
            ui->getPartSize(part, &w, &h);
            alignInCell(&c, w, h, el->fAlign, 0, v);
            ui->drawPart(canvas, c, part, selected ? 1 : disabled ? 2 : 0);
            break;
        }
        case E::kIndexElement: {
            int32_t number = item < fCount ? indexNumberOf(item) : -1;
            if (number < 0) break;
            auto* ix = static_cast<const NqMenuIndexElement*>(el);
            if (!selected && ui) {
                int32_t w, h;
                ui->getPartSize(17, &w, &h);
                ui->drawPartAt(canvas, whole(c.left + (c.width() - w) / 2),
                               whole(c.top + (c.height() - h) / 2), 17, disabled ? 1 : 0);
            }
            int32_t parts = fSkin.fIndexNumberParts;
            if (ix->fStyle == 1 && parts != NqMenuViewSkin::kNoIndexNumbers && ui) {
                int32_t w, h;
                ui->getPartSize(16, &w, &h);
                int32_t state =
                    number + (selected ? (parts == NqMenuViewSkin::k12_IndexNumbers ? 12 : 10) : 0);
                ui->drawPartAt(canvas, whole(c.left + (c.width() - w) / 2),
                               whole(c.top + (c.height() - h) / 2), 16, state);
            } else {
                static const char kChars[] = "1234567890*#";
                NqPaint paint;
                indexPaintFor(ix, &paint);
                paint.setColor(ix->fFontColor);
                canvas->drawText(&kChars[number], 1, (c.left + c.right) / 2, (c.top + c.bottom) / 2,
                                 paint, NqCanvas::kHCenterAnchor | NqCanvas::kVCenterAnchor);
            }
            break;
        }
        case E::kTextElement: {
            if (item >= fCount) break;
            auto* t = static_cast<const NqMenuTextElement*>(el);
            const NqString& s = fCache.GetString(item, t->fIndex);
            if (s.isEmpty()) break;
            int32_t baseline = box.fTextBaseline ? box.fTextBaseline : fSkin.fTextBaseline;
            int32_t x = c.left + t->fIndent, y = c.top + baseline, width = c.width() - t->fIndent;
            NqPaint paint;
            paintFor(t, &paint);
            if (fTaggedText || t->fFontStyle == NqMenuTextElement::kTaggedStyle) {
                NqMenuTaggedRun runs[32];
                int32_t n = NqMenu_TaggedRuns(s.text(), s.length(), 0, runs, 32);
                for (int32_t k = 0; k < n && k < 32; k++) {
                    paint.setFontStyle(runs[k].fStyle & NqPaint::kFontStyleMask);
                    canvas->drawText(runs[k].fText, runs[k].fLength, x, y, paint, 0);
                    x += paint.measureText(runs[k].fText, runs[k].fLength, nullptr, nullptr);
                }
                break;
            }
            paint.setFontStyle(textStyle(t, item) & NqPaint::kFontStyleMask);
            uint32_t anchor = el->fAlign == E::kAlignStart    ? NqCanvas::kLeftAnchor
                              : el->fAlign == E::kAlignCenter ? NqCanvas::kHCenterAnchor
                                                              : NqCanvas::kRightAnchor;
            if (t->fCrop == NqMenuTextElement::kCropEllipsis) {
                canvas->drawTextEllipsis(s.text(), s.length(), x, y, width, paint, anchor);
            } else if (t->fCrop == NqMenuTextElement::kCropScroll) {
                // The menu's one marquee scrolls the first text of a paint that does not fit;
                // the others show cut.
                bool fits = paint.measureText(s.text(), s.length(), nullptr, nullptr) <= width;
                if (fits || fMarqueeTaken) {
                    canvas->drawTextEllipsis(s.text(), s.length(), x, y, width, paint, anchor);
                } else {
                    fMarqueeTaken = true;
                    if (!fMarquee) fMarquee = new NqTextMarquee(fView, 2);
                    fMarquee->drawText(canvas, s.text(), s.length(), x, y, width, paint, anchor);
                }
            } else {
                int32_t ax = anchor == NqCanvas::kLeftAnchor      ? x
                             : anchor == NqCanvas::kHCenterAnchor ? x + width / 2
                                                                  : x + width;
                canvas->drawText(s.text(), s.length(), ax, y, paint, anchor);
            }
            break;
        }
        case E::kImageElement: {
            auto* im = static_cast<const NqMenuImageElement*>(el);
            NqMenuImageHolder* h = item < fCount ? fCache.GetImage(item, im->fIndex) : nullptr;
            if (!h || !h->fImage) break;
            c.left += im->fIndent;
            int32_t iw = nq_image_width(h->fImage) << 16, ih = nq_image_height(h->fImage) << 16;
            int32_t baseline = box.fImageBaseline ? box.fImageBaseline : fSkin.fImageBaseline;
            NqImageSize natural{};
            if (el->fWidth > 0 && el->fHeight > 0 && h->fImage->getSize(&natural) &&
                !natural.isEmpty()) {
                // A picture in a sized element (a row's thumbnail) is drawn through the image,
                // which decodes it when needed, scaled down into the element when larger, its
                // proportions kept.
                int64_t sw = natural.width, sh = natural.height;
                if (sw > el->fWidth || sh > el->fHeight) {
                    sh = int64_t(natural.height) * el->fWidth / natural.width;
                    sw = el->fWidth;
                    if (sh > el->fHeight) {
                        sh = el->fHeight;
                        sw = int64_t(natural.width) * el->fHeight / natural.height;
                    }
                }
                alignInCell(&c, int32_t(sw < 0x10000 ? 0x10000 : sw),
                            int32_t(sh < 0x10000 ? 0x10000 : sh), el->fAlign, baseline, v);
                h->fView = fView;
                h->fRect = c;
                h->fImage->drawIn(canvas, c, 255, false);
                break;
            }
            if (el->fAlign == E::kAlignStart && !baseline)
                c.set(c.left, c.top, c.left + iw, c.top + ih);
            else
                alignInCell(&c, iw, ih, el->fAlign, baseline, v);
            h->fView = fView;
            h->fRect = c;
            hsGBitmap b;
            b.SetConfigAndSize(hsGBitmap::kConfigARGB32, nq_image_width(h->fImage), nq_image_height(h->fImage));
            b.SetPixels(nq_image_pixels(h->fImage));
            canvas->drawBitmap(b, c.left, c.top, 255);
            b.SetPixels(nullptr);
            break;
        }
        default:
            break;
        }
    }
}

// --- where texts ink --------------------------------------------------------------------------

void NqMenuViewCore::textInk(const NqMenuBoxElement& box, const NqRect& cell, uint16_t item,
                             int32_t* top, int32_t* bottom) {
    if (!box.fList) return;
    auto reach = [&](const NqPaint& paint, int32_t y, bool centred) {
        hsGFixed ascent = 0, descent = 0;
        paint.getFontMetrics(&ascent, &descent);
        if (centred) y -= hsGFixed((int64_t(ascent) + descent) / 2);
        // An overline is stroked along the centre of the ascent's pixel row.
        int32_t over = paint.getFontStyle() & NqPaint::kOverline_FontStyle
                           ? paint.getTextSize() / 32 + kOne / 2
                           : 0;
        if (y + ascent - over < *top) *top = y + ascent - over;
        if (y + descent > *bottom) *bottom = y + descent;
    };
    NqRect a = inner_area(box, cell);
    int32_t share = flexibleShare(box, cell);
    const NqMenuElementList& list = *box.fList;
    for (int32_t i = 0; i < list.count(); i++) {
        const E* el = list.at(i);
        if (elementHidden(el)) continue;
        int32_t m = main_size(el, box.fVertical);
        if (m == 0) m = share;
        NqRect c = child_cell(box, m, &a);
        if (el->fType == E::kBox) {
            textInk(*static_cast<const NqMenuBoxElement*>(el), c, item, top, bottom);
        } else if (el->fType == E::kTextElement) {
            auto* t = static_cast<const NqMenuTextElement*>(el);
            int32_t baseline = box.fTextBaseline ? box.fTextBaseline : fSkin.fTextBaseline;
            NqPaint paint;
            paintFor(t, &paint);
            if (fTaggedText || t->fFontStyle == NqMenuTextElement::kTaggedStyle) {
                // The runs' styles come from the tags: the plainest and the fullest.
                reach(paint, c.top + baseline, false);
                paint.setFontStyle(NqPaint::kBold | NqPaint::kItalic | NqPaint::kUnderline);
            } else {
                paint.setFontStyle(textStyle(t, item) & NqPaint::kFontStyleMask);
            }
            reach(paint, c.top + baseline, false);
        } else if (el->fType == E::kIndexElement) {
            auto* ix = static_cast<const NqMenuIndexElement*>(el);
            NqUISkin* ui = fView->uiSkin();
            if (indexNumberOf(item) < 0 ||
                (ix->fStyle == 1 && fSkin.fIndexNumberParts != NqMenuViewSkin::kNoIndexNumbers &&
                 ui))
                continue;
            NqPaint paint;
            indexPaintFor(ix, &paint);
            reach(paint, (c.top + c.bottom) / 2, true);
        }
    }
}

void NqMenuViewCore::inkRect(uint16_t item, NqRect* r) {
    if (item >= fCount) return;
    // Texts are drawn from their baselines without a clip: what they ink above or below the
    // item's rectangle in either of its states is the item's too.
    int32_t top = r->top, bottom = r->bottom;
    bool disabled = !isGrid() && isDisabled(item);
    for (int32_t selected = 0; selected < 2; selected++)
        if (const NqMenuBoxElement* b = boxFor(selected != 0, disabled))
            textInk(*b, *r, item, &top, &bottom);
    if (top < r->top) r->top = whole(top) > fItemArea.top ? whole(top) : fItemArea.top;
    if (bottom > r->bottom) {
        int32_t b = whole(bottom + kOne - 1);
        r->bottom = b < fItemArea.bottom ? b : fItemArea.bottom;
    }
}

void NqMenuViewCore::alignInCell(NqRect* cell, int32_t w, int32_t h, int32_t align,
                                 int32_t baseline, bool vertical) {
    NqRect& c = *cell;
    auto centre = [&](int32_t cw, int32_t ch) {
        int32_t x = c.left + ((c.width() - cw) / 2 / kOne) * kOne;
        int32_t y = c.top + ((c.height() - ch) / 2 / kOne) * kOne;
        c.set(x, y, x + cw, y + ch);
    };
    auto stretch = [&]() {
        if (w <= 0 || h <= 0) return;
        int64_t sw = int64_t(c.width()) * h, sh = int64_t(c.height()) * w;
        int32_t cw, ch;
        if (sw <= sh) {
            cw = c.width();
            ch = int32_t(int64_t(h) * c.width() / w);
        } else {
            ch = c.height();
            cw = int32_t(int64_t(w) * c.height() / h);
        }
        centre(cw, ch);
    };
    bool fits = w <= c.width() && h <= c.height();
    switch (align) {
    case E::kAlignCenter:
        centre(w, h);
        return;
    case E::kAlignStretch:
        stretch();
        return;
    case E::kAlignShrink:
        if (fits)
            centre(w, h);
        else
            stretch();
        return;
    case E::kAlignMiddleShrink:
        if (!fits) {
            stretch();
            return;
        }
        align = E::kAlignMiddle;
        [[fallthrough]];
    case E::kAlignStart:
    case E::kAlignMiddle:
    case E::kAlignEnd: {
        int32_t mainLen = vertical ? c.height() : c.width(), size = vertical ? h : w;
        int32_t start = vertical ? c.top : c.left;
        int32_t pos = align == E::kAlignStart    ? start
                      : align == E::kAlignMiddle ? start + whole((mainLen - size) / 2)
                                                 : start + mainLen - size;
        int32_t crossStart = vertical ? c.left : c.top,
                crossLen = vertical ? c.width() : c.height();
        int32_t crossSize = vertical ? w : h;
        int32_t cross = baseline ? crossStart + baseline - crossSize
                                 : crossStart + whole((crossLen - crossSize) / 2);
        if (vertical)
            c.set(cross, pos, cross + w, pos + h);
        else
            c.set(pos, cross, pos + w, cross + h);
        return;
    }
    default:
        NQ_ASSERT_MSG(false, "!\"bad align\"");
    }
}

void NqMenuViewCore::measureBox(const NqMenuBoxElement& box, uint16_t item, int32_t* width,
                                int32_t* height) {
    if (box.fWidth > 0 && box.fHeight > 0) {
        *width = box.fWidth;
        *height = box.fHeight;
        return;
    }
    bool v = box.fVertical;
    int64_t mainSum = 0, cross = 0, crossExtra = 0;
    for (int32_t i = 0; box.fList && i < box.fList->count(); i++) {
        const E* el = box.fList->at(i);
        if (elementHidden(el)) continue;
        int32_t w = el->fWidth, h = el->fHeight;
        if (el->fType == E::kTextElement && w <= 0 && item < fCount) {
            auto* t = static_cast<const NqMenuTextElement*>(el);
            const NqString& s = fCache.GetString(item, t->fIndex);
            NqPaint paint;
            paintFor(t, &paint);
            int32_t ascent = 0, descent = 0;
            w = paint.measureText(s.text(), s.length(), &ascent, &descent) + t->fIndent;
            if (h <= 0) h = descent - ascent;
        } else if (el->fType == E::kImageElement && w <= 0 && item < fCount) {
            auto* im = static_cast<const NqMenuImageElement*>(el);
            NqMenuImageHolder* holder = fCache.GetImage(item, im->fIndex);
            w = (holder && holder->fImage ? nq_image_width(holder->fImage) << 16 : 0) + im->fIndent;
            if (h <= 0 && holder && holder->fImage) h = nq_image_height(holder->fImage) << 16;
        } else if (el->fType == E::kBox && (w <= 0 || h <= 0)) {
            int32_t bw, bh;
            measureBox(*static_cast<const NqMenuBoxElement*>(el), item, &bw, &bh);
            if (w <= 0) w = bw;
            if (h <= 0) h = bh;
        } else if (el->fType == E::kRectElement && main_size(el, v) < 0) {
            auto* r = static_cast<const NqMenuRectElement*>(el);
            int32_t m = v ? r->fInsets[1] + r->fInsets[3] : r->fInsets[0] + r->fInsets[2];
            mainSum += m;
            crossExtra += v ? r->fInsets[0] + r->fInsets[2] : r->fInsets[1] + r->fInsets[3];
            continue;
        }
        if (w < 0) w = 0;
        if (h < 0) h = 0;
        int64_t m = v ? h : w, x = (v ? w : h) + crossExtra;
        mainSum += m;
        if (x > cross) cross = x;
    }
    // Sizes stay below a quarter of the 16.16 range (16384 pixels).
    auto bound = [](int64_t n) { return int32_t(n < 0 ? 0 : n > 0x3FFFFFFF ? 0x3FFFFFFF : n); };
    int64_t mw = v ? cross : mainSum, mh = v ? mainSum : cross;
    *width = box.fWidth > 0 ? box.fWidth : bound(int64_t(box.fInsets[0]) + box.fInsets[2] + mw);
    *height = box.fHeight > 0 ? box.fHeight : bound(int64_t(box.fInsets[1]) + box.fInsets[3] + mh);
}
