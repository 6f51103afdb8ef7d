// Stand-in of the engine core's other share (the display code's modes and stamp, timers, the
// store, plug-ins; the navigation tasks are browser/engine/browser/nav) until it lands: each call is written to the
// stand-ins' log. The display code itself is browser/engine/browser/display; card bindings and
// event actions are events/event_actions.cpp (the bindings and event action the tests set go to
// its override).
#include "browser/engine/browser/neighbours/engine_core.h"

#include <cstdarg>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/util/strutil.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "ruda/arm/cpu.h"

namespace {

uint64_t gBindings;
EngineStandinReclaim gReclaim;
EngineStandinEventAction gEventAction;

// Keeps the log's first bytes: a flush that takes nothing more ends the formatting.
// The text of a URL handle for the log.
const char* url_text(NqMID* url) {
    static char text[80];
    text[0] = 0;
    if (!url) return "-";
    const char* s = static_cast<const char*>(GlueMemLock(url));
    int32_t n = GlueGetMIDSize(url);
    int32_t i = 0;
    for (; s && i < n && i < int32_t(sizeof text) - 1 && s[i]; i++)
        text[i] = s[i];
    text[i] = 0;
    GlueMemUnlock(url);
    return text;
}

bool is_element(WBXMLDesc d) {
    return d != 0 && WBXMLDescIsNode(d) && WBXMLDescKind(d) == kWBXMLElement;
}

// The engine's names carry "p:"; a compiler without the element's token writes it as a literal
// of the bare name.
bool tag_is(WBXMLDoc* doc, WBXMLDesc d, const char* name) {
    const char* tag = is_element(d) ? WBXMLTagName(doc, d) : nullptr;
    if (!tag) return false;
    if (!nq_strncmp(tag, "p:", 2)) tag += 2;
    if (!nq_strncmp(name, "p:", 2)) name += 2;
    return !nq_strcmp(tag, name);
}

// The element children of an element, in order, through a visitor that answers true to stop.
template <typename F>
WBXMLDesc each_child(WBXMLDoc* doc, WBXMLDesc element, F f) {
    if (!is_element(element) || !WBXMLDescHasContent(element)) return 0;
    for (WBXMLDesc c = WBXMLFirstChild(doc, element); c != 0 && WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c))
        if (is_element(c) && f(c)) return c;
    return 0;
}

} // namespace

void engine_core_standin_set_bindings(uint64_t bits) {
    gBindings = bits;
    NavSetEventActionOverride(gEventAction, gBindings);
}

void engine_core_standin_reset() {
    gBindings = 0;
    gReclaim = nullptr;
    gEventAction = nullptr;
    NavSetEventActionOverride(nullptr, 0);
    engine_standin_reset_log();
}

void engine_core_standin_set_event_action(EngineStandinEventAction action) {
    gEventAction = action;
    NavSetEventActionOverride(gEventAction, gBindings);
}

// The host tools' own roads take the engine's tasks over (browser/engine/browser/nav).
void engine_core_standin_set_task_runner(EngineStandinTaskRunner runner) {
    NavTaskHostsOf()->task = runner;
}

void engine_core_standin_set_post_runner(EngineStandinPostRunner runner) {
    NavTaskHostsOf()->post = runner;
}








void NavRemoveChildrenAndEnd(int32_t force) {
    EngineStandinLog("NavRemoveChildrenAndEnd %d", force);
}

void NavShowInternalText(NqMID*, int32_t message, const char* url) {
    EngineStandinLog("NavShowInternalText %d %s", message, url);
}

void NavCompleteContent(NqMID* record) {
    EngineStandinLog("NavCompleteContent");
    if (record) GlueMemRelease(record);
}

void NavSelectResources() {
    EngineStandinLog("NavSelectResources");
}

void engine_core_standin_set_reclaim(EngineStandinReclaim reclaim) {
    gReclaim = reclaim;
}

int32_t NavReclaimA(NqMID* ctx) {
    return gReclaim ? gReclaim(ctx) : 0;
}

int32_t NavReclaimB(NqMID*) {
    return 0;
}

void NavRootDocRetain(NavRootDoc* rootDoc) {
    RequestResultAddRef(&rootDoc->document);
    if (rootDoc->kidsMID) GlueMemRetain(word_ptr<NqMID>(rootDoc->kidsMID));
    if (rootDoc->attached) GlueMemRetain(word_ptr<NqMID>(rootDoc->attached));
}

void NavRootDocRelease(NavRootDoc* rootDoc) {
    RequestResultRelease(&rootDoc->document);
    if (rootDoc->kidsMID) ActionSetFree(word_ptr<NqMID>(rootDoc->kidsMID));
    if (rootDoc->attached) GlueMemRelease(word_ptr<NqMID>(rootDoc->attached));
}

void NavLeaveMode(int32_t) {
    EngineStandinLog("NavLeaveMode");
}

void NavDefaultDisplaySettings() {}

void NavModulesInit() {}

void NavResetResourceSet() {}

void EngineTimerTarget(int32_t index, uint32_t argument, uint32_t extra) {
    EngineStandinLog("timer %d %u %u", index, argument, extra);
}

void NavRethrow(NqMID*, NqMID* name, NqMID*, int32_t) {
    EngineStandinLog("NavRethrow %s", url_text(name));
}

// A page property: a head meta element of that name whose content is "true" or "false".
int32_t NavPageProperty(WBXMLDoc* doc, const char* name, NqMID*, int32_t, int32_t fallback) {
    int32_t answer = fallback;
    each_child(doc, WmlDeckGetHead(doc), [&](WBXMLDesc c) {
        char value[16];
        if (!tag_is(doc, c, "meta") || !WBXMLAttributeEquals(doc, c, "name", name)) return false;
        if (WBXMLGetAttributeByName(doc, c, "content", value, sizeof value) <= 0) return false;
        if (!nq_strcmp(value, "true")) answer = 1;
        else if (!nq_strcmp(value, "false")) answer = 0;
        return true;
    });
    return answer;
}

NqMID* NavCardTitle(WBXMLDoc* doc, WBXMLDesc card, int32_t room) {
    char text[257];
    int32_t n = is_element(card) ? WBXMLGetAttributeByName(doc, card, "title", text, sizeof text) : 0;
    if (n <= 1 || n > 256) return nullptr;
    int32_t length = int32_t(nq_strlen(text));
    if (length > room) length = room;
    for (int32_t i = 0; i < length; i++)
        if (text[i] == '\n' || text[i] == '\r') text[i] = ' ';
    text[length] = 0;
    return GlueMemNewFromBytes(text, length + 1);
}

int32_t NavSetSameRecord(NqMID*, const NavRootDoc*) {
    return 0;
}

NqMID* NavAppEntry(WBXMLDoc* doc) {
    NqMID* entry = nullptr;
    each_child(doc, WmlDeckGetHead(doc), [&](WBXMLDesc c) {
        char value[64];
        if (!tag_is(doc, c, "meta") || WBXMLGetAttributeByName(doc, c, "name", value, sizeof value) <= 0 ||
            nq_strncmp(value, "app-entry", 9))
            return false;
        entry = WBXMLGetAttributeValueMID(doc, c, "content");
        return true;
    });
    return entry;
}

void NavDisplayStamp(NqMID*) {
    EngineStandinLog("NavDisplayStamp");
}

void engine_core_standin_set_go_continue(EngineStandinGoContinue go) {
    NavTaskHostsOf()->goOn = go;
}



NqMID* NavDocumentPromptRequest(WBXMLDoc*) {
    return nullptr;
}

void NavEmbeddedListFree() {
    EngineStandinLog("NavEmbeddedListFree");
}

NqMID* BrowserResolveUrl(NqMID* base, NqMID* relative) {
    NqMID* url = base ? UrlResolveMID(base, relative) : nullptr;
    if (!url && relative) {
        GlueMemRetain(relative);
        url = relative;
    }
    return url;
}
