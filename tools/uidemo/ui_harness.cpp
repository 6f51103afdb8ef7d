// The host loop of the suite for uidemo and the view tests.
#include "tools/uidemo/ui_harness.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/NqRootView.h"
#include "browser/framework/view/NqViewBuffer.h"
#include "browser/framework/view/nq_config.h"
#include "browser/framework/view/nq_launcher.h"
#include "browser/framework/view/nq_skin.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace uidemo {
namespace {
uint32_t g_now;
uint16_t g_pixels[kScreenWidth * kScreenHeight];
NqEventQ* g_queue;
NqAppContainer* g_ac;
bool g_core_started;
bool g_logging = true;

uint32_t fake_clock() {
    return g_now;
}

void step_until_idle() {
    for (int32_t guard = 0; guard < 100000; guard++) {
        int32_t n = NqEvent_DispatchOne();
        if (g_ac) n += g_ac->dispatchOne();
        if (n == 0) return;
    }
}
} // namespace

std::vector<std::string>& harness_log() {
    static std::vector<std::string> log;
    return log;
}

void harness_set_logging(bool on) {
    g_logging = on;
}

void harness_note(const char* format, ...) {
    if (!g_logging) return;
    char line[160];
    int n = snprintf(line, sizeof line, "%u ", g_now);
    va_list ap;
    va_start(ap, format);
    vsnprintf(line + n, sizeof line - size_t(n), format, ap);
    va_end(ap);
    harness_log().push_back(line);
}

void harness_start() {
    g_now = 0;
    if (!g_core_started) {
        // The start-up queue runs once per process; the memory manager starts per run.
        if (NqInitObject::IsIdle()) NqInitObject::InitToLevel(NqInitObject::kMemoryManager);
        g_core_started = true;
    }
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqTimer_SetClock(fake_clock);
    nq_config_standin_reset();
    NqRootView::Start();
    NqViewBuffer::Start();
    NqViewLayer::StartKeyConfig();
    NqScrollParameters::StartConfigListener();
    memset(g_pixels, 0, sizeof g_pixels);
    DevScreenSetFrameBuffer(g_pixels, kScreenWidth, kScreenHeight, kScreenWidth * 2);
    g_queue = new NqEventQ(1);
    NqSetCurrAppCtx(1);
}

NqAppContainer* harness_launch(NqApplication* app) {
    NqSetCurrAppCtx(1);
    g_ac = new NqAppContainer(app, "uidemo");
    nq_launcher_standin_set_front(g_ac->getSinkID());
    NqRootView::SetScreen(kScreenWidth, kScreenHeight, kScreenWidth * 2, nullptr,
                          NqRootView::kRGB565_Pixels, 0);
    NqEvent::PostTo(new NqAppEvent(0, g_ac->getSinkID()), g_ac->getSinkID());
    return g_ac;
}

void harness_run(int32_t ms) {
    step_until_idle();
    for (int32_t i = 0; i < ms; i++) {
        g_now++;
        NqTimer_FireDue();
        step_until_idle();
    }
}

uint32_t harness_now() {
    return g_now;
}

void harness_key(uint16_t code, bool press) {
    if (!g_ac) return;
    uint32_t id = g_ac->getSinkID();
    if (press)
        NqEvent::PostTo(new NqKeyEvent(code, id), id);
    else
        NqEvent::PostTo(new NqKeyUpEvent(code, id), id);
    step_until_idle();
}

void harness_pen(uint16_t state, int32_t x, int32_t y) {
    if (!g_ac) return;
    uint32_t id = g_ac->getSinkID();
    NqEvent::PostTo(new NqClickEvent(state, x << 16, y << 16, id), id);
    step_until_idle();
}

const uint16_t* harness_pixels() {
    return g_pixels;
}

void harness_stop() {
    NqSetCurrAppCtx(1);
    if (g_ac) g_ac->Release();
    g_ac = nullptr;
    nq_launcher_standin_set_front(0);
    NqEventQueue::DiscardList(g_queue->queue().TakeAll());
    NqViewBuffer::Stop();
    NqSetCurrAppCtx(0);
    NqScrollParameters::StopConfigListener();
    NqViewLayer::StopKeyConfig();
    NqEvent_DispatchOne();
    while (NqEvent_DispatchOne()) {
    }
    delete g_queue;
    g_queue = nullptr;
    NqRootView::Stop();
    DevScreenSetFrameBuffer(nullptr, 0, 0, 0);
    NqTimer_SetClock(nullptr);
    NqSysEvents_Stop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    nq_skin_standin_reset();
    nq_canvas_Stop();
    NqMemoryManager_Term();
    NqExceptions_Term();
}

} // namespace uidemo

// Every drawing's rectangles, as the device layer receives them (linked with
// --wrap=DevScreenBeginDraw).
extern "C" void* __real_DevScreenBeginDraw(const void* region, int32_t changed);
extern "C" void* __wrap_DevScreenBeginDraw(const void* region, int32_t changed) {
    const NqDeviceRect* r = static_cast<const NqDeviceRect*>(region);
    for (int32_t i = 0; r && i < changed; i++)
        uidemo::harness_note("repaint %d %d %d %d", r[i].x, r[i].y, r[i].width, r[i].height);
    return __real_DevScreenBeginDraw(region, changed);
}
