// The natives of com.veltra.svc.klvn.BrowserSuite (stack convention): the suite's constructor,
// start, loop, run-level, reset and stop requests, the root view, the screen, the empty hooks and
// the loop's counters; and those of com.veltra.svc.klvn.SuiteEvents, which post the legacy
// device events of the Java side. The request natives may run on any thread; the others run on
// the loop's thread or while no loop runs.
#include "browser/engine/glue/tv_control.h"
#include "browser/framework/event/nq_legacy_events.h"
#include "jvm/runtime/jni/jniref.h"
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/klvn/devlayer/dev_loop.h"
#include "ruda/klvn/devlayer/entry/dev_entry.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "ruda/klvn/devlayer/entry/dev_java_calls.h"

namespace {

// The pixel array of the recorded screen, held by a global reference while the suite draws.
JRef g_pixels_ref;

void refuse(const char* why) {
    vm_throwByClassName(nullptr, "java/lang/IllegalArgumentException", "%s", why);
}

} // namespace

NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "runConstructors", "()V",
              klvn_native_runConstructors) {
    DevRunStaticConstructors();
    DevT9UseNatives();
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "start", "()V", klvn_native_start) {
    if (!DevLoopCreateSemaphores()) {
        vm_throwByClassName(nullptr, "java/lang/InternalError", "%s", "no semaphore for the loop");
        return p;
    }
    gDevStopRequested = 0;
    DevSetRunLevel(kDevRunLevelTop);
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "runLoop", "()V", klvn_native_run) {
    DevEventLoopRun();
    return p;
}

// A level outside -1..3 is refused: nothing is stored and the loop is not woken.
NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "requestRunLevel", "(I)V",
              klvn_native_requestRunLevel) {
    DevRequestRunLevel(s32(p[1]));
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "reset", "(I)V", klvn_native_reset) {
    DevRequestReset(s32(p[1]));
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "stop", "()V", klvn_native_stop) {
    DevRequestStop();
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "startRootView", "()V",
              klvn_native_startRootView) {
    DevStartRootView();
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "stopRootView", "(I)V",
              klvn_native_stopRootView) {
    DevStopRootView(s32(p[1]));
    return p;
}

// The screen object's fields in slot order: short[] pixels, stride in bytes, width, height.
NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "setScreen",
              "(Lcom/veltra/svc/klvn/BrowserScreen;)V", klvn_native_setScreen) {
    ObjHandle* screen = native_object(p[1]);
    if (!screen) {
        refuse("no screen");
        return p;
    }
    u32* fields = native_fields(screen);
    ObjHandle* pixels = native_object(fields[0]);
    s32 stride = s32(fields[1]), width = s32(fields[2]), height = s32(fields[3]);
    if (!pixels || !handle_is_array(pixels) || array_type(pixels) != kTypeShort) {
        refuse("the pixels are not a short array");
        return p;
    }
    if (width <= 0 || height <= 0 || stride < 2 * s64(width) || stride % 2 != 0) {
        refuse("bad screen geometry");
        return p;
    }
    s64 needed = s64(height - 1) * (stride / 2) + width;
    if (needed > s64(handle_array_length(pixels))) {
        refuse("the screen does not fit its pixel array");
        return p;
    }
    JRef held = vm_newGlobalRef(pixels);
    if (!held) return p; // OutOfMemoryError pending
    JRef old = g_pixels_ref;
    g_pixels_ref = held;
    DevRecordScreen(object_data<void>(pixels), width, height, stride);
    if (old) vm_deleteGlobalRef(old);
    return p;
}

// A drawing that changed the screen is shown by the browser's Java side.
extern "C" void DevJavaRepaintBrowser() {
    ObjHandle* browser = DevGetWAPBrowser();
    if (!browser) return;
    vm_callMethod(nullptr, browser, "repaintBrowser", "()V");
    devjava::clean();
}

// The demo scene the boot names, "" for none.
NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "bootScene", "()Ljava/lang/String;",
              klvn_native_bootScene) {
    char scene[64];
    if (!DevBootScene(scene, sizeof scene)) scene[0] = '\0';
    return native_returnObject(p, vm_newStringFromUtf8(scene));
}

// The empty hooks.
NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "suspend", "()V", klvn_native_suspend) {
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "resume", "()V", klvn_native_resume) {
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "idle", "()V", klvn_native_idle) {
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "isAvailable", "()I", klvn_native_isAvailable) {
    return native_return(p, 1);
}

// Observers: 0 the run level, 1 the loop's passes after a wait, 2 the steps that dispatched,
// 3 the root views made, 4 whether the loop runs, 5 whether a browser application exists.
NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "counter", "(I)I", klvn_native_counter) {
    DevLoopCounters c = DevLoopGetCounters();
    u32 v = 0;
    switch (s32(p[0])) {
    case 0:
        v = u32(gDevRunLevel);
        break;
    case 1:
        v = c.wakes;
        break;
    case 2:
        v = c.dispatched;
        break;
    case 3:
        v = c.rootViews;
        break;
    case 4:
        v = gDevLoopRunning;
        break;
    case 5:
        v = gTVBrowserAppExists;
        break;
    default:
        v = u32(-1);
        break;
    }
    return native_return(p, v);
}

NATIVE_METHOD("com/veltra/svc/klvn/BrowserSuite", "takeLevelLog", "()Ljava/lang/String;",
              klvn_native_takeLevelLog) {
    char text[256];
    DevTakeLevelLog(text, sizeof text);
    return native_returnObject(p, vm_newStringFromUtf8(text));
}

// The Java side's legacy device events (refused with -1 below run level 0).
NATIVE_METHOD("com/veltra/svc/klvn/SuiteEvents", "postKeyDown", "(J)V", klvn_native_postKeyDown) {
    int32_t key = DevMapJavaKey(native_long(p + 1));
    if (key != -1) DevPostLegacyEvent(1, key);
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/SuiteEvents", "postKeyUp", "(J)V", klvn_native_postKeyUp) {
    int32_t key = DevMapJavaKey(native_long(p + 1));
    if (key != -1) DevPostLegacyEvent(43, key);
    return p;
}

namespace {
u32 bearer_cause(s32 cause) {
    static const s32 kCauses[][2] = {{10, 14},  {11, 15},  {12, 16}, {16, 17}, {17, 18},
                                     {18, 19},  {103, 2},  {106, 3}, {107, 4}, {111, 5},
                                     {112, 6},  {113, 7},  {132, 8}, {133, 9}, {134, 10},
                                     {148, 12}, {149, 11}, {150, 13}};
    for (const auto& c : kCauses)
        if (c[0] == cause) return u32(c[1]);
    return 1;
}
} // namespace

NATIVE_METHOD("com/veltra/svc/klvn/SuiteEvents", "postBearerStatus", "(III)V",
              klvn_native_postBearerStatus) {
    u32 value = bearer_cause(s32(p[3])) | (p[1] & 0xFF) << 16 | (p[2] & 0xFF) << 24;
    DevPostLegacyEvent(10, s32(value));
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/SuiteEvents", "postNetworkEvent44", "(II)V",
              klvn_native_postNetworkEvent44) {
    DevPostLegacyEvent(44, s32(p[0] | p[1] << 16));
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/SuiteEvents", "postNetworkEvent22", "(I)V",
              klvn_native_postNetworkEvent22) {
    DevPostLegacyEvent(22, s32(p[0]));
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/SuiteEvents", "postNetworkEvent21", "(I)V",
              klvn_native_postNetworkEvent21) {
    DevPostLegacyEvent(21, s32(p[0]));
    return p;
}

NATIVE_METHOD("com/veltra/svc/klvn/SuiteEvents", "postEvent6", "()V", klvn_native_postEvent6) {
    DevPostLegacyEvent(6, 0);
    return p;
}
