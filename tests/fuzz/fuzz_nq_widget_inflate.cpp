// Stock widgets from any mark-up: the root's name picks the widget (button, check box, radio
// group, progress bar, progress line, scroll bar, grid view, tab menu with its tabs), which
// inflates from the root, is sized, takes a few keys and is released. The heap must stay sound.
#include <cstdint>
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/widget/NqWidget.h"
#include "browser/framework/widgets/NqGridView.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {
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
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    {
        NqRODom dom(reinterpret_cast<const char*>(data), int32_t(size), nullptr, true);
        const NqRODomNode* root = dom.valid() ? dom.getRootNode() : nullptr;
        const char* name = root ? NqRODom::GetName(root) : nullptr;
        NqView* v = nullptr;
        if (name && strcmp(name, "grid") == 0)
            v = new NqGridView(NqView::kVisible_Flag);
        else if (name)
            v = NqWidget::CreateByName(name, NqView::kVisible_Flag);
        if (v) {
            v->inflate(&dom, root);
            v->setSizePixels(120, 40);
            static const uint16_t kKeys[] = {'1', '5', '0', 210, 211, 232, 233};
            for (uint16_t k : kKeys) {
                NqKeyEvent e(k, v->getSinkID());
                v->onKey(&e);
            }
            v->Release();
        }
    }
    while (NqEvent_DispatchOne()) {
    }
    NqUISkin::Shutdown();
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
