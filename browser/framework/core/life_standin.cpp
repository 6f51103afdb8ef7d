// Stand-ins for the start and stop routines of the suite's modules that do not exist yet, the
// toolkit's root view. Each only logs its name (for tests); each is replaced when its module
// lands. Waits for the browser-suite content, storage and services and the bearer services;
// the toolkit's own routines are open stand-ins
// (tools/standins-open).
#include "browser/framework/core/life_standin.h"

#include <cstring>

#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/nq_skin.h"

namespace {
char g_log[4096];
size_t g_length;

void note(const char* name) {
    size_t n = strlen(name);
    if (g_length + n + 2 > sizeof g_log) return; // a full log keeps its beginning
    memcpy(g_log + g_length, name, n);
    g_length += n;
    g_log[g_length++] = ' ';
    g_log[g_length] = '\0';
}
} // namespace

const char* NqLifeStandinLog() {
    return g_log;
}

void NqLifeStandinClear() {
    g_length = 0;
    g_log[0] = '\0';
}

void NqApplication_Start() {
    note("NqApplication_Start");
}
void NqApplication_Stop() {
    note("NqApplication_Stop");
}
void NqCanvas_Start() {
    note("NqCanvas_Start");
}
void NqCanvas_Stop() {
    note("NqCanvas_Stop");
    nq_canvas_Stop(); // the glyph strikes go before the heap they live on
}
void NqUISkin_Start() {
    note("NqUISkin_Start");
}
void NqUISkin_Stop() {
    note("NqUISkin_Stop");
    NqUISkin::Shutdown(); // the current skin goes with the skins
}
void NqCommonDialog_Start() {
    note("NqCommonDialog_Start");
}

