// The script's life: start from a fetched unit, one slice per engine step, the chain of units
// calling units, the fetches and dialogs it waits for, and its end with the navigation it
// asked for.
#include "browser/engine/browser/script/script_state.h"

#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/framework/core/nq_assert.h"

namespace {

ScriptRun gRun;
const ScriptHost* gHost;

void copy_text(char* out, const char* text, int32_t room) {
    int32_t i = 0;
    for (; text && text[i] && i < room - 1; i++)
        out[i] = text[i];
    out[i] = 0;
}

void context_url(NqMID* ctx, char* out) {
    out[0] = 0;
    NqMID* url = ctx ? NavContextGetUrl(ctx) : nullptr;
    if (url) UrlCopyFromMID(url, out, kUrlMax);
}

void drop_fetched(ScriptRun* run) {
    if (run->fetched) GlueMemRelease(run->fetched);
    run->fetched = nullptr;
}

// Frees every unit and the answers; the run is zeroed but for its context.
void free_all(ScriptRun* run) {
    while (run->depth > 0)
        ScriptLevelFree(&run->levels[--run->depth]);
    drop_fetched(run);
}

void set_flag(NqMID* ctx, uint32_t running) {
    NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
    if (!c) return;
    c->scriptState[0] = running;
    NavContextUnlock(ctx);
}

// Ends the script: the status is reported, then (without abort) its go or prev carried out.
void finish(ScriptRun* run, int32_t status, int32_t abort) {
    if (!run->running) return;
    NqMID* ctx = run->ctx;
    char go[kUrlMax], base[kUrlMax];
    copy_text(go, run->go, kUrlMax);
    copy_text(base, run->base, kUrlMax);
    int32_t prev = run->prev;
    free_all(run);
    nq_memset(run, 0, sizeof *run);
    set_flag(ctx, 0);
    if (gHost && gHost->ended) gHost->ended(ctx, status);
    if (abort) return;
    if (go[0]) {
        char resolved[kUrlMax];
        if (base[0] && UrlResolve(resolved, base, go)) copy_text(go, resolved, kUrlMax);
        NqMID* url = GlueMemNewFromBytes(go, int32_t(nq_strlen(go)) + 1);
        NavTaskStart(ctx, 6, url, nullptr);
        GlueMemRelease(url);
    } else if (prev) {
        if (gHost && gHost->prev) gHost->prev(ctx);
    }
}

// The "System error" alert for a script that could not start or was stopped.
void system_error(ScriptRun* run) {
    const char* pairs[] = {"message", "System error"};
    ScriptOpenDialog(run, kScriptDeckAlert, pairs, 1);
    run->wait = kScriptWaitNone; // nothing resumes after it
}

// A unit returned (1), aborted (200) or exited (201): its result goes to the calling unit.
int32_t unit_returned(ScriptRun* run, int32_t status) {
    if (run->depth == 1 || status != kVMDone) {
        finish(run, status == kVMDone ? 0 : status, status == kVMAbort);
        return 1;
    }
    ScriptLevel* callee = &run->levels[run->depth - 1];
    ScriptLevel* caller = &run->levels[run->depth - 2];
    StackElement r = VMMakeInvalid();
    StackElement out = VMMakeInvalid();
    int32_t s = VMStackPop(callee->vm, &r);
    if (s == kVMOk && VMType(r) == kVMTypeString) {
        const uint8_t* st = VMStorage(callee->vm, r);
        uint8_t* copy = nullptr;
        s = VMNewString(caller->vm, VMStringText(st), VMStringLength(st), &copy);
        if (s == kVMOk) out = VMOwnedString(caller->vm, copy);
        VMValueRelease(callee->vm, &r);
    } else if (s == kVMOk) {
        out = r;
        out.type = VMType(r);
    }
    ScriptLevelFree(callee);
    run->depth--;
    if (s == kVMOk) s = VMStackPush(caller->vm, &out);
    if (s != kVMOk) {
        finish(run, s, 1);
        return 1;
    }
    return 0;
}

// A call to another unit: the URL and function constants and the argument count on top.
int32_t call_url(ScriptRun* run, ScriptLevel* level) {
    StackElement n[3];
    for (int32_t i = 2; i >= 0; i--)
        if (VMStackPop(level->vm, &n[i]) != kVMOk) return kVMErrStack;
    if (run->depth >= kScriptChainMax) return kScriptErrChain;
    const uint8_t* url = nullptr;
    const uint8_t* name = nullptr;
    if (VMUnitConstantString(level->unit, int32_t(n[0].value), &url) != kVMOk ||
        VMUnitConstantString(level->unit, int32_t(n[1].value), &name) != kVMOk)
        return kVMErrUnit;
    char relative[kUrlMax], resolved[kUrlMax];
    if (VMStringLength(url) >= kUrlMax || VMStringLength(name) >= int32_t(sizeof level->callName))
        return kScriptErrCall;
    VMStringCopyOut(url, relative, kUrlMax);
    VMStringCopyOut(name, level->callName, int32_t(sizeof level->callName));
    level->callArgc = int32_t(n[2].value);
    if (!UrlResolve(resolved, level->url, relative) || !UrlIsWellFormed(resolved))
        return kScriptErrCall;
    // A called unit's URL obeys the calling unit's access pragmas, as a loaded string does.
    if (WmlsCheckAccess(level->unit, level->url, resolved) != 0) return kScriptErrAccess;
    level->status = kVMCallUrl;
    ScriptFetch(run, resolved, "application/vnd.wap.wmlscriptc");
    return 1;
}

// One slice of the innermost unit and the answer to the request it returns.
int32_t slice(ScriptRun* run) {
    ScriptLevel* level = &run->levels[run->depth - 1];
    if (level->status) {
        int32_t s = ScriptFinish(run, level);
        if (s < 0) {
            finish(run, s, 1);
            return 0;
        }
        if (s == 2) return 0; // a new innermost unit runs from the next step
        level->status = 0;
    }
    if (++run->slices > kScriptSliceLimit) {
        system_error(run);
        finish(run, kScriptErrSlices, 1);
        return 0;
    }
    int32_t status = VMRun(level->unit);
    if (status == kVMOk || status == kVMYield) return 0;
    if (status == kVMDone || status == kVMAbort || status == kVMExit) {
        unit_returned(run, status);
        return 0;
    }
    if (status == kVMCallUrl) {
        int32_t s = call_url(run, level);
        if (s < 0) finish(run, s, 1);
        return 0;
    }
    if (status < 0) {
        finish(run, status, 1);
        return 0;
    }
    int32_t s = ScriptServe(run, level, status);
    if (s < 0)
        finish(run, s, 1);
    else if (s == 1 && run->running)
        level->status = status;
    return 0;
}

} // namespace

ScriptRun* ScriptState() {
    return &gRun;
}

const ScriptHost* ScriptHostTable() {
    return gHost;
}

void NavScriptSetHost(const ScriptHost* host) {
    gHost = host;
}

void ScriptLevelFree(ScriptLevel* level) {
    if (level->vm) VMDestroy(level->vm);
    if (level->code) GlueMemFree(level->code);
    nq_memset(level, 0, sizeof *level);
}

int32_t ScriptLevelLoad(ScriptRun* run, const char* url, const uint8_t* data, int32_t length,
                        const char* callerUrl) {
    if (run->depth >= kScriptChainMax) return kScriptErrChain;
    ScriptLevel* level = &run->levels[run->depth];
    nq_memset(level, 0, sizeof *level);
    if (!data || length <= 0) return kVMErrUnit;
    level->vm = VMCreate(kScriptBudget);
    if (!level->vm) return kScriptErrNoMachine;
    level->code = GlueMemNewFromBytes(data, length);
    const uint8_t* code =
        level->code ? static_cast<const uint8_t*>(GlueMemFixPtr(level->code)) : nullptr;
    int32_t status = code ? VMLoadUnit(level->vm, code, length, &level->unit) : kVMErrHeap;
    copy_text(level->url, url, kUrlMax);
    if (status == kVMOk) status = WmlsCheckAccess(level->unit, url, callerUrl);
    if (status != kVMOk) {
        ScriptLevelFree(level);
        return status;
    }
    run->depth++;
    return kVMOk;
}

int32_t NavScriptStart(NqMID* ctx, const char* url, const uint8_t* unit, int32_t length,
                       const char* call) {
    ScriptRun* run = &gRun;
    if (run->running) finish(run, kVMAbort, 1);
    nq_memset(run, 0, sizeof *run);
    run->ctx = ctx;
    context_url(ctx, run->base);
    copy_text(run->caller, run->base, kUrlMax);
    run->running = 1;
    int32_t status = ScriptLevelLoad(run, url, unit, length, run->base);
    if (status == kVMOk) status = WmlsPrepareCall(run->levels[0].unit, call);
    if (status != kVMOk) {
        system_error(run);
        finish(run, status, 1);
        return status;
    }
    set_flag(ctx, 1);
    TVWakeApplication();
    return 0;
}

int32_t NavScriptRunning() {
    return gRun.running;
}

int32_t NavScriptStep() {
    ScriptRun* run = &gRun;
    if (!run->running || run->depth == 0) return 1;
    if (run->wait != kScriptWaitNone && !run->answered) return 1;
    if (run->ctx && NavContextIsLoading(run->ctx)) return 0; // a go of the context goes first
    if (run->wait != kScriptWaitNone) {
        run->wait = kScriptWaitNone;
        run->answered = 0;
    }
    return slice(run);
}

void NavScriptEnd(int32_t abort) {
    finish(&gRun, abort ? kVMAbort : 0, abort);
}

void NavScriptNoteKey() {
    gRun.slices = 0;
}

void ScriptFetch(ScriptRun* run, const char* url, const char* accept) {
    NQ_ASSERT_MSG(run->wait != kScriptWaitFetch || run->answered, "script.fetchActionMID == NULL");
    drop_fetched(run);
    run->wait = kScriptWaitFetch;
    run->answered = 0;
    run->loadStatus = 404;
    copy_text(run->accept, accept, int32_t(sizeof run->accept));
    copy_text(run->fetchUrl, url, kUrlMax);
    if (gHost && gHost->fetch)
        gHost->fetch(run->ctx, url, accept ? accept : "");
    else
        NavScriptOnError(404);
}

void NavScriptOnReply(const char* contentType, const uint8_t* data, int32_t length) {
    ScriptRun* run = &gRun;
    if (!run->running || run->wait != kScriptWaitFetch || run->answered) {
        EngineStandinLog("load: rx: no script waiting\n");
        return;
    }
    drop_fetched(run);
    char type[128];
    copy_text(type, contentType, int32_t(sizeof type));
    for (char* p = type; *p; p++)
        if (*p == ';' || *p == ' ') *p = 0;
    if (run->accept[0] && nq_strcasecmp(type, run->accept)) {
        run->loadStatus = 406; // not the type asked for
    } else {
        run->fetched = GlueMemNewFromBytes(data ? data : reinterpret_cast<const uint8_t*>(""),
                                           length > 0 ? length : 0);
        run->fetchedLength = length > 0 ? length : 0;
        run->loadStatus = 0;
    }
    run->answered = 1;
    TVWakeApplication();
}

void NavScriptOnError(int32_t status) {
    ScriptRun* run = &gRun;
    if (!run->running || run->wait != kScriptWaitFetch) return;
    drop_fetched(run);
    run->loadStatus = status ? status : 404;
    run->answered = 1;
    TVWakeApplication();
}

void ScriptOpenDialog(ScriptRun* run, int32_t deck, const char* const* pairs, int32_t count) {
    NqMID* vars = nullptr;
    for (int32_t i = 0; i < count; i++)
        vars = VarsSetValueStr(vars, pairs[2 * i], pairs[2 * i + 1]);
    run->wait = kScriptWaitDialog;
    run->answered = 0;
    run->slices = 0; // the user's answer counts as a key
    if (gHost && gHost->dialog)
        gHost->dialog(run->ctx, deck, vars);
    else
        run->answered = 1;
    if (vars) GlueMemRelease(vars);
    TVWakeApplication();
}

int32_t NavScriptDialogOpen() {
    return gRun.running && gRun.wait == kScriptWaitDialog && !gRun.answered;
}

void NavScriptAlertDone() {
    if (NavScriptDialogOpen()) gRun.answered = 1;
}

void NavScriptConfirmAnswer(int32_t value) {
    if (!NavScriptDialogOpen()) return;
    gRun.confirm = value;
    gRun.answered = 1;
}

void NavScriptPromptAnswer(const char* text) {
    if (!NavScriptDialogOpen()) return;
    copy_text(gRun.prompt, text, kUrlMax);
    gRun.answered = 1;
}

bool NavScriptDialogUrl(const char* url) {
    static const char kPrefix[] = "internal:WMLS:dialog-";
    if (!url || nq_strncmp(url, kPrefix, sizeof kPrefix - 1)) return false;
    const char* kind = url + sizeof kPrefix - 1;
    if (!nq_strcmp(kind, "alert-input")) {
        NavScriptAlertDone();
    } else if (!nq_strncmp(kind, "confirm-input+", 14)) {
        NavScriptConfirmAnswer(kind[14] == 'Y');
    } else if (!nq_strncmp(kind, "prompt-input+", 13)) {
        char text[kUrlMax];
        UrlUnescape(text, kind + 13, kUrlMax);
        NavScriptPromptAnswer(text);
    } else {
        return false;
    }
    TVWakeApplication();
    return true;
}
