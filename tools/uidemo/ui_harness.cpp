// The host loop of the suite for uidemo and the view tests.
#include "tools/uidemo/ui_harness.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "browser/framework/apps/NqAppContainerList.h"
#include "browser/framework/common/nq_global_cache_list.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/NqRootView.h"
#include "browser/framework/view/NqViewBuffer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/view/nq_skin.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "browser/framework/emoticon/NqEmotMgr.h"
#include "browser/framework/emoticon/NqUnicodeImage.h"
#include "tools/uidemo/ui_scenes.h"

namespace uidemo {
namespace {
uint32_t g_now;
uint16_t g_pixels[kScreenWidth * kScreenHeight];
int32_t g_ctx;
NqAppContainer* g_ac;
uint32_t g_ac_id;
bool g_ac_checked;       // the list was asked about the container ...
uint32_t g_ac_changes;   // ... while its count of changes read this
bool g_core_started;
bool g_logging = true;

uint32_t fake_clock() {
    return g_now;
}

// The container while it runs (a close event ends it). The loop asks on every idle pass, so
// the list is searched again only once a container has joined or left it since the last
// answer; the count is read first, so a change during the search is seen by the next call.
NqAppContainer* live_ac() {
    if (!g_ac) return nullptr;
    uint32_t changes = NqAppContainerList::Changes();
    if (g_ac_checked && changes == g_ac_changes) return g_ac;
    if (NqAppContainerList::ACToAppID(g_ac_id) == 0) {
        g_ac = nullptr;
        return nullptr;
    }
    g_ac_checked = true;
    g_ac_changes = changes;
    return g_ac;
}

// The system queue, then the containers' pass; a redraw the container asked for outside its
// events is taken when nothing else ran.
void step_until_idle() {
    for (int32_t guard = 0; guard < 100000; guard++) {
        int32_t n = NqEvent_DispatchOne();
        n += NqAppContainerList::DispatchAll();
        if (n == 0)
            if (NqAppContainer* ac = live_ac()) n += ac->dispatchOne();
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

namespace {
// What the scenes tell, timed like the harness's own lines.
void note_scene_line(const char* line) {
    harness_note("%s", line);
}
} // namespace

void harness_start() {
    g_now = 0;
    set_scene_note_sink(note_scene_line);
    use_host_t9_files();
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
    NqConfigAdminStart();
    NqRootView::Start();
    NqViewBuffer::Start();
    NqGlobalCacheList::Shared().Init(); // its level is above the ones this loop starts
    NqViewLayer::StartKeyConfig();
    NqScrollParameters::StartConfigListener();
    memset(g_pixels, 0, sizeof g_pixels);
    DevScreenSetFrameBuffer(g_pixels, kScreenWidth, kScreenHeight, kScreenWidth * 2);
    NqAppCtx_Start();
    NqService_Start();
    NqImageService_Start(); // pictures through the decoder registry
    NqUnicodeImage::ResetRegistry();
    NqEmotMgr::Start();
    NqAppLauncher::Create();
    // The scene's application is made before its container: its context and queue come first.
    g_ctx = NqAllocAppCtx();
    new NqEventQ(g_ctx);
    NqSetCurrAppCtx(g_ctx);
}

NqAppContainer* harness_launch(NqApplication* app) {
    NqSetCurrAppCtx(g_ctx);
    g_ac = new NqAppContainer(app, "uidemo");
    g_ac_id = g_ac->getSinkID();
    g_ac_checked = false;
    NqAppLauncher::SetFront(g_ac_id, true);
    NqRootView::SetScreen(kScreenWidth, kScreenHeight, kScreenWidth * 2, nullptr,
                          NqRootView::kRGB565_Pixels, 0);
    return g_ac;
}

NqAppContainer* harness_container() {
    return live_ac();
}

void harness_run(int32_t ms) {
    step_until_idle();
    for (int32_t left = ms; left > 0;) {
        // Idle until the next timer is due: nothing happens in the milliseconds between, so the
        // clock goes there (or to the end) at once.
        uint32_t next = 0;
        int32_t step = left;
        if (NqTimer_NextDue(&next))
            step = next <= 1 ? 1 : next < uint32_t(left) ? int32_t(next) : left;
        g_now += uint32_t(step);
        left -= step;
        NqTimer_FireDue();
        step_until_idle();
    }
}

uint32_t harness_now() {
    return g_now;
}

void harness_key(uint16_t code, bool press) {
    // The harness's own container, else the launcher's front one (an application it started).
    uint32_t id = live_ac() ? g_ac->getSinkID() : NqAppLauncher::GetFrontACID();
    if (!id) return;
    if (press)
        NqEvent::PostTo(new NqKeyEvent(code, id), id);
    else
        NqEvent::PostTo(new NqKeyUpEvent(code, id), id);
    step_until_idle();
}

void harness_pen(uint16_t state, int32_t x, int32_t y) {
    if (!live_ac()) return;
    uint32_t id = g_ac->getSinkID();
    NqEvent::PostTo(new NqClickEvent(state, x << 16, y << 16, id), id);
    step_until_idle();
}

const uint16_t* harness_pixels() {
    return g_pixels;
}

void harness_stop() {
    NqSetCurrAppCtx(g_ctx);
    if (NqAppContainer* ac = live_ac()) ac->Release();
    g_ac = nullptr;
    g_ac_id = 0;
    g_ac_checked = false;
    NqEventQ* queue = NqEventQ::Get(g_ctx); // nil when a close event ended the context
    if (queue) NqEventQueue::DiscardList(queue->queue().TakeAll());
    NqViewBuffer::Stop();
    NqEmotMgr::Stop();
    NqUnicodeImage::ResetRegistry();
    NqGlobalCacheList::Shared().Terminate();
    NqSetCurrAppCtx(0);
    NqScrollParameters::StopConfigListener();
    NqViewLayer::StopKeyConfig();
    NqEvent_DispatchOne();
    while (NqEvent_DispatchOne()) {
    }
    if (queue) {
        delete queue;
        NqFreeAppCtx(g_ctx);
    }
    NqAppLauncher::DestroyInstance();
    NqEvent_DispatchOne(); // the launcher's own events
    while (NqEvent_DispatchOne()) {
    }
    NqImageService_Stop();
    NqService_Stop();
    NqEventHandler_Stop();
    NqAppCtx_Stop();
    NqRootView::Stop();
    DevScreenSetFrameBuffer(nullptr, 0, 0, 0);
    NqTimer_SetClock(nullptr);
    NqSysEvents_Stop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    NqUISkin::Shutdown();
    nq_canvas_Stop();
    NqConfigAdminStop();
    NqDB_Stop();         // the idle databases (the configuration's) close
    NqFsHostDropAll();   // the file tree lives on the heap that ends next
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
