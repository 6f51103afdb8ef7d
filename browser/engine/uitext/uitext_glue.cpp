// The text-entry fields' reach into the engine: the key report to the browser application,
// engine events and the console (through an installed services table when a caller gives one,
// else the engine's own calls), and one-shot timers on the engine's timer list.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "ruda/arm/cpu.h"

namespace {

const GlueServices* g_services = nullptr;

} // namespace

const GlueServices* GlueServicesInstalled() {
    return g_services;
}

void GlueSetServices(const GlueServices* services) {
    g_services = services;
}

void GlueReportKeyHandled(int32_t key, int32_t result) {
    if (g_services && g_services->reportKeyHandled)
        g_services->reportKeyHandled(key, result);
    else
        TVReportKeyHandled(uint32_t(key), result);
}

void GluePostEvent(int32_t type, int32_t code, int32_t flag) {
    if (g_services && g_services->postEvent)
        g_services->postEvent(type, code, flag);
    else
        BrowserPostEventEx(uint16_t(type), uint32_t(code), flag);
}

uint32_t GlueTimerStart(int32_t kind, void* argument, int32_t milliseconds) {
    if (g_services && g_services->timerStart)
        return g_services->timerStart(kind, argument, milliseconds);
    if (kind < 0 || kind >= kTimerFuncs) return 0;
    return TimerStartFunc(milliseconds, kind, ptr_word(argument));
}

void GlueTimerCancel(uint32_t timer) {
    if (!timer) return;
    if (g_services && g_services->timerCancel)
        g_services->timerCancel(timer);
    else if (!g_services || !g_services->timerStart)
        TimerCancel(timer);
}

void GlueConsoleWrite(const char* text) {
    // The engine's own debug output keeps nothing in this build (TVDebugPrint).
    if (g_services && g_services->consoleWrite)
        g_services->consoleWrite(text);
    else
        TVDebugPrint(text);
}
