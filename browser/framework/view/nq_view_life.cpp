// The toolkit's views in the suite's life.
#include "browser/framework/view/nq_view_life.h"

#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqRootView.h"
#include "browser/framework/view/NqViewBuffer.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/widget/NqWidget.h"

namespace {
bool gViewsStarted;
} // namespace

// Both need the memory manager and the events of the core group; a services group started
// without them (a life cycle out of order, reported by its level checks) starts nothing here.
void NqRootView_Start() {
    if (NqMemoryManager_Running()) NqRootView::Start();
}

void NqRootView_Stop() {
    if (NqRootView::Get()) NqRootView::Stop();
}

void NqViewInit_Start() {
    if (!NqMemoryManager_Running() || !NqEvent_Started()) return;
    gViewsStarted = true;
    NqViewBuffer::Start();
    NqViewLayer::StartKeyConfig();
    NqScrollParameters::StartConfigListener();
}

void NqViewInit_Stop() {
    if (!gViewsStarted) return;
    gViewsStarted = false;
    NqWidget::Stop();
    NqScrollParameters::StopConfigListener();
    NqViewLayer::StopKeyConfig();
    NqViewBuffer::Stop();
}

void NqRootView_Create(int32_t width, int32_t height, int32_t stride, const int32_t transform[6],
                       int32_t pixelFormat) {
    hsGMatrix m;
    m.Reset();
    if (transform) {
        m.SetScale(transform[0], transform[3], 0, 0);
        m.PostTranslate(transform[4], transform[5]);
    }
    int32_t type = pixelFormat == 565 || pixelFormat == 16 ? NqRootView::kRGB565_Pixels
                   : pixelFormat == 8                      ? NqRootView::kIndex8_Pixels
                                                           : pixelFormat;
    NqRootView::SetScreen(width, height, stride, &m, type, 0);
}

void NqRootView_Destroy() {
    NqRootView::ClearScreen();
}

bool NqRootView_Exists() {
    NqSize size;
    uint32_t generation;
    return NqRootView::GetScreen(&size, &generation) && size.fWidth > 0;
}
