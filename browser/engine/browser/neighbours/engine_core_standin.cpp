// Stand-in of the engine core's other share (navigation tasks, running bindings, the display
// code's modes and stamp, timers, the store, plug-ins) until it lands: each call is written to
// the stand-ins' log; the bindings are what the tests set. The display code itself is
// browser/engine/browser/display.
#include "browser/engine/browser/neighbours/engine_core.h"

#include <cstdarg>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/events/card_events.h"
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
EngineStandinTaskRunner gTaskRunner;
EngineStandinPostRunner gPostRunner;
EngineStandinGoContinue gGoContinue;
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

// A go to a URL of the deck, resolved against the page's base URL, else the context's URL;
// a post sends body (of Content-Type type) along.
int32_t go_to(NqMID* ctx, NqMID* href, NqMID* body = nullptr, const char* type = nullptr) {
    NavContext* c = NavContextLock(ctx);
    NqMID* base = word_ptr<NqMID>(c->slave.baseUrl);
    NavContextUnlock(ctx);
    if (!base) base = NavContextGetUrl(ctx);
    NqMID* url = base ? UrlResolveMID(base, href) : nullptr;
    if (!url) {
        GlueMemRetain(href);
        url = href;
    }
    if (body && gPostRunner) {
        EngineStandinLog("NavTaskStart %d %s post", 6, url_text(url));
        gPostRunner(ctx, 6, url, body, type ? type : "");
    } else {
        NavTaskStart(ctx, 6, url, body);
    }
    GlueMemRelease(url);
    return 1;
}

// The setvar children of a go or refresh set on the context (the task layer's reader refuses
// names it does not allow and values with control bytes).
void set_task_vars(NqMID* ctx, WBXMLDoc* doc, WBXMLDesc task) {
    int32_t refused = 0;
    NqMID* vars = BrowserGetSetVars(doc, task, &refused);
    if (refused) EngineStandinLog("setvar refused");
    for (const char* e = VarsFirst(vars); e; e = VarsNext(vars, e))
        NavSetVariable(ctx, e, VarsValueOf(e));
    if (vars) GlueMemRelease(vars);
}

// Runs a task element ("p:go", "p:prev", "p:refresh"; "p:noop" runs nothing): 1 when it ran.
int32_t run_task(NqMID* ctx, WBXMLDoc* doc, WBXMLDesc task) {
    if (tag_is(doc, task, "p:go") || tag_is(doc, task, "p:refresh")) set_task_vars(ctx, doc, task);
    if (tag_is(doc, task, "p:go")) {
        NqMID* href = WBXMLGetAttributeValueMID(doc, task, "href");
        if (!href) return 0;
        char method[8] = "";
        WBXMLGetAttributeByName(doc, task, "method", method, int32_t(sizeof method));
        PostData post{};
        bool posting = !nq_strcasecmp(method, "post") &&
                       BrowserBuildPostData(doc, task, nullptr, 0, kPostProxyHttp, &post) == 0;
        int32_t ran = go_to(ctx, href, posting ? post.body : nullptr, post.type);
        if (post.body) GlueMemRelease(post.body);
        GlueMemRelease(href);
        return ran;
    }
    if (tag_is(doc, task, "p:prev")) {
        NavHistoryMove(ctx, 0, -1);
        return 1;
    }
    if (tag_is(doc, task, "p:refresh")) {
        EngineStandinLog("refresh");
        return 1;
    }
    return 0;
}

int32_t run_card_binding(NqMID* ctx, int32_t number) {
    if (!ctx || number < 1 || number >= kNavBindingWords) return 0;
    NavContext* c = NavContextLock(ctx);
    if (!c) return 0;
    bool open = c->slave.contentBits & kContentReaderOpen;
    WBXMLDoc doc = c->slave.reader;
    NqMID* table = word_ptr<NqMID>(c->slave.bindings);
    NavContextUnlock(ctx);
    if (!open || !table) return 0;
    WBXMLDesc d = static_cast<WBXMLDesc>(static_cast<uint32_t*>(GlueMemLockStable(table))[number]);
    GlueMemUnlock(table);
    if (!d) return 0;
    EngineStandinLog("NavRunBinding %d", number);
    NavCardEventRan(ctx, NavBindingEventType(number));
    if (WBXMLDescKind(d) == kWBXMLAttribute) {
        NqMID* href = WBXMLAttributeValueMID(&doc, d);
        if (!href) return 0;
        int32_t ran = go_to(ctx, href);
        GlueMemRelease(href);
        return ran;
    }
    WBXMLDesc task = each_child(&doc, d, [](WBXMLDesc) { return true; });
    return task ? run_task(ctx, &doc, task) : 0;
}

} // namespace

void engine_core_standin_set_bindings(uint64_t bits) {
    gBindings = bits;
}

void engine_core_standin_reset() {
    gBindings = 0;
    gReclaim = nullptr;
    gEventAction = nullptr;
    engine_standin_reset_log();
}

void engine_core_standin_set_event_action(EngineStandinEventAction action) {
    gEventAction = action;
}

int32_t NavDoEventAction(NqMID* ctx, int32_t type) {
    EngineStandinLog("NavDoEventAction %d", type);
    return gEventAction ? gEventAction(ctx, type) : 0;
}

void NavPrefetchNext(NqMID*, WBXMLDoc*) {
    EngineStandinLog("NavPrefetchNext");
}

void engine_core_standin_set_task_runner(EngineStandinTaskRunner runner) {
    gTaskRunner = runner;
}

void engine_core_standin_set_post_runner(EngineStandinPostRunner runner) {
    gPostRunner = runner;
}

void NavTaskStart(NqMID* ctx, int32_t task, NqMID* url, NqMID*) {
    EngineStandinLog("NavTaskStart %d %s", task, url_text(url));
    if (gTaskRunner) gTaskRunner(ctx, task, url);
}

void NavTaskStartSynced(NqMID* ctx, int32_t task, NqMID* url, NqMID*) {
    EngineStandinLog("NavTaskStartSynced %d %s", task, url_text(url));
    if (gTaskRunner) gTaskRunner(ctx, task, url);
}

void NavRequestStart(NqMID*, int32_t kind, NqMID* url, NqMID*, NqMID*, int32_t spawn) {
    EngineStandinLog("NavRequestStart %d %s %d", kind, url_text(url), spawn);
}

void NavGoAbort(NqMID* ctx) {
    EngineStandinLog("NavGoAbort");
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    c->nav.goFlags &= uint8_t(~kGoPending);
    NavContextUnlock(ctx);
}

void NavCancelNavigation(NqMID*) {
    EngineStandinLog("NavCancelNavigation");
}

void NavContextClearRequest(NqMID*) {
    EngineStandinLog("NavContextClearRequest");
}

void NavHistoryMove(NqMID*, int32_t, int32_t delta) {
    EngineStandinLog("NavHistoryMove %d", delta);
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

int32_t NavRunBinding(NqMID* ctx, int32_t number) {
    if (number >= 1 && number <= 63 && (gBindings >> number & 1)) {
        EngineStandinLog("NavRunBinding %d", number);
        return 1;
    }
    return run_card_binding(ctx, number);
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

int32_t NavBindingPresent(NqMID* table, int32_t number) {
    if (!table || number < 0 || number >= kNavBindingWords) return 0;
    uint32_t w = static_cast<uint32_t*>(GlueMemLockStable(table))[number];
    GlueMemUnlock(table);
    return w != 0;
}

int32_t NavRunTaskEvent(NqMID* ctx, uint32_t action, WBXMLDoc* doc, WBXMLDesc element) {
    const char* type = action == kActionExit ? "onexit" : "onthrow";
    WBXMLDesc onevent = each_child(doc, element, [&](WBXMLDesc c) {
        return tag_is(doc, c, "p:onevent") && WBXMLAttributeEquals(doc, c, "type", type);
    });
    if (onevent) {
        WBXMLDesc task = each_child(doc, onevent, [](WBXMLDesc) { return true; });
        return task ? run_task(ctx, doc, task) : 0;
    }
    NqMID* href = is_element(element) ? WBXMLGetAttributeValueMID(doc, element, type) : nullptr;
    if (!href) return 0;
    int32_t ran = go_to(ctx, href);
    GlueMemRelease(href);
    return ran;
}

WBXMLDesc NavFindCatch(WBXMLDoc* doc, WBXMLDesc eventTag, const char* name) {
    WBXMLDesc named = each_child(doc, eventTag, [&](WBXMLDesc c) {
        return tag_is(doc, c, "p:catch") && name && WBXMLAttributeEquals(doc, c, "name", name);
    });
    if (named) return named;
    return each_child(doc, eventTag, [&](WBXMLDesc c) {
        return tag_is(doc, c, "p:catch") && !WBXMLFindAttribute(doc, c, "name");
    });
}

int32_t NavHasResetChild(WBXMLDoc* doc, WBXMLDesc element) {
    return each_child(doc, element, [&](WBXMLDesc c) { return tag_is(doc, c, "p:reset"); }) ? 1 : 0;
}

// The names of "receives", else "receive" (separated by ";" or blanks), else the "name"
// attributes of the "p:receive" children, as NUL-separated texts.
NqMID* NavReceiveNames(WBXMLDoc* doc, WBXMLDesc element, int32_t) {
    char text[1024];
    int32_t n = 0;
    auto add = [&](const char* name, int32_t length) {
        if (length <= 0 || n + length + 1 > int32_t(sizeof text)) return;
        nq_memcpy(text + n, name, size_t(length));
        n += length;
        text[n++] = 0;
    };
    char value[512];
    if (WBXMLGetAttributeByName(doc, element, "receives", value, sizeof value) > 0 ||
        WBXMLGetAttributeByName(doc, element, "receive", value, sizeof value) > 0) {
        const char* p = value;
        while (*p) {
            while (*p == ';' || *p == ' ' || *p == '\t')
                p++;
            const char* start = p;
            while (*p && *p != ';' && *p != ' ' && *p != '\t')
                p++;
            add(start, int32_t(p - start));
        }
    } else {
        each_child(doc, element, [&](WBXMLDesc c) {
            if (tag_is(doc, c, "p:receive") &&
                WBXMLGetAttributeByName(doc, c, "name", value, sizeof value) > 0)
                add(value, int32_t(nq_strlen(value)));
            return false;
        });
    }
    return n ? GlueMemNewFromBytes(text, n) : nullptr;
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
    gGoContinue = go;
}

void NavGoContinue(NqMID* ctx, NavTaskRecord* task, NqMID* action) {
    EngineStandinLog("NavGoContinue");
    if (gGoContinue && action) gGoContinue(ctx, action);
    if (task) NavTaskRecordRelease(task);
    if (action) RequestRelease(action);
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
