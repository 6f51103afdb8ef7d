// Run levels, the event loop and the root view. Each run level owns one group of the suite's
// initialisation levels: 0 the core, 1 the services, 2 the toolkit, 3 the applications.
#include <cstring>

#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/demo/ui_scenes.h"
#include "browser/framework/view/nq_view_life.h"
#include "browser/framework/core/nq_life.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/arm/boot/start.h"
#include "ruda/klvn/devlayer/dev_files.h"
#include "ruda/klvn/devlayer/dev_loop.h"
#include "ruda/klvn/devlayer/dev_revisions.h"
#include "ruda/klvn/devlayer/entry/dev_entry.h"

namespace {

const char kHeaderRevisions[] = DEV_INTERFACE_REVISIONS;
constexpr int32_t kPixelFormatRGB565 = 565;
constexpr int32_t kUnitScale = 0x10000;
constexpr int32_t kReclaimBudget = 3;
constexpr int32_t kReclaimRounds = 64; // a reclaimer that always frees something ends too

void* g_pixels;
int32_t g_width, g_height, g_stride;
bool g_constructed;

volatile uint32_t g_wakes, g_dispatched, g_root_views;
volatile DevLock g_log_lock;
char g_level_log[256];
uint32_t g_level_log_length;

void log_transition(char sign, int32_t level) {
    DevLockAcquire(&g_log_lock);
    if (g_level_log_length + 4 < sizeof g_level_log) {
        if (g_level_log_length) g_level_log[g_level_log_length++] = ' ';
        g_level_log[g_level_log_length++] = sign;
        g_level_log[g_level_log_length++] = char('0' + level);
        g_level_log[g_level_log_length] = '\0';
    }
    DevLockRelease(&g_log_lock);
}

// Steps until a step dispatches nothing.
void step_until_idle() {
    for (;;) {
        int32_t idle = NqEvent_Step();
        if (idle) return;
        g_dispatched = g_dispatched + 1;
    }
}

// The static starts of the suite's source files that must run on the Java thread that enters
// the suite; the C++ runtime constructs the static objects themselves at image start.
using StaticStart = void (*)();
const StaticStart kStaticStarts[] = {nullptr};

} // namespace

bool DevRunStaticConstructors() {
    if (g_constructed) return false;
    g_constructed = true;
    for (StaticStart s : kStaticStarts)
        if (s) s();
    return true;
}

const char* DevHeaderRevisions() {
    return kHeaderRevisions;
}

void DevRunLevelUp(int32_t level) {
    if (level == 0) {
        DevTimerStart();
        DevFsCreateDirs();
        nqi_life_CheckAndStart(0, kHeaderRevisions, "");
        gDevLegacyEventsEnabled = 1;
    } else if (level >= 1 && level <= 3) {
        nqi_life_CheckAndStart(level, kHeaderRevisions, "");
    }
    if (level >= 0 && level <= 3) log_transition('+', level);
    gDevRunLevel = level;
}

void DevRunLevelDown(int32_t level) {
    if (level >= 0 && level <= 3) {
        nqi_life_Stop_wrap(level);
        if (level == 0) {
            DevTimerStop();
            gDevLegacyEventsEnabled = 0;
        }
        log_transition('-', level);
    }
    gDevRunLevel = level - 1;
}

void DevSetRunLevel(int32_t level) {
    if (!DevRunLevelValid(level)) return;
    int32_t current = gDevRunLevel;
    for (int32_t i = current + 1; i <= level; i++)
        DevRunLevelUp(i);
    for (int32_t i = current; i > level; i--)
        DevRunLevelDown(i);
}

void DevRecordScreen(void* pixels, int32_t width, int32_t height, int32_t stride) {
    g_pixels = pixels;
    g_width = width;
    g_height = height;
    g_stride = stride;
    DevScreenSetFrameBuffer(pixels, width, height, stride);
}

void DevStartRootView() {
    static const int32_t kIdentity[6] = {kUnitScale, 0, 0, kUnitScale, 0, 0};
    NqRootView_Create(g_width, g_height, g_stride, kIdentity, kPixelFormatRGB565);
    g_root_views = g_root_views + 1;
    char scene[kBootTextSize];
    // A scene the suite does not hold leaves the browser's launch as it is.
    if (DevBootScene(scene, sizeof scene) && uidemo::launch_scene(scene)) return;
    if (!DevProvisioningLaunchPending()) NqService::RequestURL("app:browser", nullptr);
}

bool DevBootScene(char* out, uint32_t size) {
    return boot_text_value("ui-scene", out, size) && out[0] != '\0';
}

void DevStopRootView(int32_t) {
    gDevRootViewStopPending = 1;
    if (NqRootView_Exists()) NqRootView_Destroy();
    NqAppLauncher_QuitAll();
}

void DevReclaimMemory() {
    if (!NqMemoryManager_Running()) return;
    int32_t budget = kReclaimBudget;
    for (int32_t round = 0; budget > 0 && round < kReclaimRounds; round++)
        if (NqMemReclaimAll() == 0) budget--;
}

void DevRequestStop() {
    gDevRequestedLevel = -1;
    gDevLevelChangePending = 1;
    gDevStopRequested = 1;
    if (!DevLoopAwaitExit()) {
        // No loop runs (it never ran, or it returned already): the levels go down here.
        gDevLevelChangePending = 0;
        DevSetRunLevel(-1);
    }
}

void DevEventLoopRun() {
    if (!DevLoopEnter()) return;
    for (;;) {
        if (gDevAbortRequested || (gDevStopRequested && gDevRunLevel == -1)) break;
        step_until_idle();
        if (gDevRootViewStopPending) {
            DevStopRootView(1);
            step_until_idle();
            DevReclaimMemory();
            step_until_idle();
            gDevRootViewStopPending = 0;
        }
        if (!DevLoopWait()) break;
        g_wakes = g_wakes + 1;
        if (gDevLevelChangePending) {
            gDevLevelChangePending = 0;
            DevSetRunLevel(gDevRequestedLevel);
        }
        if (gDevResetPending) {
            DevStopRootView(1);
            DevSetRunLevel(gDevResetLevel);
            DevSetRunLevel(3);
            DevStartRootView();
            gDevResetPending = 0;
            gDevResetLevel = -1;
            gDevRootViewStopPending = 0; // the reset's own tear-down is done
        }
    }
    gDevStopRequested = 0;
    gDevAbortRequested = 0;
    DevLoopExit();
}

DevLoopCounters DevLoopGetCounters() {
    return {g_wakes, g_dispatched, g_root_views};
}

void DevTakeLevelLog(char* buffer, uint32_t size) {
    DevLockAcquire(&g_log_lock);
    if (size) {
        uint32_t n = g_level_log_length < size - 1 ? g_level_log_length : size - 1;
        memcpy(buffer, g_level_log, n);
        buffer[n] = '\0';
    }
    g_level_log_length = 0;
    g_level_log[0] = '\0';
    DevLockRelease(&g_log_lock);
}
