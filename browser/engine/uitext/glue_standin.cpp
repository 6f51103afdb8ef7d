// The least of the engine's glue for its text-entry fields until the glue lands (see
// uitext_glue.h): the browser application's services through the installed table (else the
// engine's own calls). The characters and engine strings are the glue's (tv_text.cpp,
// tv_resources.cpp), the memory handles the engine glue's
// (browser/engine/browser/neighbours/engine_glue.h).
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/engine/browser/browser.h"

namespace {

const GlueServices* g_services = nullptr;

} // namespace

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
    return g_services && g_services->timerStart
               ? g_services->timerStart(kind, argument, milliseconds)
               : 0;
}
void GlueTimerCancel(uint32_t timer) {
    if (timer && g_services && g_services->timerCancel) g_services->timerCancel(timer);
}
void GlueConsoleWrite(const char* text) {
    if (g_services && g_services->consoleWrite) g_services->consoleWrite(text);
}

void GlueSetServices(const GlueServices* services) {
    g_services = services;
}
