// The plug-in glue's operations as a double for fuzz targets: each instance keeps copies of the
// parameters it was handed (checking that every pair is whole and the list closes with nulls)
// and counts the bytes written; the text calls measure 6 pixels a byte on 12-pixel lines.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/engine/glue/tv_plugin_ops.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/fuzz/fuzz_plugin_glue.h"

namespace {

struct Instance {
    std::vector<std::string> params;
    int32_t bytes = 0;
    bool ended = false;
};

std::vector<Instance*> g_live;

Instance* find(uint32_t handle) {
    for (Instance* i : g_live)
        if (ptr_word(i) == handle) return i;
    return nullptr;
}

} // namespace

bool TVPluginIsSupported(const char* mimeType, int32_t* kind) {
    if (!mimeType || !strcmp(mimeType, "text/html")) return false;
    if (kind) *kind = 0;
    return !strncmp(mimeType, "application/x-fuzz", 18);
}

uint32_t TVPluginNew(int32_t, const char*, const char*, const PluginDevParam* params, uint32_t) {
    auto* i = static_cast<Instance*>(calloc(1, sizeof(Instance)));
    if (!i) return 0;
    new (i) Instance();
    for (int32_t n = 0; params && params[n].name; n++) {
        if (!params[n].value || n > kPluginMaxParams + 2) abort();
        i->params.push_back(params[n].name);
        i->params.push_back(params[n].value);
    }
    g_live.push_back(i);
    return ptr_word(i);
}

int32_t TVPluginWriteData(uint32_t instance, uint32_t data) {
    Instance* i = find(instance);
    if (!i || i->ended || !data) return 0;
    i->bytes += NqMidGetSize(word_ptr<NqMID>(data));
    return 1;
}

int32_t TVPluginEndData(uint32_t instance) {
    Instance* i = find(instance);
    if (!i) return 0;
    i->ended = true;
    return 1;
}

int32_t TVPluginIsReady(uint32_t instance, uint32_t) {
    return find(instance) ? 1 : 0;
}

void TVPluginSetBounds(uint32_t, int32_t, int32_t, int32_t, int32_t) {}

void TVPluginGetSize(uint32_t instance, int16_t* width, int16_t* height) {
    *width = *height = find(instance) ? 20 : 0;
}

void TVPluginSetFocus(uint32_t, int32_t) {}
void TVPluginActivate(uint32_t) {}
void TVPluginStop(uint32_t) {}
void TVPluginShow(uint32_t) {}

void TVPluginRelease(uint32_t instance) {
    Instance* i = find(instance);
    if (!i) return;
    for (size_t n = 0; n < g_live.size(); n++)
        if (g_live[n] == i) g_live.erase(g_live.begin() + long(n));
    i->~Instance();
    free(i);
}

void TVPluginSetDirectNavigation(uint32_t) {}

void TVDrawGetFontMetrics(const TextAttr*, int16_t* zero, int16_t* height, int16_t* ascent) {
    if (zero) *zero = 0;
    if (height) *height = 12;
    if (ascent) *ascent = 9;
}

void TVDrawText(const char*, int32_t length, const TextAttr*, int32_t, int32_t, int32_t) {
    if (length < 0) abort();
}

int32_t fuzz_plugin_instances() {
    return int32_t(g_live.size());
}

const std::vector<std::string>* fuzz_plugin_params(uint32_t instance) {
    Instance* i = find(instance);
    return i ? &i->params : nullptr;
}
