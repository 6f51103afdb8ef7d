// The WAX loop variable stack.
#include "browser/engine/wax/wax_vars.h"

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/flax/flax.h"

namespace {
struct WaxVar {
    NqMID* name;
    NqMID* value;
};
WaxVar gVars[kWaxMaxVars];
uint16_t gCount = 0;
} // namespace

void WaxVarsReset() {
    while (gCount)
        WaxVarsPop();
}

bool WaxVarsPush(NqMID* name, NqMID* value) {
    if (gCount >= kWaxMaxVars || !name) return false;
    GlueMemRetain(name);
    if (value) GlueMemRetain(value);
    gVars[gCount++] = WaxVar{name, value};
    return true;
}

void WaxVarsPop() {
    if (!gCount) return;
    WaxVar& v = gVars[--gCount];
    GlueMemRelease(v.name);
    if (v.value) GlueMemRelease(v.value);
    v = WaxVar{nullptr, nullptr};
}

int32_t WaxVarsCount() {
    return gCount;
}

NqMID* WaxVarsSubstitute(NqMID* text, int32_t* substituted) {
    if (substituted) *substituted = 0;
    if (!text) return nullptr;
    for (int32_t i = gCount - 1; i >= 0; --i) {
        GlueMemRetain(text);
        NqMID* changed = FlaxSubstitute(text, gVars[i].name, gVars[i].value);
        if (changed) {
            if (substituted) *substituted = 1;
            return changed;
        }
    }
    GlueMemRetain(text);
    return text;
}
