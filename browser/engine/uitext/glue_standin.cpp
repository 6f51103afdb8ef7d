// The least of the engine's glue for its text-entry fields until the glue lands (see
// uitext_glue.h): characters over the suite's, engine strings from a small table, and the
// browser application's services through the installed table (else the engine's own calls; the
// memory handles are the engine glue's, browser/engine/browser/neighbours/engine_glue.h).
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/engine/browser/browser.h"
#include "browser/framework/text/nq_text.h"

namespace {

const GlueServices* g_services = nullptr;

struct Resource {
    int32_t number;
    const char* text;
};
const Resource kResources[] = {
    {6662, "ABC"},         {6670, "Abc"},       {6671, "abc"},
    {6658, "Symbols"},     {6659, "Sym"},       {6675, "More"},
    {6674, "123"},         {6682, "www."},      {5140, "Not allowed"},
    {5143, "Digits only"}, {5144, "No digits"}, {5145, "Delete from the end"},
    // The layout's labels and quotation marks.
    {5142, "Object"},      {5152, "Area: "},      {5153, "Frame: "},   {6413, "\""},          {6414, "\""},
    {5128, "Out of memory"}, {7724, "Page too large"}, {8965, "Some items were skipped"},
    {6410, "Untitled"},      {20605, "No content"},
    {6678, "Browse..."}, {6679, "To..."}, {6680, "Reset"}, {6681, "Submit"},
    {20795, "Enter user name and password for "}, {20796, ""},
    {20784, "Wrong user name or password for "},  {20785, ""},
    {20840, "Enter proxy user name and password for "}, {20841, ""},
    {20842, "Wrong proxy user name or password for "},  {20843, ""},
    {5150, "You are leaving a secure page"}, {5151, "You are entering a secure page"},
    // The browser's alerts.
    {1019, "Browser"}, {1020, "View"}, {1021, "Delete"}, {1022, "Later"},
    // The soft keys' labels.
    {6400, "OK"}, {20765, "Help"}, {21000, "Send"}, {20970, "Delete"},
    {1023, "Service message"}, {1024, "Service messages"}, {1025, "List"},
};

} // namespace

int32_t TVTextCharLength(const char* text) {
    if (!text || !*text) return 0;
    int32_t n = NqCountUTF8Bytes(text);
    for (int32_t i = 1; i < n; i++)
        if ((uint8_t(text[i]) & 0xC0) != 0x80) return 1; // broken: one byte at a time
    return n > 0 && n <= 4 ? n : 1;
}

const char* TVTextPrevChar(const char* start, const char* at) {
    if (!start || !at || at <= start) return start;
    const char* p = at - 1;
    while (p > start && (uint8_t(*p) & 0xC0) == 0x80 && at - p < 4)
        p--;
    return TVTextCharLength(p) == at - p ? p : at - 1;
}

bool TVTextIsSpace(uint32_t c) {
    return NqUnicharIsSpace(NqUnichar(c));
}
bool TVTextIsDigit(uint32_t c) {
    return NqUnicharIsDigit(NqUnichar(c));
}
bool TVTextIsAlpha(uint32_t c) {
    return NqUnicharIsAlpha(NqUnichar(c));
}
uint32_t TVTextMapCharCase(uint32_t c) {
    return uint32_t(NqUnicharToLower(NqUnichar(c)));
}
uint32_t TVTextMapCharCaseAlt(uint32_t c) {
    return uint32_t(NqUnicharToUpper(NqUnichar(c)));
}

const char* TVGetResource(int32_t number) {
    for (const Resource& r : kResources)
        if (r.number == number) return r.text;
    return "";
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

GlueMID FuguGetActiveTextEntry() {
    return nullptr;
}

void GlueSetServices(const GlueServices* services) {
    g_services = services;
}
