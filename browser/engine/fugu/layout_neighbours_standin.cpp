// The layout engine's neighbours that are not joined yet, in their least form: a test's budget
// in handles held back from the engine's real budget (browser/engine/mem, whose low test the
// layout asks); the title the glue would show (the glue's is the running browser
// application's) and its card notices; the interface manager's card-layout mark, presentation,
// timer and interrupt tests, repaints and item actions, recorded for the tests (the manager has
// no such entries yet: its event road is still being joined). The deck readers, icons, the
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
int32_t g_timer = 0;
int32_t g_repaints = 0;
int32_t g_action_index = -2;
int32_t g_action = 0;
int32_t g_presentation = 0;
int32_t g_interrupt = 0;
char g_title[256];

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

void TVApplyTitleSetting(const char* title) {
    snprintf(g_title, sizeof g_title, "%s", title ? title : "");
}

void TVNotifyCardLayout(int32_t) {}
void TVSetNavigationKeys(int32_t, int32_t) {}
void UICardLayoutBegin() {}
void UICardLayoutEnd() {}
void UICardLayoutDone(DrawList*, uint32_t) {}

void UICardSetPresentation(int32_t code) {
    g_presentation = code;
}

int32_t UIInterruptPending() {
    return g_interrupt;
}

int32_t UITimerPending() {
    return g_timer;
}

void UIRequestRepaint() {
    g_repaints++;
}

void UIItemAction(DrawList*, int32_t index, int32_t action) {
    g_action_index = index;
    g_action = action;
}

void layout_standin_set_budget(int32_t blocks) {
    g_budget = blocks;
    apply_budget();
}
int32_t layout_standin_tracked() {
    return int32_t(UIMemGetRecord()->usedBlocks) - g_heldCount;
}
void layout_standin_set_timer(int32_t pending) {
    g_timer = pending;
}
int32_t layout_standin_repaints() {
    return g_repaints;
}
int32_t layout_standin_action(int32_t* action) {
    if (action) *action = g_action;
    return g_action_index;
}
int32_t layout_standin_style_releases() {
    return css_style_release_count();
}
const char* layout_standin_title() {
    return g_title;
}
int32_t layout_standin_presentation() {
    return g_presentation;
}
void layout_standin_set_interrupt(int32_t pending) {
    g_interrupt = pending;
}
void layout_standin_reset() {
    g_budget = -1;
    g_timer = 0;
    g_repaints = 0;
    g_action_index = -2;
    g_action = 0;
    apply_budget();
    css_style_release_count_reset();
    g_presentation = 0;
    g_interrupt = 0;
    g_title[0] = 0;
    reset_pictures();
}

// --- pictures, objects and plug-ins -------------------------------------------------------------
// Pictures are loaded by show control and decoded by the image glue; built-in icons come from the
// glue's icon names and pictures (layout_box.cpp). Object records are the plug-in host's (their
// data is fetched by fugu/uiobject_load.cpp). The base a host lays its page out against, the
// settings, the icon row and the widget hook stay here.

namespace {

char g_base[1024];

} // namespace

int32_t LayoutSettingOn(const char* key) {
    return BrowserConfigGetBool(key);
}

const char* LayoutBaseUrl() {
    return g_base;
}

int16_t LayoutIconRowHeight() {
    return 16 + 2 * 3; // a 16-pixel icon and its margins
}

int32_t LayoutWidgetHook(LayoutNode*, LayoutState*) {
    return 0;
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
