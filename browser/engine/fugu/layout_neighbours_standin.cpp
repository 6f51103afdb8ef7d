// The layout engine's neighbours that are not joined yet, in their least form: a test's budget
// in handles held back from the engine's real budget (browser/engine/mem, whose low test the
// layout asks). The title is the glue's (TVApplyTitleSetting, browser/engine/glue/tv_app.cpp).
// The interface manager's entries of a card's layout are its own
// (browser/engine/wm/uicard_hooks.cpp), the layout notice and the navigation keys the glue's
// (browser/engine/glue/tv_layout_notice.cpp), the widget hook the layout's
// (drawable_rules.cpp). The deck readers, icons, the
// page's resource list, access keys, the marquee limit and the command-key test are the real
// ones (browser/engine/browser/tasks, glue/tv_icons.h, page_resources.cpp, layout_keys.cpp,
// browser/services).
// Waits for the browser engine core, the WML interface manager, WMLScript and engine glue.
#include "browser/engine/fugu/layout_neighbours.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

void reset_pictures();
int32_t g_budget = -1;
// The blocks held back (the block limit is at most 3500).
NqMID* g_held[3600];
int32_t g_heldCount = 0;

} // namespace

// The budget a test sets: none left runs out through the engine budget's extra usage (low at
// once); some left holds tracked empty handles until only that many blocks stay usable.
static void apply_budget() {
    while (g_heldCount > 0)
        UIMemRelease(g_held[--g_heldCount]);
    UIMemSetExtraUsage(g_budget == 0 ? 0x40000000u : 0);
    UIMemClearLow();
    if (g_budget <= 0) return;
    const UIMemRecord* r = UIMemGetRecord();
    int64_t hold = int64_t(r->blockLimit) + 1 - g_budget - int64_t(r->usedBlocks);
    for (int64_t i = 0; i < hold && g_heldCount < int32_t(sizeof g_held / sizeof g_held[0]); i++)
        g_held[g_heldCount++] = UIMemTrack(GlueMemAlloc(0, 0));
}

void layout_standin_set_budget(int32_t blocks) {
    g_budget = blocks;
    apply_budget();
}
int32_t layout_standin_tracked() {
    return int32_t(UIMemGetRecord()->usedBlocks) - g_heldCount;
}
int32_t layout_standin_style_releases() {
    return css_style_release_count();
}
void layout_standin_reset() {
    g_budget = -1;
    apply_budget();
    css_style_release_count_reset();
    reset_pictures();
}

// --- pictures, objects and plug-ins -------------------------------------------------------------
// Pictures are loaded by show control and decoded by the image glue; built-in icons come from the
// glue's icon names and pictures (layout_box.cpp). Object records are the plug-in host's (their
// data is fetched by fugu/uiobject_load.cpp). The base a host lays its page out against and the
// settings stay here.

namespace {

char g_base[1024];

} // namespace

int32_t LayoutSettingOn(const char* key) {
    return BrowserConfigGetBool(key);
}

// The page's base is the engine's: the shown page's base, else its URL, as its display sets it;
// a host tool or test that lays a page out without the display gives its own.
const char* LayoutBaseUrl() {
    const char* page = ShowPageBaseUrl();
    return page && *page ? page : g_base;
}

namespace {
void reset_pictures() {
    g_base[0] = 0;
}
} // namespace

void layout_standin_set_base(const char* url) {
    snprintf(g_base, sizeof g_base, "%s", url ? url : "");
}
int32_t layout_standin_plugin_records() {
    return plugin_records_alive();
}
