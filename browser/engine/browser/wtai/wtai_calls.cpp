// The WTAI operations on the phone glue and the device layer, the URL forms, and the user's
// consent that every page and script request needs before it reaches the phone.
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/browser/wtai/wtai.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/strutil.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

WtaiResultListener gListener;

int32_t report(WtaiFunction function, int32_t result) {
    if (gListener) gListener(function, result);
    return result;
}

// A request's result into the context's variables.
void set_context_result(NqMID* ctx, const WtaiRequest* r, int32_t result) {
    if (!ctx || !r->resultVar[0]) return;
    char text[12] = "";
    if (result < 0) StrFormat(text, int32_t(sizeof text), "%d", int(result));
    NavSetVariable(ctx, r->resultVar, text);
}

struct Pending {
    WtaiRequest request;
    uint32_t user;
    WtaiDone done;
};

void answered(int32_t, uint32_t user, int32_t result, NqMID*) {
    NqMID* block = word_ptr<NqMID>(user);
    Pending p = *static_cast<Pending*>(GlueMemLock(block));
    GlueMemUnlock(block);
    int32_t code = result ? WtaiRun(&p.request) : report(p.request.function, kWtaiFailed);
    if (p.done) p.done(p.user, &p.request, code);
}

int32_t url_form(WtaiFunction function, const char* rest, NqMID** variables) {
    WtaiRequest r;
    int32_t status = WtaiUrlParse(function, rest, &r);
    if (status != kWtaiOk) return report(function, status);
    int32_t result = WtaiRun(&r);
    if (r.resultVar[0] && variables) WtaiSetResultVar(r.resultVar, result, variables);
    return result;
}

void context_done(uint32_t user, const WtaiRequest* r, int32_t result) {
    NqMID* ctx = word_ptr<NqMID>(user);
    set_context_result(ctx, r, result);
    if (ctx) NavContextRelease(ctx);
}

} // namespace

void WtaiSetResultListener(WtaiResultListener listener) {
    gListener = listener;
}

const char* WtaiFunctionName(WtaiFunction function) {
    return function == kWtaiSendDtmf ? "sd" : function == kWtaiAddEntry ? "ap" : "mc";
}

int32_t WtaiMakeCall(const char* number) {
    NQ_ASSERT_MSG(number != nullptr, "number!=((void *)0)");
    if (!number || !WtaiNumberValid(number)) return kWtaiInvalid;
    return TVPhoneMakeCall(number) ? kWtaiOk : kWtaiFailed;
}

int32_t WtaiSendDtmf(const char* tones) {
    NQ_ASSERT_MSG(tones != nullptr, "dtmf!=((void *)0)");
    if (!tones || !WtaiDtmfValid(tones)) return kWtaiInvalid;
    return DevWtaiSendDTMFTones(tones);
}

int32_t WtaiAddPhoneBookEntry(const char* number, const char* name) {
    NQ_ASSERT_MSG(number != nullptr, "number!=((void *)0)");
    NQ_ASSERT_MSG(name != nullptr, "name!=((void *)0)");
    if (!number || !name || !WtaiNumberValid(number)) return kWtaiInvalid;
    int32_t opened = DevAddrBookOpen();
    if (opened != 0) {
        NQ_ASSERT_MSG(opened == -1, "openAddrBook");
        return kWtaiFailed;
    }
    DevAddrBookEntry entry{number, name};
    int32_t result = DevAddrBookWrite(&entry);
    DevAddrBookClose();
    return result < -200 || result > 0 ? kWtaiFailed : result;
}

int32_t WtaiRun(const WtaiRequest* r) {
    int32_t result;
    if (r->tel)
        result = TVPhoneMakeCall(r->value[0]) ? kWtaiOk : kWtaiFailed;
    else if (r->function == kWtaiSendDtmf)
        result = WtaiSendDtmf(r->value[0]);
    else if (r->function == kWtaiAddEntry)
        result = WtaiAddPhoneBookEntry(r->value[0], r->value[1]);
    else
        result = WtaiMakeCall(r->value[0]);
    return report(r->function, result);
}

int32_t WtaiUrlMakeCall(const char* rest, NqMID** variables) {
    return url_form(kWtaiMakeCall, rest, variables);
}

int32_t WtaiUrlSendDtmf(const char* rest, NqMID** variables) {
    return url_form(kWtaiSendDtmf, rest, variables);
}

int32_t WtaiUrlAddPhoneBookEntry(const char* rest, NqMID** variables) {
    return url_form(kWtaiAddEntry, rest, variables);
}

void WtaiConfirmText(const WtaiRequest* r, char* out, int32_t size) {
    if (r->function == kWtaiSendDtmf && !r->tel)
        StrFormat(out, size, "Send tones %s?", r->value[0]);
    else if (r->function == kWtaiAddEntry && !r->tel)
        StrFormat(out, size, "Add %s %s to the phone book?", r->value[1], r->value[0]);
    else
        StrFormat(out, size, "Call %s?", r->value[0]);
}

bool WtaiAsk(const WtaiRequest* request, uint32_t user, WtaiDone done) {
    NqMID* block = GlueMemAlloc(int32_t(sizeof(Pending)), 0);
    if (!block) {
        if (done) done(user, request, report(request->function, kWtaiFailed));
        return false;
    }
    Pending* p = static_cast<Pending*>(GlueMemLock(block));
    p->request = *request;
    p->user = user;
    p->done = done;
    GlueMemUnlock(block);
    char text[600];
    WtaiConfirmText(request, text, int32_t(sizeof text));
    NqMID* content = GlueMemNewFromBytes(text, int32_t(nq_strlen(text)) + 1);
    WtaiRequest copy = *request; // the block goes with the dialog's record
    int32_t handle = DialogOpen(kWtaiConfirmDialog, 1, content, ptr_word(block), nullptr, answered);
    if (content) GlueMemRelease(content);
    if (handle) return true;
    int32_t result = report(copy.function, kWtaiFailed); // no dialog: no consent
    if (done) done(user, &copy, result);
    return false;
}

int32_t WtaiUrlDispatch(NqMID* ctx, const char* url) {
    if (!url) return kWtaiFailed;
    WtaiRequest r;
    nq_memset(&r, 0, sizeof r);
    if (!nq_strncasecmp(url, "tel:", 4)) {
        NavTelCall call;
        if (!NavParseTel(url, &call)) return report(kWtaiMakeCall, kWtaiInvalid);
        r.tel = 1;
        WtaiCopyText(r.value[0], int32_t(sizeof r.value[0]), call.number);
    } else {
        static const struct {
            const char* prefix;
            WtaiFunction function;
        } kForms[] = {{"wtai://wp/mc", kWtaiMakeCall},
                      {"wtai://wp/sd", kWtaiSendDtmf},
                      {"wtai://wp/ap", kWtaiAddEntry}};
        const char* rest = nullptr;
        for (const auto& f : kForms)
            if (!nq_strncmp(url, f.prefix, 12)) {
                r.function = f.function;
                rest = url + 12;
            }
        if (!rest) return kWtaiFailed;
        int32_t status = WtaiUrlParse(r.function, rest, &r);
        if (status != kWtaiOk) {
            set_context_result(ctx, &r, status);
            return report(r.function, status);
        }
    }
    if (ctx) NavContextRetain(ctx);
    WtaiAsk(&r, ptr_word(ctx), context_done);
    return kWtaiOk;
}

int32_t WtaiScriptRequest(WtaiFunction function, const char* first, const char* second,
                          uint32_t user, WtaiDone done) {
    WtaiRequest r;
    nq_memset(&r, 0, sizeof r);
    r.function = function;
    if (!first || !WtaiCopyText(r.value[0], int32_t(sizeof r.value[0]), first) ||
        !WtaiCopyText(r.value[1], int32_t(sizeof r.value[1]), second ? second : ""))
        return report(function, kWtaiInvalid);
    if (!WtaiValuesValid(&r)) return report(function, kWtaiInvalid);
    WtaiAsk(&r, user, done); // done hears the answer, or kWtaiFailed when no dialog opened
    return kWtaiOk;
}
