// The stack and fill layouts, the layout factories, and widget events.
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_factory_list.h"
#include "browser/framework/view/NqView.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/widgets/NqStockWidgets.h"

namespace {

NqFactoryList<NqViewLayout::Factory> g_factories;
NqFactoryList<NqViewAdorner::Factory> g_adorners;

// Mark-up geometry is held within +-8191 pixels (16.16), as the views' own attributes are; the
// stack's running position is summed wide and held there too.
constexpr int32_t kMarkupLimit = 8191 << 16;

int32_t bounded(int64_t v) {
    return int32_t(v > kMarkupLimit ? kMarkupLimit : v < -kMarkupLimit ? -kMarkupLimit : v);
}

void margins(const NqRODom* dom, const NqRODomNode* node, int32_t* x, int32_t* y) {
    int32_t m[2];
    if (dom->getAttrScalars(node, "margin", m, 2) == 2) {
        *x = bounded(m[0]);
        *y = bounded(m[1]);
        return;
    }
    if (dom->getAttrScalars(node, "xmargin", x, 1) == 1) *x = bounded(*x);
    if (dom->getAttrScalars(node, "ymargin", y, 1) == 1) *y = bounded(*y);
}

} // namespace

NqViewLayout* NqViewLayout::Create(const char* name) {
    if (!name) return nullptr;
    if (NqViewLayout* layout = g_factories.ask(name, 0, 0)) return layout;
    if (strcmp(name, "stack-layout") == 0) return new NqStackLayout;
    if (strcmp(name, "fill-layout") == 0) return new NqFillLayout;
    return nullptr;
}

void NqViewLayout::RegisterFactory(Factory factory) {
    g_factories.add(factory);
}

void NqViewLayout::UnregisterFactory(Factory factory) {
    g_factories.remove(factory);
}

NqViewAdorner* NqViewAdorner::Create(const char* name) {
    if (!name) return nullptr;
    if (NqViewAdorner* adorner = g_adorners.ask(name, 0, 0)) return adorner;
    return NqStockAdorners_Create(name);
}

void NqViewAdorner::RegisterFactory(Factory factory) {
    g_adorners.add(factory);
}

void NqViewAdorner::UnregisterFactory(Factory factory) {
    g_adorners.remove(factory);
}

void NqViewLayout::StackChildren(NqView* view, int32_t justify, int32_t align, int32_t xMargin,
                                 int32_t yMargin, int32_t spacer) {
    NqStackLayout* s = new NqStackLayout;
    s->fJustify = uint8_t(justify);
    s->fAlign = uint8_t(align);
    s->fXMargin = xMargin;
    s->fYMargin = yMargin;
    s->fSpacer = spacer;
    s->doLayout(view);
    s->Release();
}

// --- fill ------------------------------------------------------------------------------------

void NqFillLayout::inflate(const NqRODom* dom, const NqRODomNode* node) {
    margins(dom, node, &fXMargin, &fYMargin);
}

void NqFillLayout::doLayout(NqView* view) {
    int32_t w = view->getWidth() - 2 * fXMargin, h = view->getHeight() - 2 * fYMargin;
    for (NqView* c = view->firstChild(); c; c = c->nextSibling())
        c->setBounds(fXMargin, fYMargin, w < 0 ? 0 : w, h < 0 ? 0 : h);
}

// --- stack -----------------------------------------------------------------------------------

void NqStackLayout::inflate(const NqRODom* dom, const NqRODomNode* node) {
    int32_t axis =
        NqRODom::findAttrList(node, "axis", "x,h,hori,horizontal,y,v,vert,vertical", ',');
    if (axis >= 0) fHorizontal = axis < 4;
    static const uint8_t kJustify[6] = {kStart, kStart, kCenter, kEnd, kEnd, kSpread};
    static const uint8_t kAlign[6] = {kAlignStart, kAlignStart, kAlignCenter,
                                      kAlignEnd,   kAlignEnd,   kFill};
    const char* words = "top,left,center,bottom,right,full";
    int32_t j = NqRODom::findAttrList(node, "justify", words, ',');
    if (j >= 0) fJustify = kJustify[j];
    int32_t a = NqRODom::findAttrList(node, "align", words, ',');
    if (a >= 0) fAlign = kAlign[a];
    margins(dom, node, &fXMargin, &fYMargin);
    if (dom->getAttrScalars(node, "spacer", &fSpacer, 1) == 1) fSpacer = bounded(fSpacer);
}

void NqStackLayout::doLayout(NqView* view) {
    bool h = fHorizontal;
    int32_t availMain =
        bounded(int64_t(h ? view->getWidth() : view->getHeight()) - 2 * int64_t(h ? fXMargin : fYMargin));
    int32_t availCross =
        bounded(int64_t(h ? view->getHeight() : view->getWidth()) - 2 * int64_t(h ? fYMargin : fXMargin));
    int32_t n = 0;
    int64_t sum = 0;
    for (NqView* c = view->firstChild(); c; c = c->nextSibling()) {
        int32_t cross = h ? c->getHeight() : c->getWidth();
        if (fAlign == kFill || cross == 0 || cross > availCross) {
            if (h)
                c->setSize(c->getWidth(), availCross);
            else
                c->setSize(availCross, c->getHeight());
        }
        sum += h ? c->getWidth() : c->getHeight();
        n++;
    }
    int64_t spacer = fSpacer, pos = 0;
    if (fJustify != kStart) {
        int64_t left = n ? availMain - sum - int64_t(n - 1) * spacer : availMain;
        if (fJustify == kCenter)
            pos = left / 2;
        else if (fJustify == kEnd)
            pos = left;
        else if (n > 1)
            spacer += left / (n - 1);
    }
    for (NqView* c = view->firstChild(); c; c = c->nextSibling()) {
        int32_t extent = h ? c->getHeight() : c->getWidth();
        int64_t cross = h ? int64_t(c->getY()) - fYMargin : int64_t(c->getX()) - fXMargin;
        switch (fAlign) {
        case kKeep:
            break;
        case kAlignStart:
            cross = 0;
            break;
        case kAlignCenter:
            cross = (int64_t(availCross) - extent) / 2;
            break;
        case kAlignEnd:
            cross = int64_t(availCross) - extent;
            break;
        case kFill:
            cross = 0;
            if (h)
                c->setSize(c->getWidth(), availCross);
            else
                c->setSize(availCross, c->getHeight());
            break;
        default:
            NQ_ASSERT_MSG(false, "!\"bad align value\"");
            cross = h ? int64_t(c->getY()) - fYMargin : int64_t(c->getX()) - fXMargin;
            break;
        }
        if (h)
            c->setLocation(bounded(pos + fXMargin), bounded(cross + fYMargin));
        else
            c->setLocation(bounded(cross + fXMargin), bounded(pos + fYMargin));
        pos += (h ? c->getWidth() : c->getHeight()) + spacer;
    }
    NqView* first = view->firstChild();
    NqView* last = view->lastChild();
    if (!first) {
        view->setContentBounds(nullptr);
        return;
    }
    NqRect bounds;
    if (h)
        bounds.set(bounded(int64_t(first->getX()) - fXMargin), 0,
                   bounded(int64_t(last->getX()) + last->getWidth() + fXMargin), view->getHeight());
    else
        bounds.set(0, bounded(int64_t(first->getY()) - fYMargin), view->getWidth(),
                   bounded(int64_t(last->getY()) + last->getHeight() + fYMargin));
    view->setContentBounds(&bounds);
}

// --- widget events ---------------------------------------------------------------------------

NqWidgetEvent::NqWidgetEvent(int32_t type, uintptr_t widget, int32_t index, uint32_t target)
    : NqEvent(kType, target) {
    NQ_ASSERT(type >= 0 && type < kTypeCount);
    NQ_ASSERT(index == -1 || (index >= 0 && index <= 0x0FFF));
    setFast32(uint32_t(widget));
    uint16_t packed = index < 0 ? 0xFFF0 : uint16_t(index << 4);
    setFast16(uint16_t(packed | (type & kTypeMask)));
}

int32_t NqWidgetEvent::getIndex() const {
    uint16_t v = getFast16();
    return v > 65519 ? -1 : v >> 4;
}

int32_t NqWidgetEvent::TypeOf(const NqEvent* event) {
    if (!NQ_CHECK_MSG(event && event->getType() == kType, "ev->isWidgetEvent()")) return -1;
    return event->getFast16() & kTypeMask;
}

NqWidgetEvent* NqWidgetEvent::FromEvent(NqEvent* event) {
    NQ_ASSERT_MSG(event, "ev");
    return event && event->getType() == kType ? static_cast<NqWidgetEvent*>(event) : nullptr;
}
