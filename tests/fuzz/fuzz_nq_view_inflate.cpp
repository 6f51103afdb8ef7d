// Views read from any mark-up, a view's own soft keys included: the bytes are parsed into a
// read-only DOM (trimmed) and its root inflates a view and a layer inside a small tree, which is
// then invalidated, drawn into a 565 canvas, focused through and torn down. The same DOM is then
// inflated as a tree by the view inflater with application factories (views, layouts, data
// sources) over the toolkit's and its "listen-to" pairs; its names are looked up, the tree is
// drawn and released. The heap must stay sound and nothing may stay queued.
#include <cstdint>
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/NqViewBuffer.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/content/nq_data_source.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

NqEventQ* gQueue;
uint16_t gPixels[32 * 32];

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    gQueue = new NqEventQ(1);
}

void run(const NqRODom& dom) {
    NqSetCurrAppCtx(1);
    NqView* root = new NqView(NqView::kVisible_Flag);
    root->setSizePixels(32, 32);
    NqView* v = new NqView(0);
    root->adoptChild(v, -1);
    v->inflate(&dom, dom.getRootNode());
    NqViewLayer* layer = new NqViewLayer(NqView::kVisible_Flag | NqView::kCanFocus_Flag);
    layer->inflate(&dom, dom.getRootNode());
    v->invalidate();
    uint32_t bits;
    v->getScrollIndicator(&bits);
    v->scrollOrFocus(8 << 16);
    v->moveFocus(true);
    NqRect r;
    v->getVisibleRect(nullptr, &r);

    hsGBitmap bitmap(hsGBitmap::kConfig565);
    bitmap.SetConfigAndSize(hsGBitmap::kConfig565, 32, 32);
    bitmap.SetPixels(gPixels);
    NqCanvas canvas;
    canvas.setBitmap(&bitmap);
    NQ_TRY(frame) {
        root->draw(&canvas);
    }
    NQ_CATCH(frame) {
        (void)frame;
    }
    NQ_END_TRY
    canvas.setBitmap(nullptr);
    layer->Release();
    root->Release();
    NqViewBuffer::Purge(0x7FFFFFFF);
    NqEventQueue::DiscardList(gQueue->queue().TakeAll());
    NqSetCurrAppCtx(0);
}

NqView* app_view(const char* name) {
    return strcmp(name, "app-view") == 0 ? new NqView(NqView::kVisible_Flag) : nullptr;
}
NqViewLayout* app_layout(const char* name) {
    return strcmp(name, "app-layout") == 0 ? new NqFillLayout : nullptr;
}
NqDataSource* app_source(const char* name) {
    return strcmp(name, "app-data") == 0 ? NqDataSource::Create("default-data") : nullptr;
}

void run_inflater(const NqRODom& dom) {
    NqSetCurrAppCtx(1);
    NqViewInflate inflater;
    inflater.addViewFactory(app_view);
    inflater.addLayoutFactory(app_layout);
    inflater.addDataSourceFactory(app_source);
    NqView* tree = inflater.inflate(&dom, dom.getRootNode());
    if (tree) {
        // Every name the document gives answers a view of the tree or nothing.
        for (const NqRODomNode* n = dom.getRootNode(); n; n = NqRODom::FirstChild(n))
            if (const char* id = NqRODom::GetAttr(n, "id")) (void)inflater.findView(id);
        tree->setSizePixels(32, 32);
        hsGBitmap bitmap(hsGBitmap::kConfig565);
        bitmap.SetConfigAndSize(hsGBitmap::kConfig565, 32, 32);
        bitmap.SetPixels(gPixels);
        NqCanvas canvas;
        canvas.setBitmap(&bitmap);
        NQ_TRY(frame) {
            tree->draw(&canvas);
        }
        NQ_CATCH(frame) {
            (void)frame;
        }
        NQ_END_TRY
        canvas.setBitmap(nullptr);
        tree->Release();
    } else if (inflater.problemCount() == 0 && dom.getRootNode() &&
               !NqRODom::IsText(dom.getRootNode())) {
        // No view without a reason only for a root no factory knows.
        NqView* probe = inflater.createView(&dom, dom.getRootNode());
        if (probe) {
            probe->Release();
            __builtin_trap();
        }
    }
    if (inflater.pendingPairs() != 0) __builtin_trap();
    NqViewBuffer::Purge(0x7FFFFFFF);
    NqEventQueue::DiscardList(gQueue->queue().TakeAll());
    NqSetCurrAppCtx(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    {
        NqRODom dom(reinterpret_cast<const char*>(data), int32_t(size), nullptr, true);
        if (dom.valid()) {
            run(dom);
            run_inflater(dom);
        }
    }
    while (NqEvent_DispatchOne()) {
    }
    if (gMsgCount != 0) __builtin_trap();
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
