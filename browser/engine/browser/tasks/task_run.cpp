// The task elements of the current deck: a go (its setvar children set first, a post's body
// built from its postfields), prev and refresh, a spawn (its deck opens a child context whose
// exit comes back to the spawn element) and an exit; noop runs nothing. A go's target is
// resolved against the page's base URL, else the context's URL.
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/util/vars.h"
#include "ruda/arm/cpu.h"

namespace {

// The setvar children of a go or refresh set on the context (the reader refuses names it does
// not allow and values with control bytes).
void set_task_vars(NqMID* ctx, WBXMLDoc* doc, WBXMLDesc task) {
    int32_t refused = 0;
    NqMID* vars = BrowserGetSetVars(doc, task, &refused);
    if (refused) EngineStandinLog("setvar refused");
    for (const char* e = VarsFirst(vars); e; e = VarsNext(vars, e))
        NavSetVariable(ctx, e, VarsValueOf(e));
    if (vars) GlueMemRelease(vars);
}

// The target of a task element against the page's base URL, else the context's URL (a new
// reference).
NqMID* task_target(NqMID* ctx, NqMID* href) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return nullptr;
    NqMID* base = word_ptr<NqMID>(c->slave.baseUrl);
    NavContextUnlock(ctx);
    if (!base) base = NavContextGetUrl(ctx);
    NqMID* url = base ? UrlResolveMID(base, href) : nullptr;
    if (!url) {
        GlueMemRetain(href);
        url = href;
    }
    return url;
}

} // namespace

int32_t NavTaskKind(WBXMLDoc* doc, WBXMLDesc element) {
    if (!element || !WBXMLDescIsNode(element) || WBXMLDescKind(element) != kWBXMLElement) return 0;
    const char* tag = WBXMLTagName(doc, element);
    if (!tag) return 0;
    if (!nq_strncmp(tag, "p:", 2)) tag += 2;
    static const struct {
        const char* name;
        int32_t kind;
    } kKinds[] = {{"go", kTaskGo},      {"prev", kTaskPrev},   {"refresh", kTaskRefresh},
                  {"noop", kTaskNoop},  {"spawn", kTaskSpawn}, {"exit", kTaskExit},
                  {"throw", kTaskThrow}};
    for (const auto& k : kKinds)
        if (!nq_strcmp(tag, k.name)) return k.kind;
    return 0;
}

int32_t NavTaskGoHref(NqMID* ctx, NqMID* href, NqMID* body, const char* type) {
    if (!ctx || !href) return 0;
    NavContext* c = NavContextLock(ctx);
    if (!c) return 0;
    NqMID* base = word_ptr<NqMID>(c->slave.baseUrl);
    NavContextUnlock(ctx);
    if (!base) base = NavContextGetUrl(ctx);
    NqMID* url = base ? UrlResolveMID(base, href) : nullptr;
    if (!url) {
        GlueMemRetain(href);
        url = href;
    }
    if (body)
        NavTaskStartPost(ctx, kTaskGo, url, body, type ? type : "");
    else
        NavTaskStart(ctx, kTaskGo, url, nullptr);
    GlueMemRelease(url);
    return 1;
}

int32_t NavTaskRun(NqMID* ctx, WBXMLDoc* doc, WBXMLDesc task) {
    int32_t kind = NavTaskKind(doc, task);
    if (kind == kTaskGo || kind == kTaskRefresh) set_task_vars(ctx, doc, task);
    switch (kind) {
    case kTaskGo: {
        NqMID* href = WBXMLGetAttributeValueMID(doc, task, "href");
        if (!href) return 0;
        char method[8] = "";
        WBXMLGetAttributeByName(doc, task, "method", method, int32_t(sizeof method));
        PostData post{};
        bool posting = !nq_strcasecmp(method, "post") &&
                       BrowserBuildPostData(doc, task, nullptr, 0, kPostProxyHttp, &post) == 0;
        int32_t ran = NavTaskGoHref(ctx, href, posting ? post.body : nullptr, post.type);
        if (post.body) GlueMemRelease(post.body);
        GlueMemRelease(href);
        return ran;
    }
    case kTaskSpawn: {
        set_task_vars(ctx, doc, task);
        NqMID* href = WBXMLGetAttributeValueMID(doc, task, "href");
        NqMID* url = href ? task_target(ctx, href) : nullptr;
        if (href) GlueMemRelease(href);
        if (!url) return 0;
        int32_t ran = NavSpawn(ctx, url, uint32_t(task), uint32_t(doc->length));
        GlueMemRelease(url);
        return ran;
    }
    case kTaskExit:
        return NavExitChild(ctx, nullptr);
    case kTaskPrev:
        NavHistoryMove(ctx, 0, -1);
        return 1;
    case kTaskRefresh:
        EngineStandinLog("refresh");
        return 1;
    default: // noop and what is no task run nothing
        return 0;
    }
}
