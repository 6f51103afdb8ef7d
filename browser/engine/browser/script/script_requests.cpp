// The answers to the machine's requests for the browser: dialogs, the context's variables,
// navigation, the URL functions, loadString and the answers that arrive later.
#include "browser/engine/browser/script/script_state.h"

#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/browser/wtai/wtai.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kEscapeMax = 1024;
uint32_t gPhoneAsk;
constexpr int32_t kUnescapeMax = 1025;

// The text of an argument (strings as they are, other values converted); false for invalid.
bool arg_text(WmlsVM* vm, const StackElement& v, char* out, int32_t room) {
    out[0] = 0;
    if (VMType(v) == kVMTypeInvalid) return false;
    if (VMType(v) == kVMTypeString) {
        const uint8_t* s = VMStorage(vm, v);
        if (VMStringLength(s) >= room) return false;
        VMStringCopyOut(s, out, room);
        return true;
    }
    uint8_t* s = nullptr;
    if (VMToString(vm, v, &s) != kVMOk || !s) return false;
    bool fits = VMStringLength(s) < room;
    if (fits) VMStringCopyOut(s, out, room);
    VMHeapFree(vm, s);
    return fits;
}

int32_t invalid(WmlsVM* vm, StackElement* a, int32_t n) {
    return VMLibResult(vm, a, VMMakeInvalid(), n);
}

int32_t text_result(WmlsVM* vm, StackElement* a, int32_t n, const char* text) {
    return ScriptStringResult(vm, a, n, text, int32_t(nq_strlen(text)));
}

// A WTAI result as the script sees it: success the empty string, -200 invalid, else the code.
int32_t wtai_result(WmlsVM* vm, StackElement* a, int32_t n, int32_t code) {
    if (code == kWtaiOk) return text_result(vm, a, n, "");
    return VMLibResult(vm, a, code == kWtaiInvalid ? VMMakeInvalid() : VMMakeInteger(code), n);
}

// The user's answer to the script's WTAI request: the script resumes with its result (an answer
// to a request of a script that ended, or that a newer one replaced, is dropped).
void phone_answered(uint32_t ask, const WtaiRequest*, int32_t result) {
    ScriptRun* run = ScriptState();
    if (!run->running || run->wait != kScriptWaitPhone || run->answered || ask != run->phoneAsk)
        return;
    run->phoneResult = result;
    run->answered = 1;
    run->slices = 0; // the user's answer counts as a key
    TVWakeApplication();
}

// Library 512: the request is checked and asked about; the script waits for the answer. A
// makeCall or sendDTMF argument that is no string, and bad values, answer at once.
int32_t serve_phone(ScriptRun* run, WmlsVM* vm, StackElement* a, int32_t n, int32_t code,
                    const char* first, const char* second, bool ok) {
    WtaiFunction function = code == 48 ? kWtaiMakeCall : code == 49 ? kWtaiSendDtmf : kWtaiAddEntry;
    if (code != 50 && VMType(a[n - 1]) != kVMTypeString) ok = false;
    if (!ok) return VMLibResult(vm, a, VMMakeInteger(kWtaiFailed), n);
    run->wait = kScriptWaitPhone; // before asking: a dialog that cannot open answers at once
    run->answered = 0;
    run->phoneAsk = ++gPhoneAsk; // never repeats: a replaced dialog's late answer is told apart
    int32_t status = WtaiScriptRequest(function, first, second, run->phoneAsk, phone_answered);
    if (status == kWtaiOk) return 1;
    run->wait = kScriptWaitNone;
    return wtai_result(vm, a, n, status);
}

// The URL functions' parts (codes 11-19): the part as a string, empty when missing.
int32_t url_part(WmlsVM* vm, StackElement* a, int32_t n, int32_t code, const char* url) {
    if (!UrlIsWellFormed(url)) return invalid(vm, a, n);
    int32_t len = 0;
    const char* p = nullptr;
    switch (code) {
    case 11:
        p = UrlGetScheme(url, &len);
        break;
    case 12:
        p = UrlGetHost(url, &len);
        break;
    case 14:
        p = UrlGetPort(url, &len);
        break;
    case 15:
        p = UrlGetPath(url, &len);
        break;
    case 17:
        p = UrlGetParams(url, &len);
        break;
    case 18:
        p = UrlGetQuery(url, &len);
        break;
    default:
        p = UrlGetFragment(url, &len);
        break;
    }
    return ScriptStringResult(vm, a, n, p ? p : "", p ? len : 0);
}

// The context's current card name ("" when unnamed or none).
void card_name(NqMID* ctx, char* out, int32_t room) {
    out[0] = 0;
    NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
    if (!c) return;
    NavContentSlave s = c->slave;
    NavContextUnlock(ctx);
    if (!(s.contentBits & kContentReaderOpen) || (s.contentBits & kContentNoCard)) return;
    NqMID* id = WBXMLGetAttributeValueMID(&s.reader, s.currentCard, "id");
    if (id) UrlCopyFromMID(id, out, room);
    if (id) NqMidUnref(id);
}

// A page's URL relative to the unit's, with '#' and the card when it has one.
int32_t relative_card(WmlsVM* vm, StackElement* a, int32_t n, const char* unitUrl, const char* page,
                      const char* card) {
    char rel[kUrlMax];
    if (!page[0] || !UrlMakeRelative(rel, unitUrl, page)) return invalid(vm, a, n);
    if (!nq_strncmp(rel, "../", 3)) nq_strcpy(rel, page);
    char* hash = nq_strchr(rel, '#');
    if (hash) *hash = 0;
    int32_t len = int32_t(nq_strlen(rel));
    if (card[0] && len + 1 + int32_t(nq_strlen(card)) < kUrlMax) {
        rel[len] = '#';
        nq_strcpy(rel + len + 1, card);
    }
    if (!rel[0]) return invalid(vm, a, n);
    return text_result(vm, a, n, rel);
}

bool seven_bit(const char* s, bool printable) {
    for (; *s; s++) {
        uint8_t c = uint8_t(*s);
        if (c >= 0x80) return false;
        if (printable && c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

// loadString's type: empty, or "text/" and a subtype, one '/', no ','.
bool string_type_allowed(const char* type) {
    if (!type[0]) return true;
    if (nq_strncasecmp(type, "text/", 5)) return false;
    int32_t slashes = 0;
    for (const char* p = type; *p; p++) {
        if (*p == ',') return false;
        if (*p == '/') slashes++;
    }
    int32_t n = int32_t(nq_strlen(type));
    return slashes == 1 && type[n - 1] != '/';
}

// The access rule of a unit for the URLs it fetches: its pragmas, as for the calling page.
bool fetch_allowed(ScriptLevel* level, const char* url) {
    return WmlsCheckAccess(level->unit, level->url, url) == 0;
}

int32_t load_string(ScriptRun* run, ScriptLevel* level, StackElement* a, int32_t n) {
    char url[kUrlMax], type[kUrlMax], resolved[kUrlMax];
    if (!arg_text(level->vm, a[1], url, kUrlMax) || !arg_text(level->vm, a[0], type, kUrlMax))
        return invalid(level->vm, a, n);
    if (!string_type_allowed(type)) return invalid(level->vm, a, n);
    if (!UrlResolve(resolved, level->url, url) || !UrlIsWellFormed(resolved) ||
        BrowserUrlIsInternal(resolved) || !fetch_allowed(level, resolved))
        return invalid(level->vm, a, n);
    ScriptFetch(run, resolved, type[0] ? type : "text/plain");
    return 1;
}

} // namespace

int32_t ScriptStringResult(WmlsVM* vm, StackElement* args, int32_t n, const char* text,
                           int32_t length) {
    uint8_t* s = nullptr;
    int32_t status =
        length > 0 ? VMNewString(vm, reinterpret_cast<const uint8_t*>(text), length, &s) : kVMOk;
    if (status != kVMOk) return status;
    StackElement v;
    if (length > 0)
        v = VMOwnedString(vm, s);
    else if ((status = VMMakeEmptyString(vm, &v)) != kVMOk)
        return status;
    return VMLibResult(vm, args, v, n);
}

int32_t ScriptServe(ScriptRun* run, ScriptLevel* level, int32_t code) {
    int32_t n = 0;
    if (!VMRequestName(code, &n))
        return (code >= 20 && code <= 199) || code == 202 ? 0 : kVMErrLibrary;
    WmlsVM* vm = level->vm;
    StackElement a[4];
    int32_t status = VMStackGetArgs(vm, a, n);
    if (status != kVMOk) return status;
    // a[n - 1] is the first argument.
    char t0[kUrlMax], t1[kUrlMax], t2[kUrlMax];
    bool ok0 = n > 0 && arg_text(vm, a[n - 1], t0, kUrlMax);
    bool ok1 = n > 1 && arg_text(vm, a[n - 2], t1, kUrlMax);
    bool ok2 = n > 2 && arg_text(vm, a[n - 3], t2, kUrlMax);
    switch (code) {
    case 2: {
        const char* pairs[] = {"message", ok0 ? t0 : ""};
        ScriptOpenDialog(run, kScriptDeckAlert, pairs, 1);
        return 1;
    }
    case 3: {
        const char* pairs[] = {"message", ok0 ? t0 : "",
                               "ok",      ok1 && t1[0] ? t1 : "OK",
                               "cancel",  ok2 && t2[0] ? t2 : "Cancel"};
        ScriptOpenDialog(run, kScriptDeckConfirm, pairs, 3);
        return 1;
    }
    case 4: {
        const char* pairs[] = {"message", ok0 ? t0 : "", "default", ok1 ? t1 : ""};
        nq_strcpy(run->prompt, ok1 ? t1 : ""); // the answer when the dialog gives none
        ScriptOpenDialog(run, kScriptDeckPrompt, pairs, 2);
        return 1;
    }
    case 48:
    case 49:
        return serve_phone(run, vm, a, n, code, t0, nullptr, ok0);
    case 50:
        return serve_phone(run, vm, a, n, code, t0, t1, ok0 && ok1);
    case 5: {
        if (!ok0 || !BrowserVarNameValid(t0, int32_t(nq_strlen(t0)))) return invalid(vm, a, n);
        NavContext* c = NavContextLock(run->ctx);
        NqMID* vars = c ? word_ptr<NqMID>(c->slave.currentVarsMID) : nullptr;
        if (c) NavContextUnlock(run->ctx);
        const char* v = VarsFindValueAny(vars, t0);
        return text_result(vm, a, n, v ? v : "");
    }
    case 6: {
        if (!ok0 || !BrowserVarNameValid(t0, int32_t(nq_strlen(t0)))) return invalid(vm, a, n);
        bool allowed = ok1 && BrowserFieldTextValid(t1, int32_t(nq_strlen(t1)));
        if (allowed) NavSetVariable(run->ctx, t0, t1);
        return VMLibResult(vm, a, VMMakeBoolean(allowed), n);
    }
    case 7:
        if (ScriptHostTable() && ScriptHostTable()->newContext)
            ScriptHostTable()->newContext(run->ctx);
        return text_result(vm, a, n, "");
    case 8:
        if (ok0 && nq_strlen(t0) >= 2)
            nq_strcpy(run->go, t0);
        else
            run->go[0] = 0;
        run->prev = 0;
        return text_result(vm, a, n, "");
    case 9:
        run->go[0] = 0;
        run->prev = 1;
        return text_result(vm, a, n, "");
    case 10:
        return VMLibResult(vm, a, ok0 ? VMMakeBoolean(UrlIsWellFormed(t0)) : VMMakeInvalid(), n);
    case 11:
    case 12:
    case 14:
    case 15:
    case 17:
    case 18:
    case 19:
        return ok0 ? url_part(vm, a, n, code, t0) : invalid(vm, a, n);
    case 13:
        return load_string(run, level, a, n);
    case 16:
        return text_result(vm, a, n, level->url);
    case 27:
        if (ScriptHostTable() && ScriptHostTable()->refresh) ScriptHostTable()->refresh(run->ctx);
        return text_result(vm, a, n, "");
    case 28: {
        char card[256];
        card_name(run->ctx, card, int32_t(sizeof card));
        char page[kUrlMax];
        page[0] = 0;
        NqMID* url = NavContextGetUrl(run->ctx);
        if (url) UrlCopyFromMID(url, page, kUrlMax);
        return relative_card(vm, a, n, level->url, page, card);
    }
    case 44: {
        // The calling resource: the unit that called this one, else the calling page.
        const char* from = run->depth > 1 ? run->levels[run->depth - 2].url : run->caller;
        char card[256];
        card_name(run->ctx, card, int32_t(sizeof card));
        return relative_card(vm, a, n, level->url, from, run->depth > 1 ? "" : card);
    }
    case 45: {
        if (!ok0 || !ok1) return invalid(vm, a, n);
        if (!nq_strcmp(t0, "http://")) nq_strcpy(t0, "http:///");
        char out[kUrlMax];
        if (!UrlIsWellFormed(t0) || !UrlIsWellFormed(t1) || !UrlResolve(out, t0, t1))
            return invalid(vm, a, n);
        return text_result(vm, a, n, out);
    }
    case 46: {
        if (!ok0 || !seven_bit(t0, false)) return invalid(vm, a, n);
        char out[kEscapeMax];
        if (UrlEscape(nullptr, t0, 0) > kEscapeMax) return invalid(vm, a, n);
        UrlEscape(out, t0, kEscapeMax);
        return text_result(vm, a, n, out);
    }
    case 47: {
        if (!ok0 || !seven_bit(t0, true)) return invalid(vm, a, n);
        char out[kUnescapeMax];
        UrlUnescape(out, t0, kUnescapeMax);
        return text_result(vm, a, n, out);
    }
    default:
        return 0; // another host code: ignored, the arguments stay
    }
}

int32_t ScriptFinish(ScriptRun* run, ScriptLevel* level) {
    WmlsVM* vm = level->vm;
    if (level->status == kVMCallUrl) {
        if (run->loadStatus != 0 || !run->fetched) return kVMErrUnit;
        const uint8_t* bytes = static_cast<const uint8_t*>(GlueMemLock(run->fetched));
        int32_t length = run->fetchedLength;
        int32_t status = ScriptLevelLoad(run, run->fetchUrl, bytes, length, level->url);
        GlueMemUnlock(run->fetched);
        if (status != kVMOk) return status;
        level->status = 0;
        ScriptLevel* callee = &run->levels[run->depth - 1];
        int32_t wanted = 0;
        status = VMFunctionArgCount(callee->unit, level->callName, &wanted);
        if (status != kVMOk) return status;
        if (wanted != level->callArgc) return kScriptErrCall;
        // The arguments move from the caller's stack to the callee's, first argument first.
        StackElement args[256];
        for (int32_t i = wanted - 1; i >= 0; i--)
            if ((status = VMStackPop(vm, &args[i])) != kVMOk) return status;
        for (int32_t i = 0; i < wanted && status == kVMOk; i++) {
            StackElement copy = args[i];
            copy.type = VMType(copy);
            if (VMType(args[i]) == kVMTypeString) {
                const uint8_t* s = VMStorage(vm, args[i]);
                uint8_t* c = nullptr;
                status = VMNewString(callee->vm, VMStringText(s), VMStringLength(s), &c);
                if (status == kVMOk) copy = VMOwnedString(callee->vm, c);
            }
            if (status == kVMOk) status = VMStackPush(callee->vm, &copy);
        }
        for (int32_t i = 0; i < wanted; i++)
            VMValueRelease(vm, &args[i]);
        if (status == kVMOk) status = VMCallByName(callee->unit, level->callName);
        return status == kVMOk ? 2 : status;
    }
    int32_t n = 0;
    if (!VMRequestName(level->status, &n)) return 0;
    StackElement a[4];
    int32_t status = VMStackGetArgs(vm, a, n);
    if (status != kVMOk) return status;
    switch (level->status) {
    case 2:
        return text_result(vm, a, n, "");
    case 3:
        return VMLibResult(vm, a, VMMakeBoolean(run->confirm != 0), n);
    case 4:
        return text_result(vm, a, n, run->prompt);
    case 48:
    case 49:
    case 50:
        return wtai_result(vm, a, n, run->phoneResult);
    case 13: {
        if (run->loadStatus != 0) return VMLibResult(vm, a, VMMakeInteger(run->loadStatus), n);
        if (!run->fetched || run->fetchedLength == 0) return text_result(vm, a, n, "");
        // A string larger than the heap's room answers invalid rather than exhausting it.
        int32_t length = run->fetchedLength;
        if (length + 8 > VMHeapLargestFree()) return invalid(vm, a, n);
        const char* bytes = static_cast<const char*>(GlueMemLock(run->fetched));
        status = ScriptStringResult(vm, a, n, bytes, length);
        GlueMemUnlock(run->fetched);
        if (run->fetched) GlueMemRelease(run->fetched);
        run->fetched = nullptr;
        return status;
    }
    default:
        return 0;
    }
}
