// The engine's global block, made before anything else of the engine starts.
#include "browser/engine/browser/browser.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "ruda/arm/cpu.h"

void BrowserGlobalsCreate() {
    NqMID* globals = GlueMemAlloc(int32_t(sizeof(BrowserGlobals)), 0);
    BrowserGlobals* g = static_cast<BrowserGlobals*>(GlueMemFixPtr(globals));
    nq_memset(g, 0, sizeof *g);
    g->globalsMID = ptr_word(globals);
    browser_globals_ptr = g;
}

void BrowserGlobalsFree() {
    BrowserGlobals* g = browser_globals_ptr;
    if (!g) return;
    NqMID* globals = word_ptr<NqMID>(g->globalsMID);
    browser_globals_ptr = nullptr;
    GlueMemFree(globals);
}
