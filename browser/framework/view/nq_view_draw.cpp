// Views: invalidation, the opaque view list and drawing.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqViewBuffer.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/view_attachments.h"
#include "browser/framework/view/widget/NqViewLayout.h"

namespace {
NqViewClipPath* clip_path_of(const NqView* v, const NqMTagList& tags) {
    (void)v;
    return reinterpret_cast<NqViewClipPath*>(
        tags.find(NqView::kViewClipPath_TagList, NqMTagList::kWord_Type));
}

const char kInvalArea[] = "nq-view-inval-area";

void post_invalidate_proc(NqEventSink* sink, NqEvent* e) {
    int32_t first = 0, count = 0;
    const int32_t* area = nullptr;
    NqView* v = static_cast<NqView*>(sink);
    if (e->findScalar(kInvalArea, &first, &count, &area)) {
        NQ_ASSERT(count == 4);
        if (count != 4 || !area) return;
        NqRect r;
        r.set(area[0], area[1], area[2], area[3]);
        v->invalidateRect(&r);
    } else {
        v->invalidateRect(nullptr);
    }
}
} // namespace

void NqFreeOpaqueViewList(NqOpaqueNode* list) {
    while (list) {
        NqOpaqueNode* next = list->next;
        delete list;
        list = next;
    }
}

void NqView::invalidateRect(const NqRect* rect) {
    if (!isVisible()) return;
    NqRect r;
    getLocalBounds(&r);
    if (rect && !r.intersect(*rect)) return;
    if (r.isEmpty()) return;
    NqView* v = this;
    for (;;) {
        if (v->isBuffered()) NqViewBuffer::AddDirty(v->getSinkID(), r);
        NqView* p = v->fParent;
        if (!p) {
            v->invalidateTop(r);
            return;
        }
        NqPoint a, b;
        v->localToParent(NqPoint{r.left, r.top}, &a);
        v->localToParent(NqPoint{r.right, r.bottom}, &b);
        r.set(a.x, a.y, b.x, b.y);
        if (!p->isVisible()) return;
        NqRect pb;
        p->getLocalBounds(&pb);
        if (!r.intersect(pb) || r.isEmpty()) return;
        v = p;
    }
}

void NqView::postInvalidate(const NqRect* r) {
    NqEvent* e = new NqRPCEvent(post_invalidate_proc, getSinkID());
    if (r) {
        int32_t area[4] = {r->left, r->top, r->right, r->bottom};
        e->addScalarArray(kInvalArea, 4, area);
    }
    NqEvent::Post(e);
}

void NqView::invalidateScrollbar() {
    if (!scrollbarShows()) return;
    invalidate();
}

// --- the opaque view list --------------------------------------------------------------------

void NqView::collectOpaque(NqCanvas* canvas, NqOpaqueNode** list) {
    if (!isVisible() || fWidth <= 0 || fHeight <= 0) return;
    NqAutoCanvasRestore restore(canvas);
    canvas->translate(fX, fY);
    NqRect box;
    box.set(0, 0, fWidth, fHeight);
    canvas->clipRect(box);
    if (NqViewClipPath* cp = clip_path_of(this, tagList())) canvas->clipPath(cp->path);
    hsGIRect clip;
    canvas->getDeviceClipBounds(&clip);
    NqPoint t;
    if (getScrollOffset(&t)) canvas->translate(t.x, t.y);
    for (NqView* c = lastChild(); c; c = c->prevSibling())
        c->collectOpaque(canvas, list);
    if (isOpaqueForDrawing() && clip.left < clip.right && clip.top < clip.bottom) {
        NqOpaqueNode* node = new NqOpaqueNode;
        node->view = this;
        node->region.SetRect(clip);
        if (*list) node->region.Union(node->region, (*list)->region);
        node->next = *list;
        *list = node;
    }
}

bool NqView::takeFromOpaqueList(NqCanvas* canvas) {
    NqOpaqueNode* head = static_cast<NqOpaqueNode*>(canvas->getOpaqueViewList());
    if (!head || head->view != this) return false;
    canvas->setExclusionRgn(head->next ? &head->next->region : nullptr);
    canvas->setOpaqueViewList(head->next);
    return true;
}

// --- drawing ---------------------------------------------------------------------------------

void NqView::draw(NqCanvas* canvas) {
    if (isBuffered()) {
        if (fBufferAlpha == 0 || !isVisible() || fWidth <= 0 || fHeight <= 0) return;
        void* listBefore = canvas->getOpaqueViewList();
        if (isOpaqueForDrawing() && !takeFromOpaqueList(canvas)) return;
        if (canvas->isClipEmpty()) return;
        if (drawBuffered(canvas, fBufferAlpha)) return;
        // Drawn directly instead: the list node goes back for the plain drawing.
        NqOpaqueNode* head = static_cast<NqOpaqueNode*>(listBefore);
        canvas->setOpaqueViewList(listBefore);
        canvas->setExclusionRgn(head ? &head->region : nullptr);
    }
    if (isLayer()) {
        NQ_TRY(frame) {
            drawNormal(canvas);
        }
        NQ_CATCH(frame) {
            (void)frame; // the layer's drawing ends; the canvas guard restored the canvas
        }
        NQ_END_TRY
        return;
    }
    drawNormal(canvas);
}

void NqView::drawPlain(NqCanvas* canvas) {
    drawNormal(canvas);
}

// Whether the next opaque view still to be drawn lies in the view's tree: that one must draw
// (and leave the list) even where the clip, which leaves it out, is empty.
static bool holds_next_opaque(const NqView* v, NqCanvas* canvas) {
    NqOpaqueNode* next = static_cast<NqOpaqueNode*>(canvas->getOpaqueViewList());
    return next && v->isAncestorOf(next->view);
}

void NqView::drawNormal(NqCanvas* canvas) {
    if (!isVisible() || fWidth <= 0 || fHeight <= 0) return;
    if (isOpaqueForDrawing() && !takeFromOpaqueList(canvas)) return;
    bool bar = scrollbarShows();
    // Away from the clip the view and its children draw nothing: unless the next opaque view
    // is among them, or it draws a bar or over its children, nothing needs its state. (Until
    // the view draws, the list stays as it is: the answer holds for the children's turn.)
    int8_t holds = -1;
    if (!bar && !hasDrawOver() && canvas->quickReject(fX, fY, fWidth, fHeight)) {
        holds = holds_next_opaque(this, canvas);
        if (!holds) return;
    }
    NqAutoCanvasRestore outer(canvas);
    int32_t inner = bar ? canvas->save() : -1;
    canvas->translate(fX, fY);
    NqRect box;
    box.set(0, 0, fWidth, fHeight);
    bool empty = !canvas->clipRect(box);
    if (NqViewClipPath* cp = clip_path_of(this, tagList())) empty = !canvas->clipPath(cp->path);
    if (!empty && (fPrivFlags & kHasAdorner_PrivFlag))
        if (NqViewAdorner* a = getAdorner()) a->draw(this, canvas);
    NqPoint t;
    if (getScrollOffset(&t)) canvas->translate(t.x, t.y);
    if (!empty) onDraw(canvas);
    // The children draw inside this clip: with an empty one they have nothing to draw.
    if (!empty || (holds >= 0 ? holds : holds_next_opaque(this, canvas)))
        for (NqView* c = fFirstChild; c; c = c->nextSibling())
            c->draw(canvas);
    onDrawOver(canvas);
    if (bar) {
        canvas->restoreToCount(inner);
        canvas->translate(fX, fY);
        drawScrollbar(canvas);
    }
}
