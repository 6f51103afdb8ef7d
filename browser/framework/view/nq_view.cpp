// Views: construction, the child list, geometry and attachments.
#include <cstring>

#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/NqViewBuffer.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/view_attachments.h"
#include "browser/framework/view/widget/NqViewLayout.h"

NqView* const NqView::kBehindLast = reinterpret_cast<NqView*>(intptr_t(-1));

namespace {

template <typename T> T* tag_record(const NqMTagList& tags, uint16_t tag) {
    return reinterpret_cast<T*>(tags.find(tag, NqMTagList::kWord_Type));
}
} // namespace

NqView::NqView(uint32_t flags) {
    NQ_ASSERT(NqEventSink::IDToAppCtx(this->getSinkID()) != 0);
    NQ_ASSERT((flags & ~kViewFlagsMask) == 0);
    fFlags = uint8_t(flags & kViewFlagsMask);
    markSoftKeysStale();
}

NqView::~NqView() {
    while (NqView* c = fFirstChild) {
        if (c->hasPrivFocusBit()) {
            NqViewLayer* layer = c->getLayer();
            if (layer && layer != c) layer->setFocus(nullptr, kDirectFocus);
        }
        unlink(c);
        c->Release();
    }
    NQ_ASSERT(!this->hasPrivFocusBit());
    if (isBuffered()) {
        NqViewBuffer* b = NqViewBuffer::DetachFromCache(getSinkID());
        delete b;
    } else {
        NQ_ASSERT(NqViewBuffer::DetachFromCache(getSinkID()) == nullptr);
    }
    setSoftKeys(nullptr, false);
    setLayout(nullptr, false);
    setAdorner(nullptr);
    setScrollbarMode(0);
    setContentBounds(nullptr);
    if (auto* t = tag_record<NqViewTranslate>(tagList(), kViewTranslate_TagList)) {
        tagList().remove(kViewTranslate_TagList, NqMTagList::kWord_Type);
        delete t;
    }
    setClipPath(nullptr);
    sendNotify(kDestroyed_Notify);
}

void NqView::sendNotify(uint16_t code) {
    if (ListenerCount(this) == 0) return;
    NqEvent e(kViewNotify_NqEvent, 0);
    e.setFast32(getSinkID());
    e.setFast16(code);
    SendToListeners(this, &e);
}

uint32_t NqView::NotifyViewID(const NqEvent* e) {
    return e && e->getType() == kViewNotify_NqEvent ? e->getFast32() : 0;
}

int32_t NqView::NotifyCode(const NqEvent* e) {
    return e && e->getType() == kViewNotify_NqEvent ? e->getFast16() : -1;
}

// --- default virtual operations --------------------------------------------------------------

bool NqView::getPreferredSize(NqSize*, const NqSize*) {
    return false;
}
bool NqView::reserved8() {
    return false;
}
bool NqView::getFocusRect(NqRect*) {
    return false;
}
void NqView::inflateChildren(const NqRODom*, const NqRODomNode*) {}

void NqView::inflateDone(const NqRODom*, const NqRODomNode*) {}
void NqView::click(const NqPoint& p, bool inside, uint16_t state) {
    switch (state) {
    case 0:
        penDown(p, inside);
        return;
    case 1:
        penMoved(p, inside);
        return;
    case 2:
        penUp(p, inside);
        return;
    case 3:
        doubleClick(p, inside);
        return;
    default:
        NqAssertFailed("!\"bad clickstate\"", __FILE__, __LINE__);
    }
}
void NqView::penDown(const NqPoint&, bool) {}
void NqView::penMoved(const NqPoint&, bool) {}
void NqView::penUp(const NqPoint&, bool) {}
void NqView::doubleClick(const NqPoint&, bool) {}
void NqView::onDraw(NqCanvas*) {}
void NqView::onDrawOver(NqCanvas*) {}
void NqView::layerActivated(bool) {}
void NqView::onVisibleInTreeChanged(bool) {}
void NqView::invalidateTop(const NqRect&) {}

void NqView::visibleInTreeChanged(bool shown) {
    onVisibleInTreeChanged(shown);
    for (NqView* c = fFirstChild; c; c = c->nextSibling())
        if (c->isVisible()) c->visibleInTreeChanged(shown);
}

void NqView::sizeChanged() {
    NqViewLayer* layer = getLayer();
    if (layer && layer != this && layer->getFocusView() == this) showRect(nullptr);
}

namespace {
void post_layout_proc(NqEventSink* sink, NqEvent*) {
    NqView* v = static_cast<NqView*>(sink);
    if (NqView* p = v->getParent()) p->setLocation(p->getX(), p->getY());
}
} // namespace

void NqView::postLayout() {
    NqEvent::PostTo(new NqRPCEvent(post_layout_proc, getSinkID()), getSinkID());
}

bool NqView::HandleEvent(NqEvent* e) {
    switch (e->getType()) {
    case kClick_NqEvent: {
        int32_t x = 0, y = 0;
        NqClickEvent::GetPoint(e, &x, &y);
        click(NqPoint{x, y}, containsPoint(x, y), e->getFast16());
        return true;
    }
    case kKey_NqEvent:
        return onKey(e);
    default:
        return NqEventSink::HandleEvent(e);
    }
}

// --- the tree --------------------------------------------------------------------------------

int32_t NqView::countChildren() const {
    int32_t n = 0;
    for (NqView* c = fFirstChild; c; c = c->nextSibling())
        n++;
    return n;
}

NqView* NqView::getChild(int32_t index) const {
    if (!NQ_CHECK(fFirstChild && index >= 0)) return nullptr;
    NqView* child = fFirstChild;
    while (index-- > 0) {
        child = child->fForeSibling;
        if (!NQ_CHECK(child != fFirstChild)) return nullptr;
    }
    return child;
}

int32_t NqView::indexOfChild(const NqView* view) const {
    if (!view || view->fParent != this) return -1;
    int32_t i = 0;
    for (NqView* c = fFirstChild; c; c = c->nextSibling(), i++)
        if (c == view) return i;
    return -1;
}

bool NqView::isAncestorOf(const NqView* view) const {
    for (; view; view = view->fParent)
        if (view == this) return true;
    return false;
}

void NqView::insertChild(NqView* view, NqView* behind) {
    if (!view) return;
    NQ_ASSERT(NqEventSink::IDToAppCtx(view->getSinkID()) ==
              NqEventSink::IDToAppCtx(this->getSinkID()));
    NQ_ASSERT(!view->isLayer() || this->isAC());
    // A view inserted into itself or below itself would make the tree a cycle.
    if (!NQ_CHECK_MSG(!view->isAncestorOf(this), "view inserted into its own subtree")) return;
    if (behind && behind != kBehindLast && !NQ_CHECK(behind->fParent == this)) return;
    view->AddRef();
    if (view->fParent) view->fParent->removeChild(view);
    NQ_ASSERT(view->fForeSibling == nullptr);
    NQ_ASSERT(view->fHindSibling == nullptr);
    if (!fFirstChild) {
        fFirstChild = view->fForeSibling = view->fHindSibling = view;
    } else {
        NqView* before = behind == nullptr || behind == kBehindLast ? fFirstChild : behind;
        view->fForeSibling = before;
        view->fHindSibling = before->fHindSibling;
        before->fHindSibling->fForeSibling = view;
        before->fHindSibling = view;
        if (behind == nullptr || behind == fFirstChild) fFirstChild = view;
    }
    view->fParent = this;
    doLayout();
    view->invalidate();
    if (view->isVisibleInTree()) view->visibleInTreeChanged(true);
    markOpaqueStale();
}

void NqView::addChild(NqView* view, int32_t index) {
    int32_t n = countChildren();
    insertChild(view, index < 0 || index >= n ? kBehindLast : getChild(index));
}

void NqView::adoptChild(NqView* view, int32_t index) {
    addChild(view, index);
    if (view) view->Release();
}

void NqView::addChildAt(NqView* view, int32_t x, int32_t y, int32_t index) {
    addChild(view, index);
    if (view) view->setLocation(x, y);
}

void NqView::adoptChildAt(NqView* view, int32_t x, int32_t y, int32_t index) {
    addChildAt(view, x, y, index);
    if (view) view->Release();
}

void NqView::insertChildAfter(NqView* view, NqView* sibling) {
    if (sibling == nullptr || sibling == kBehindLast) {
        insertChild(view, sibling);
        return;
    }
    NqView* next = sibling->nextSibling();
    insertChild(view, next ? next : kBehindLast);
}

void NqView::replaceChildAt(NqView* view, int32_t index) {
    int32_t n = countChildren();
    if (!view) {
        if (index >= 0 && index < n) removeChild(getChild(index));
        return;
    }
    if (n == 0) {
        insertChild(view, kBehindLast);
        return;
    }
    NqView* old = index >= 0 && index < n ? getChild(index) : lastChild();
    if (old == view) return;
    insertChild(view, old);
    removeChild(old);
}

void NqView::unlink(NqView* view) {
    NqView* hind = view->fHindSibling;
    if (view->fForeSibling == view) {
        NQ_ASSERT(fFirstChild == view);
        NQ_ASSERT(view == hind);
        fFirstChild = nullptr;
    } else {
        hind->fForeSibling = view->fForeSibling;
        view->fForeSibling->fHindSibling = hind;
        if (fFirstChild == view) fFirstChild = view->fForeSibling;
    }
    view->fParent = view->fForeSibling = view->fHindSibling = nullptr;
}

bool NqView::removeChild(NqView* child) {
    if (!child || child->fParent != this) return false;
    if (child->isLayer() && !(child->fPrivFlags & kBeingPopped_PrivFlag)) {
        if (!NQ_CHECK(this->isAC())) return false;
        static_cast<NqAppContainer*>(this)->popLayer(static_cast<NqViewLayer*>(child));
        return true;
    }
    // A focus inside the child goes as set directly (reason 2), before the child is hidden,
    // so that hiding does not move it as a focus change of its own.
    if (child->hasPrivFocusBit()) {
        NqViewLayer* layer = child->getLayer();
        NQ_ASSERT(layer && layer->getFocusView() != nullptr);
        if (layer && layer != child) layer->setFocus(nullptr, kDirectFocus);
    }
    bool wasVisible = child->isVisible();
    child->setVisible(false);
    if (NqViewLayer* layer = child->getLayer()) layer->stopScrollIfIn(child);
    unlink(child);
    if (wasVisible) child->fFlags |= kVisible_Flag;
    markOpaqueStale();
    child->Release();
    doLayout();
    return true;
}

void NqView::removeChildAt(int32_t index) {
    int32_t n = countChildren();
    if (n == 0) return;
    removeChild(index >= 0 && index < n ? getChild(index) : lastChild());
}

bool NqView::removeFromParent() {
    return fParent ? fParent->removeChild(this) : false;
}

NqView* NqView::findByName(const char* name, int32_t* id) {
    int32_t v;
    if (GetProperty(name, &v)) {
        if (id) *id = v;
        return this;
    }
    for (NqView* c = fFirstChild; c; c = c->nextSibling())
        if (NqView* f = c->findByName(name, id)) return f;
    return nullptr;
}

NqView* NqView::findByProperty(const char* name, int32_t value) {
    if (HasProperty(name, value)) return this;
    for (NqView* c = fFirstChild; c; c = c->nextSibling())
        if (NqView* f = c->findByProperty(name, value)) return f;
    return nullptr;
}

NqAppContainer* NqView::getRootAC() const {
    const NqView* v = this;
    while (v->fParent)
        v = v->fParent;
    return v->isAC() ? static_cast<NqAppContainer*>(const_cast<NqView*>(v)) : nullptr;
}

NqApplication* NqView::getApplication() const {
    NqAppContainer* ac = getRootAC();
    return ac ? ac->getApp() : nullptr;
}

NqViewLayer* NqView::getLayer() const {
    for (const NqView* v = this; v; v = v->fParent)
        if (v->isLayer()) return static_cast<NqViewLayer*>(const_cast<NqView*>(v));
    return nullptr;
}

NqView* NqView::getLayerFocus() const {
    NqViewLayer* l = getLayer();
    return l ? l->getFocusView() : nullptr;
}

bool NqView::isVisibleInTree() const {
    for (const NqView* v = this; v; v = v->fParent)
        if (!v->isVisible()) return false;
    return true;
}

// --- flags and geometry ----------------------------------------------------------------------

void NqView::dropFocusInSubtree(int32_t reason) {
    NqViewLayer* layer = getLayer();
    if (!layer) return;
    NqView* f = layer->getFocusView();
    if (f && isAncestorOf(f) && f != layer) layer->setFocus(nullptr, reason);
}

void NqView::setFlags(uint32_t newFlags, uint32_t oldFlags) {
    (void)oldFlags;
    NQ_ASSERT((fFlags & ~kViewFlagsMask) == 0);
    newFlags &= kViewFlagsMask;
    if (newFlags == fFlags) return;
    if (isVisible()) invalidate();
    bool visibleChanged = ((newFlags ^ fFlags) & kVisible_Flag) != 0;
    bool showing = newFlags & kVisible_Flag;
    bool inVisibleTree = isAC() || (fParent && fParent->isVisibleInTree());
    if (visibleChanged && inVisibleTree && !showing) dropFocusInSubtree(kPrevFocus + 1);
    fFlags = uint8_t(newFlags);
    if (visibleChanged && inVisibleTree) {
        visibleInTreeChanged(showing);
        if (fParent) fParent->doLayout();
        if (subtreeHasOpaque()) markOpaqueStale();
    }
    if (isVisible()) invalidate();
}

bool NqView::setSize(int32_t width, int32_t height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (width == fWidth && height == fHeight) return false;
    int32_t ow = fWidth, oh = fHeight;
    bool whole = fFlags & kInvalOnResize_Flag;
    auto strips = [&]() {
        if (whole) {
            invalidate();
            return;
        }
        int32_t mw = ow > width ? ow : width, mh = oh > height ? oh : height;
        NqRect r;
        if (ow != width) {
            r.set(ow < width ? ow : width, 0, mw, mh);
            invalidateRect(&r);
        }
        if (oh != height) {
            r.set(0, oh < height ? oh : height, mw, mh);
            invalidateRect(&r);
        }
    };
    strips();
    fWidth = width;
    fHeight = height;
    strips();
    if (fParent) fParent->doLayout();
    doLayout();
    sizeChanged();
    if (isBuffered()) delete NqViewBuffer::DetachFromCache(getSinkID());
    if (subtreeHasOpaque()) markOpaqueStale();
    return true;
}

bool NqView::setLocation(int32_t x, int32_t y) {
    if (x == fX && y == fY) return false;
    invalidateMoved();
    fX = x;
    fY = y;
    invalidateMoved();
    if (fParent) fParent->doLayout();
    if (subtreeHasOpaque()) markOpaqueStale();
    return true;
}

// The view's area in its parent: what a move uncovers or covers. A buffered view's own pixels
// stay as they are, so its buffer is not marked.
void NqView::invalidateMoved() {
    if (!isBuffered() || !fParent) {
        invalidate();
        return;
    }
    if (!isVisible()) return;
    NqRect r;
    getBounds(&r);
    fParent->invalidateRect(&r);
}

bool NqView::setBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
    bool a = setLocation(x, y);
    bool b = setSize(width, height);
    return a || b;
}

bool NqView::setBoundsRect(const NqRect* r) {
    if (!NQ_CHECK(r != nullptr)) return false;
    return setBounds(r->left, r->top, r->right - r->left, r->bottom - r->top);
}

void NqView::getBounds(NqRect* out) const {
    out->set(fX, fY, fX + fWidth, fY + fHeight);
}

void NqView::getLocalBounds(NqRect* out) const {
    out->set(0, 0, fWidth, fHeight);
    NqPoint t;
    if (getScrollOffset(&t)) {
        out->left -= t.x;
        out->right -= t.x;
        out->top -= t.y;
        out->bottom -= t.y;
    }
}

bool NqView::containsPoint(int32_t x, int32_t y) const {
    NqRect r;
    getLocalBounds(&r);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool NqView::localToParent(const NqPoint& p, NqPoint* out) const {
    if (!fParent) return false;
    NqPoint t = {0, 0};
    getScrollOffset(&t);
    *out = NqPoint{p.x + t.x + fX, p.y + t.y + fY};
    return true;
}

bool NqView::localToLayer(const NqPoint& p, NqPoint* out) const {
    NqPoint q = p;
    const NqView* v = this;
    while (v && !v->isAC()) {
        if (!v->localToParent(q, &q)) return false;
        v = v->fParent;
    }
    if (!v) return false;
    *out = q;
    return true;
}

bool NqView::localToFloater(const NqPoint& p, NqPoint* out) const {
    NqPoint q = p;
    for (const NqView* v = this; !v->isLayer(); v = v->fParent) {
        if (!v->localToParent(q, &q)) return false;
    }
    *out = q;
    return true;
}

void NqView::contentToView(NqRect* r) const {
    NqPoint t;
    if (!getScrollOffset(&t)) return;
    r->left += t.x;
    r->right += t.x;
    r->top += t.y;
    r->bottom += t.y;
}

void NqView::viewToContent(NqRect* r) const {
    NqPoint t;
    if (!getScrollOffset(&t)) return;
    r->left -= t.x;
    r->right -= t.x;
    r->top -= t.y;
    r->bottom -= t.y;
}

bool NqView::getVisibleRect(const NqRect* r, NqRect* out) const {
    NqRect cur;
    getLocalBounds(&cur);
    if (r && !cur.intersect(*r)) return false;
    const NqView* v = this;
    while (v->fParent) {
        NqPoint a{}, b{};
        v->localToParent(NqPoint{cur.left, cur.top}, &a);
        v->localToParent(NqPoint{cur.right, cur.bottom}, &b);
        cur.set(a.x, a.y, b.x, b.y);
        v = v->fParent;
        NqRect pb;
        v->getLocalBounds(&pb);
        if (!cur.intersect(pb)) return false;
    }
    *out = cur;
    return !cur.isEmpty();
}

void NqView::rootTransform(hsGMatrix* out) const {
    // The chain from the root down to this view.
    const NqView* chain[64];
    int32_t n = 0;
    for (const NqView* v = this; v && n < 64; v = v->fParent)
        chain[n++] = v;
    out->Reset();
    for (int32_t i = n - 1; i >= 0; i--) {
        const NqView* v = chain[i];
        if (i != n - 1) {
            hsGMatrix t;
            t.SetTranslate(v->fX, v->fY);
            out->SetConcat(*out, t);
        }
        if (v->isBuffered()) NqViewBuffer::AdjustMatrix(v->getSinkID(), out);
        NqPoint tr;
        if (v->getScrollOffset(&tr)) {
            hsGMatrix t;
            t.SetTranslate(tr.x, tr.y);
            out->SetConcat(*out, t);
        }
    }
}

// --- attachments -----------------------------------------------------------------------------

void NqView::setClipPath(const hsPath* path) {
    if (auto* old = tag_record<NqViewClipPath>(tagList(), kViewClipPath_TagList)) {
        tagList().remove(kViewClipPath_TagList, NqMTagList::kWord_Type);
        delete old;
    }
    setPrivFlag(kHasClipPath_PrivFlag, path != nullptr);
    // What the view and its children cover changes with their clip.
    if (subtreeHasOpaque()) markOpaqueStale();
    if (!path) return;
    auto* rec = new NqViewClipPath;
    rec->path = *path;
    tagList().set(kViewClipPath_TagList, reinterpret_cast<uintptr_t>(rec), NqMTagList::kWord_Type);
}

void NqView::setScrollOffset(int32_t x, int32_t y) {
    auto* t = tag_record<NqViewTranslate>(tagList(), kViewTranslate_TagList);
    NQ_ASSERT((t != nullptr) == ((fPrivFlags & kHasTranslate_PrivFlag) != 0));
    if (x == 0 && y == 0) {
        if (!t) return;
        tagList().remove(kViewTranslate_TagList, NqMTagList::kWord_Type);
        delete t;
        setPrivFlag(kHasTranslate_PrivFlag, false);
    } else {
        if (t && t->x == x && t->y == y) return;
        if (!t) {
            t = new NqViewTranslate;
            tagList().set(kViewTranslate_TagList, reinterpret_cast<uintptr_t>(t),
                          NqMTagList::kWord_Type);
            setPrivFlag(kHasTranslate_PrivFlag, true);
        }
        t->x = x;
        t->y = y;
    }
    invalidate();
    markSoftKeysStale();
    updateScrollbar();
    if (subtreeHasOpaque()) markOpaqueStale();
}

void NqView::scrollBy(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return;
    NqPoint t = {0, 0};
    getScrollOffset(&t);
    setScrollOffset(t.x + dx, t.y + dy);
}

bool NqView::getScrollOffset(NqPoint* out) const {
    if (!(fPrivFlags & kHasTranslate_PrivFlag)) return false;
    auto* t = tag_record<NqViewTranslate>(tagList(), kViewTranslate_TagList);
    if (!t) return false;
    *out = NqPoint{t->x, t->y};
    return true;
}

bool NqView::setContentBounds(const NqRect* bounds) {
    NQ_ASSERT(bounds == nullptr || !bounds->isEmpty() ||
              (bounds->right >= bounds->left && bounds->bottom >= bounds->top));
    auto* rec = tag_record<NqViewContentBounds>(tagList(), kViewContentBounds_TagList);
    if (!bounds) {
        if (!rec) return false;
        tagList().remove(kViewContentBounds_TagList, NqMTagList::kWord_Type);
        delete rec;
        setPrivFlag(kHasContentBounds_PrivFlag, false);
    } else {
        if (rec && memcmp(&rec->r, bounds, sizeof(NqRect)) == 0) return false;
        if (!rec) {
            rec = new NqViewContentBounds;
            tagList().set(kViewContentBounds_TagList, reinterpret_cast<uintptr_t>(rec),
                          NqMTagList::kWord_Type);
            setPrivFlag(kHasContentBounds_PrivFlag, true);
        }
        rec->r = *bounds;
    }
    markSoftKeysStale();
    updateScrollbar();
    return true;
}

bool NqView::getContentBounds(NqRect* out) const {
    if (!(fPrivFlags & kHasContentBounds_PrivFlag)) return false;
    auto* rec = tag_record<NqViewContentBounds>(tagList(), kViewContentBounds_TagList);
    if (!rec) return false;
    *out = rec->r;
    return true;
}

void NqView::setSoftKeys(NqSoftKeys* keys, bool exclusive) {
    auto* rec = tag_record<NqViewSoftKeysRec>(tagList(), kViewSoftKeys_TagList);
    if (rec) {
        tagList().remove(kViewSoftKeys_TagList, NqMTagList::kWord_Type);
        if (rec->keys) rec->keys->Release();
        delete rec;
    }
    setPrivFlag(kHasSoftKeys_PrivFlag, keys != nullptr);
    if (!keys) return;
    rec = new NqViewSoftKeysRec;
    keys->AddRef();
    rec->keys = keys;
    rec->exclusive = exclusive;
    tagList().set(kViewSoftKeys_TagList, reinterpret_cast<uintptr_t>(rec), NqMTagList::kWord_Type);
}

NqSoftKeys* NqView::getSoftKeys(bool* exclusive) const {
    auto* rec = tag_record<NqViewSoftKeysRec>(tagList(), kViewSoftKeys_TagList);
    if (exclusive) *exclusive = rec && rec->exclusive;
    return rec ? rec->keys : nullptr;
}

void NqView::setLayout(NqViewLayout* layout, bool now) {
    tagList().set(kViewLayout_TagList, reinterpret_cast<uintptr_t>(static_cast<NqRefCnt*>(layout)),
                  NqMTagList::kRefCnt_Type);
    setPrivFlag(kHasLayout_PrivFlag, layout != nullptr);
    if (layout && now) doLayout();
}

NqViewLayout* NqView::getLayout() const {
    if (!(fPrivFlags & kHasLayout_PrivFlag)) return nullptr;
    return static_cast<NqViewLayout*>(tagList().findRefCnt(kViewLayout_TagList));
}

void NqView::setAdorner(NqViewAdorner* adorner) {
    if (!adorner && !(fPrivFlags & kHasAdorner_PrivFlag)) return;
    tagList().set(kViewAdorner_TagList,
                  reinterpret_cast<uintptr_t>(static_cast<NqRefCnt*>(adorner)),
                  NqMTagList::kRefCnt_Type);
    setPrivFlag(kHasAdorner_PrivFlag, adorner != nullptr);
    invalidate();
}

NqViewAdorner* NqView::getAdorner() const {
    if (!(fPrivFlags & kHasAdorner_PrivFlag)) return nullptr;
    return static_cast<NqViewAdorner*>(tagList().findRefCnt(kViewAdorner_TagList));
}

bool NqView::isOpaqueForDrawing() const {
    return (fPrivFlags & kOpaque_PrivFlag) && (!isBuffered() || fBufferAlpha == 255);
}

void NqView::setOpaque(bool on) {
    if (bool(fPrivFlags & kOpaque_PrivFlag) == on) return;
    setPrivFlag(kOpaque_PrivFlag, on);
    markOpaqueStale();
}

void NqView::setCoverSurface(bool on) {
    setPrivFlag(kCoverSurface_PrivFlag, on);
}

bool NqView::subtreeHasOpaque() const {
    if (fPrivFlags & kOpaque_PrivFlag) return true;
    for (NqView* c = fFirstChild; c; c = c->nextSibling())
        if (c->subtreeHasOpaque()) return true;
    return false;
}

void NqView::markOpaqueStale() {
    NqAppContainer::SetNeedsFullDraw(this);
}

void NqView::doLayout() {
    // Layout objects come with the toolkit's layouts; a view without one has nothing to do.
    if ((fPrivFlags & (kHasLayout_PrivFlag | kInLayout_PrivFlag)) != kHasLayout_PrivFlag) return;
    setPrivFlag(kInLayout_PrivFlag, true);
    if (NqViewLayout* layout = getLayout()) layout->doLayout(this);
    markSoftKeysStale();
    updateScrollbar();
    setPrivFlag(kInLayout_PrivFlag, false);
}

void NqView::markSoftKeysStale() {
    if (NqViewLayer* l = getLayer()) l->markIndicatorStale();
}
