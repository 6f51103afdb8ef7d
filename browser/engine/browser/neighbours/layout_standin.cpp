// Stand-in of the layout engine's hooks until it lands: card objects are engine handles.
#include "browser/engine/browser/neighbours/layout_hooks.h"

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"

void LayoutResetState() {
    EngineStandinLog("LayoutResetState");
}

void FuguObjectRetain(NqMID* card) {
    GlueMemRetain(card);
}

void FuguObjectRelease(NqMID* card) {
    GlueMemRelease(card);
}
