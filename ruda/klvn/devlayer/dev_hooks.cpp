// The suite's hooks: assertions, debug stops, the wait indicator, the debug console and the
// environment. None of them stops the system.
#include <cstring>

#include "ruda/klvn/devlayer/dev_loop.h"
#include "ruda/klvn/devlayer/devlayer.h"

uint32_t DevWspHeadersFirst;
uint32_t DevWspNoProfile;

namespace {
uint32_t g_assert_count;
DevAssertReport g_assert_last;
char g_print[4096];
size_t g_print_length;
int32_t (*g_continue)(int32_t reason);
} // namespace

void DevSetContinueProcessing(int32_t (*answer)(int32_t reason)) {
    g_continue = answer;
}

const char* DevPrintCaptured() {
    return g_print;
}

void DevPrintClear() {
    g_print_length = 0;
    g_print[0] = '\0';
}

uint32_t DevAssertCount() {
    return g_assert_count;
}
DevAssertReport DevAssertLast() {
    return g_assert_last;
}

extern "C" {

void NqAssertFailed(const char* expression, const char* file, int32_t line) {
    g_assert_count++;
    g_assert_last = {expression, file, line};
}

void DevDebugStop(int32_t, int32_t, int32_t) {
    NqEventLoop_ClearResetRequest();
}

void DevAppStateChanged(int32_t, void*) {}

void DevUnhandledKey(int32_t, void*) {
    DevPrintText("DevUnhandledKey called\n");
}

int32_t DevContinueProcessing(int32_t reason) {
    return g_continue ? g_continue(reason) : 1;
}

void DevWaitBegin(int32_t) {}
void DevWaitUpdate(int32_t) {}
void DevWaitEnd(int32_t) {}
void DevPrintText(const char* text) {
    if (!text) return;
    size_t n = strlen(text);
    if (n >= sizeof g_print) {
        text += n - (sizeof g_print - 1);
        n = sizeof g_print - 1;
    }
    if (g_print_length + n >= sizeof g_print) { // keep the newest text
        size_t drop = g_print_length + n - (sizeof g_print - 1);
        memmove(g_print, g_print + drop, g_print_length - drop);
        g_print_length -= drop;
    }
    memcpy(g_print + g_print_length, text, n);
    g_print_length += n;
    g_print[g_print_length] = '\0';
}
void DevPrintFlush() {}
void DevDialogViewDestroyed(void*) {}
void* DevAppWillStart(void* app) {
    return app;
}
void* DevAppDidStop(void* app) {
    return app;
}

const char* DevGetEnv(const char* name) {
    if (!name) return "";
    if (strcmp(name, "DISPLAY") == 0) return ":0.0";
    if (strcmp(name, "JPEGMEM") == 0) return "50000";
    return "";
}

int32_t DevAtExit(void (*)()) {
    return 0;
}
}
