// Views: the scroll bar's state, scrolling by key and to show a rectangle, the scroll
// indicator, focus movement and focus search.
#include "browser/framework/common/xml/nq_handset.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/NqRootView.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/view_attachments.h"

namespace {
constexpr int32_t kHalfAndOne = 0x18000; // 1.5 pixels

NqViewScrollParamsRec* params_of(const NqMTagList& tags) {
    return reinterpret_cast<NqViewScrollParamsRec*>(
        tags.find(NqView::kViewScrollParams_TagList, NqMTagList::kWord_Type));
}

// The vertical span of a view in the coordinates of an ancestor's content.
void span_in(const NqView* v, const NqView* ancestor, int32_t* top, int32_t* bottom) {
    int32_t y = 0;
    for (const NqView* p = v; p && p != ancestor; p = p->getParent()) {
        y += p->getY();
        NqPoint t;
        if (p != v && p->getScrollOffset(&t)) y += t.y;
    }
    *top = y;
    *bottom = y + v->getHeight();
}

// A view counts as visible in a window when it overlaps it after shrinking by 1.5 pixels at
// the top and the bottom (views up to 3 pixels tall are not shrunk).
bool visible_in(int32_t top, int32_t bottom, int32_t wTop, int32_t wBottom) {
    if (bottom - top > 2 * kHalfAndOne) {
        top += kHalfAndOne;
        bottom -= kHalfAndOne;
    }
    return bottom > wTop && top < wBottom;
}
} // namespace

// --- scroll bar ------------------------------------------------------------------------------

bool NqView::scrollbarShows() const {
    if (!(fPrivFlags & kHasScrollParams_PrivFlag) || nq_handset_GetScrollbarStyle() != 1)
        return false;
    NqViewScrollParamsRec* p = params_of(tagList());
    return p && p->p.fVisible;
}

void NqView::drawScrollbar(NqCanvas*) {
    // The bar is drawn by the scroll-bar widget of the skin, which comes with the widgets.
}

void NqView::getScrollRange(int32_t* position, int32_t* contentHeight, int32_t* visibleHeight) {
    NqRect cb;
    *position = *contentHeight = *visibleHeight = 0;
    if (!getContentBounds(&cb)) return;
    NqRect local;
    getLocalBounds(&local);
    *position = (local.top - cb.top) >> 16;
    *contentHeight = (cb.bottom - cb.top) >> 16;
    *visibleHeight = fHeight >> 16;
}

void NqView::setScrollbarMode(int32_t mode) {
    NqViewScrollParamsRec* p = params_of(tagList());
    if ((p && p->p.fMode == mode) || (mode == 0 && !p)) return;
    if (mode == 0) {
        tagList().remove(kViewScrollParams_TagList, NqMTagList::kWord_Type);
        delete p;
        setPrivFlag(kHasScrollParams_PrivFlag, false);
        return;
    }
    if (!p) {
        p = new NqViewScrollParamsRec;
        tagList().set(kViewScrollParams_TagList, reinterpret_cast<uintptr_t>(p),
                      NqMTagList::kWord_Type);
        setPrivFlag(kHasScrollParams_PrivFlag, true);
    }
    int32_t pos, content, visible;
    getScrollRange(&pos, &content, &visible);
    p->p.fMode = uint8_t(mode);
    p->p.fVisible = mode == 2 || visible < content;
}

void NqView::updateScrollbar() {
    NqViewScrollParamsRec* p = params_of(tagList());
    if (!p) return;
    if (p->p.fMode == 1) {
        int32_t pos, content, visible;
        getScrollRange(&pos, &content, &visible);
        bool now = visible < content;
        if (now != p->p.fVisible) {
            p->p.fVisible = now;
            if (nq_handset_GetScrollbarStyle() == 1) {
                postLayout();
                invalidate();
            }
            return;
        }
    }
    if (scrollbarShows()) invalidate();
}

// --- extents, indicator ----------------------------------------------------------------------

bool NqView::getContentExtent(int32_t* top, int32_t* bottom) const {
    NqRect cb;
    if (getContentBounds(&cb)) {
        *top = cb.top;
        *bottom = cb.bottom;
        return true;
    }
    if (!fFirstChild) return false;
    *top = fFirstChild->fY;
    NqView* last = lastChild();
    *bottom = last->fY + last->fHeight;
    return true;
}

bool NqView::getScrollIndicator(uint32_t* bits) {
    if (!(fFlags & kAutoScrollY_Flag)) return false;
    *bits = 0;
    NqRect local;
    getLocalBounds(&local);
    int32_t top, bottom;
    if (!getContentExtent(&top, &bottom) || (top >= local.top && bottom <= local.bottom)) {
        NqView* focus = getLayerFocus();
        if (!focus) return true;
        NqView* parent = focus->getParent();
        if (parent) {
            NqView* back = parent->nextFocusable(focus, false);
            NqView* fore = parent->nextFocusable(focus, true);
            if (back && back != focus) *bits |= kScrollUp_Indicator;
            if (fore && fore != focus) *bits |= kScrollDown_Indicator;
        }
        return true;
    }
    if (top < local.top) *bits |= kScrollUp_Indicator;
    if (bottom > local.bottom) *bits |= kScrollDown_Indicator;
    return true;
}

// --- focus search ----------------------------------------------------------------------------

NqView* NqView::firstFocusable(bool forward) {
    if (!isVisible()) return nullptr;
    if (canFocus()) return this;
    if (forward) {
        for (NqView* c = fFirstChild; c; c = c->nextSibling())
            if (NqView* f = c->firstFocusable(true)) return f;
    } else {
        for (NqView* c = lastChild(); c; c = c->prevSibling())
            if (NqView* f = c->firstFocusable(false)) return f;
    }
    return nullptr;
}

NqView* NqView::nextFocusable(NqView* from, bool forward) {
    NqView* parent = this;
    NqView* child = from;
    for (;;) {
        NqView* c = child ? (forward ? child->nextSibling() : child->prevSibling())
                          : (forward ? parent->fFirstChild : parent->lastChild());
        for (; c; c = forward ? c->nextSibling() : c->prevSibling())
            if (NqView* f = c->firstFocusable(forward)) return f;
        if (parent->isLayer()) return parent->canFocus() && parent->isVisible() ? parent : nullptr;
        if (!parent->fParent) return nullptr;
        child = parent;
        parent = parent->fParent;
    }
}

bool NqView::focusNextChild(NqView* from, bool forward) {
    NqView* f = nextFocusable(from, forward);
    NqViewLayer* layer = getLayer();
    if (!f || !layer) return false;
    layer->setFocus(f, forward ? kNextFocus : kPrevFocus);
    return true;
}

bool NqView::takeFocus(bool forward) {
    NqViewLayer* layer = getLayer();
    if (!layer || (!fParent && !isLayer())) return false;
    if (NqView* f = firstFocusable(forward)) {
        layer->setFocus(f, forward ? kNextFocus : kPrevFocus);
        return true;
    }
    return fParent ? fParent->focusNextChild(this, forward) : false;
}

bool NqView::focusInLayer(NqView* view, bool forward) {
    NqViewLayer* layer = getLayer();
    if (!layer) return false;
    if (!view) return takeFocus(forward);
    if (!view->canFocus() || view->getLayer() != layer) return false;
    layer->setFocus(view, kDirectFocus);
    return true;
}

bool NqView::moveFocus(bool forward) {
    if (fFlags & kAutoScrollY_Flag) {
        int32_t amount = NqScrollParameters::Current();
        if (scrollOrFocus(forward ? amount : -amount)) return true;
    } else if (!isLayer()) {
        return false;
    }
    NqView* focus = getLayerFocus();
    if (focus && focus != this)
        return focus->fParent ? focus->fParent->focusNextChild(focus, forward) : false;
    return focusNextChild(nullptr, forward);
}

bool NqView::onKey(NqEvent* e) {
    uint16_t key = NqBaseKeyEvent::GetKey(e);
    bool first = NqKeyEvent::GetRepeatCount(e) == 0;
    NqViewLayer* layer = getLayer();
    switch (key) {
    case 210:
    case 211:
        if (first && layer)
            layer->startFocusScroll(this,
                                    key == 211 ? NqViewLayer::kNextFocus : NqViewLayer::kPrevFocus);
        return false;
    case 226:
    case 227:
        if (!(fFlags & kAutoScrollY_Flag)) return false;
        if (!scrollOrFocus(key == 227 ? fHeight : -fHeight)) moveFocus(key == 227);
        return true;
    default:
        return false;
    }
}

// --- scrolling -------------------------------------------------------------------------------

bool NqView::scrollOrFocus(int32_t amount) {
    if (!(fFlags & kAutoScrollY_Flag)) return false;
    NqRect local;
    getLocalBounds(&local);
    int32_t cTop, cBottom;
    if (!getContentExtent(&cTop, &cBottom) || (cTop >= local.top && cBottom <= local.bottom))
        return false;
    if (amount > 0 && local.bottom + amount > cBottom) amount = cBottom - local.bottom;
    if (amount < 0 && local.top + amount < cTop) amount = cTop - local.top;
    if (amount <= 0 && amount >= 0) return false;
    int32_t wTop = amount < 0 ? local.top + amount : local.top;
    int32_t wBottom = amount > 0 ? local.bottom + amount : local.bottom;
    bool forward = amount > 0;
    NqViewLayer* layer = getLayer();
    NqView* focus = layer ? layer->getFocusView() : nullptr;
    bool visibleElsewhere = false;
    bool searchChildren = true;
    if (focus == this) {
        takeFocus(forward);
    } else if (focus && isAncestorOf(focus)) {
        int32_t ft, fb;
        span_in(focus, this, &ft, &fb);
        if (visible_in(ft, fb, local.top, local.bottom)) {
            visibleElsewhere = true;
            searchChildren = false;
            NqView* next = focus->fParent ? focus->fParent->nextFocusable(focus, forward) : nullptr;
            if (next && next != this && isAncestorOf(next)) {
                int32_t nt, nb;
                span_in(next, this, &nt, &nb);
                if (visible_in(nt, nb, wTop, wBottom)) {
                    layer->setFocus(next, forward ? kNextFocus : kPrevFocus);
                    return true;
                }
            }
        } else {
            takeFocus(forward);
        }
    }
    if (searchChildren) {
        NqView* taken = nullptr;
        if (forward) {
            for (NqView* c = fFirstChild; c; c = c->nextSibling()) {
                if (!c->isVisible() || !c->canFocus()) continue;
                if (c->fY < wTop + kHalfAndOne) continue;
                if (c->fY < wBottom - kHalfAndOne) taken = c;
                break;
            }
        } else {
            for (NqView* c = lastChild(); c; c = c->prevSibling()) {
                if (!c->isVisible() || !c->canFocus()) continue;
                if (c->fY + c->fHeight > wBottom - kHalfAndOne) continue;
                if (c->fY + c->fHeight > wTop + kHalfAndOne) taken = c;
                break;
            }
        }
        if (taken && layer) {
            layer->setFocus(taken, forward ? kNextFocus : kPrevFocus);
            return true;
        }
    }
    scrollBy(0, -amount);
    if (visibleElsewhere && focus && layer && layer->getFocusView() == focus) {
        int32_t ft, fb;
        span_in(focus, this, &ft, &fb);
        if (!visible_in(ft, fb, local.top + amount, local.bottom + amount)) takeFocus(forward);
    }
    return true;
}

bool NqView::scrollToShow(const NqRect& r) {
    if (!(fFlags & kAutoScrollY_Flag) || fHeight < r.bottom - r.top) return false;
    NqRect local;
    getLocalBounds(&local);
    int32_t dy = 0;
    if (r.top < local.top)
        dy = r.top - local.top;
    else if (r.bottom > local.bottom)
        dy = r.bottom - local.bottom;
    scrollBy(0, -dy);
    return true;
}

void NqView::showRect(const NqRect* rect) {
    NqRect r;
    if (rect) {
        r = *rect;
    } else {
        getLocalBounds(&r);
    }
    if (r.isEmpty()) return;
    NqRect local;
    getLocalBounds(&local);
    if (rect && !(r.left >= local.left && r.top >= local.top && r.right <= local.right &&
                  r.bottom <= local.bottom))
        scrollToShow(r);
    for (NqView* v = this; v->fParent; v = v->fParent) {
        NqPoint a, b;
        v->localToParent(NqPoint{r.left, r.top}, &a);
        v->localToParent(NqPoint{r.right, r.bottom}, &b);
        r.set(a.x, a.y, b.x, b.y);
        NqView* p = v->fParent;
        NqRect pb;
        p->getLocalBounds(&pb);
        if (r.left >= pb.left && r.top >= pb.top && r.right <= pb.right && r.bottom <= pb.bottom)
            return;
        if (p->scrollToShow(r)) return;
    }
}

void NqView::focusChanged(bool gained, NqView*, int32_t reason) {
    NqViewLayer* layer = getLayer();
    if (gained && layer) {
        bool exclusive;
        if (NqSoftKeys* keys = getSoftKeys(&exclusive))
            layer->setFocusViewSoftKeys(keys, exclusive);
    }
    if (gained) {
        if (reason == kDirectFocus) {
            showRect(nullptr);
        } else {
            int32_t strip = NqScrollParameters::Current();
            if (fHeight < strip) strip = fHeight;
            for (NqView* p = fParent; p; p = p->fParent)
                if (p->fHeight < strip) strip = p->fHeight;
            NqRect r;
            getLocalBounds(&r);
            if (reason == kNextFocus)
                r.bottom = r.top + strip;
            else
                r.top = r.bottom - strip;
            showRect(&r);
        }
    }
    invalidate();
}
