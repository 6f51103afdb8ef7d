// The dialog detour: retry, confirmation and credential dialogs of navigation requests.
#include "browser/engine/framework/request/retry/request_retry.h"

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/flax/flax.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/auth_calls.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/net/nq_net_status.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

struct KindEntry {
    uint16_t code;
    uint16_t zero;
    uint32_t kind;
};
// Sorted by code, ended by 1000.
const KindEntry kKinds[] = {
    {1, 0, 0x30013},   {2, 0, 0x10014},   {5, 0, 0x30013},   {6, 0, 0x30013},
    {7, 0, 0x30013},   {8, 0, 0x30011},   {9, 0, 0x20017},   {12, 0, 0x10001},
    {13, 0, 0x10001},  {14, 0, 0x10014},  {16, 0, 0x10014},  {18, 0, 0x30013},
    {19, 0, 0x10015},  {20, 0, 0x10015},  {21, 0, 0x10015},  {22, 0, 0x10015},
    {23, 0, 0x10015},  {24, 0, 0x30016},  {26, 0, 0x30013},  {28, 0, 0x10030},
    {29, 0, 0x10030},  {30, 0, 0x10030},  {31, 0, 0x10030},  {32, 0, 0x10030},
    {33, 0, 0x10030},  {34, 0, 0x10030},  {35, 0, 0x20033},  {36, 0, 0x20034},
    {37, 0, 0x20032},  {38, 0, 0x20032},  {39, 0, 0x10050},  {41, 0, 0x10050},
    {42, 0, 0x10050},  {43, 0, 0x10050},  {304, 0, 0x30012}, {305, 0, 0x30012},
    {400, 0, 0x30012}, {401, 0, 0x30012}, {402, 0, 0x30012}, {403, 0, 0x30012},
    {404, 0, 0x30012}, {405, 0, 0x30012}, {406, 0, 0x30012}, {407, 0, 0x30012},
    {408, 0, 0x30012}, {409, 0, 0x30012}, {410, 0, 0x30012}, {411, 0, 0x30012},
    {412, 0, 0x30012}, {413, 0, 0x30012}, {414, 0, 0x30012}, {415, 0, 0x30012},
    {416, 0, 0x30012}, {417, 0, 0x30012}, {500, 0, 0x30012}, {501, 0, 0x30012},
    {502, 0, 0x30012}, {503, 0, 0x30012}, {504, 0, 0x30012}, {505, 0, 0x30012},
    {1000, 0, 0},
};
static_assert(sizeof(KindEntry) == 8);

constexpr uint32_t kKindConfirm = 0x20051, kKindCredentials = 0x40010;
constexpr int32_t kHeaderAuthorization = 9, kHeaderWwwAuthenticate = 59;
constexpr int32_t kHeaderProxyAuthenticate = 41, kHeaderProxyAuthorization = 42;

RequestWork* work_of(RequestAction* a) {
    return a->workMID ? static_cast<RequestWork*>(NqMidGetPtr(word_ptr<NqMID>(a->workMID))) : nullptr;
}

void set_dialog_handle(NqMID* action, int32_t handle) {
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    if (RequestWork* w = work_of(a)) w->dialogHandle = handle;
    NqMidUnlock(action);
}

int32_t dialog_handle(NqMID* action) {
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    RequestWork* w = work_of(a);
    int32_t handle = w ? w->dialogHandle : 0;
    NqMidUnlock(action);
    return handle;
}

uint8_t control_flags(NqMID* action, uint8_t set) {
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    a->controlFlags |= set;
    uint8_t flags = a->controlFlags;
    NqMidUnlock(action);
    return flags;
}

bool secure_url(NqMID* url) {
    const char* u = url ? static_cast<const char*>(NqMidGetPtr(url)) : "";
    return !nq_strncasecmp(u, "https:", 6) || !nq_strncasecmp(u, "proxys:", 7);
}

void release_action(uint32_t user) {
    RequestRelease(word_ptr<NqMID>(user));
}

} // namespace

void RetrySendAgain(NqMID* action) {
    if (control_flags(action, 0) & kReqNavRequest) {
        BrowserBeginLoad();
        uint8_t group = BrowserGetLoadGroup();
        RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
        a->groupId = group;
        NqMidUnlock(action);
    }
    RequestRetry(action);
}

namespace {

// Opens a dialog about the action with a text; the dialog holds a reference on the action.
void open_about(NqMID* action, uint32_t kind, NqMID* text) {
    RequestRetain(action);
    bool yesNo = kind >= 0x20000 && kind <= 0x4FFFF;
    DialogResultCallback answer = yesNo ? RetryAnswer : RetryAcknowledge;
    int32_t handle;
    if (kind == 0x20032 || kind == 0x20033 || kind == 0x20034)
        handle = DialogOpenEx(kind, 0, text, ptr_word(action), release_action, answer, ptr_word(action));
    else
        handle = DialogOpen(kind, 0, text, ptr_word(action), release_action, answer);
    set_dialog_handle(action, handle);
}

// The credential dialog's context: the action and the challenge it answers.
struct AuthContext {
    NqMID* action;
    AuthChallenge challenge;
};

void auth_context_free(uint32_t user) {
    NqMID* block = word_ptr<NqMID>(user);
    AuthContext* c = static_cast<AuthContext*>(NqMidLock(block));
    NqMID* action = c->action;
    AuthChallengeFree(&c->challenge);
    NqMidUnlock(block);
    NqMidUnref(block);
    RequestRelease(action);
}

} // namespace

const RetryPromptRecord kRetryServerPrompt = {kHeaderAuthorization, kHeaderWwwAuthenticate,
                                              {20795, 20796}, {20784, 20785}};
const RetryPromptRecord kRetryProxyPrompt = {kHeaderProxyAuthorization, kHeaderProxyAuthenticate,
                                             {20840, 20841}, {20842, 20843}};

uint32_t RetryStatusDialogKind(int32_t status) {
    int32_t code = status & 0x7FFF;
    const KindEntry* e = kKinds;
    while (e->code < code)
        e++;
    return e->code == code ? e->kind : 0x10015;
}

void RetryErrorDialog(NqMID* action, uint32_t kind, int32_t status) {
    NqMID* text = NqNetStatusMessage(status);
    open_about(action, kind, text);
    if (text) NqMidUnref(text);
}

void RetryDialogHandler(NqMID* action, int32_t code, NqMID* headers) {
    if (headers) MimeHeaderFree(headers);
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    if (RequestWork* w = work_of(a))
        if (w->status >= 1 && w->status <= 99) code = w->status;
    bool navigation = a->controlFlags & kReqNavRequest;
    NqMID* url = word_ptr<NqMID>(a->request.urlMID);
    NqMidUnlock(action);
    if (code != kReqCancelled) BrowserEndLoad(0);
    switch (code) {
    case 301:
    case 302:
    case 303:
    case 307: {
        NQ_ASSERT_MSG(navigation, "action->control.navRequestP");
        NqMID* text = NqNetStatusMessage(secure_url(url) ? 10 : 11);
        open_about(action, kKindConfirm, text);
        if (text) NqMidUnref(text);
        break;
    }
    case 401:
    case 407:
        if (!RetryAuthDialog(action, code == 401 ? &kRetryServerPrompt : &kRetryProxyPrompt))
            RetryErrorDialog(action, RetryStatusDialogKind(code), code);
        break;
    case 500:
        RetryErrorDialog(action, RetryStatusDialogKind(500), 500);
        break;
    case kReqCancelled:
        break;
    case 4:
        BrowserPostEvent(kEvOpenUrlText, ptr_word("internal:home-edit"));
        break;
    default:
        RetryErrorDialog(action, RetryStatusDialogKind(code), code);
        break;
    }
    RequestRelease(action);
}

void RetryAnswer(int32_t, uint32_t user, int32_t yes, NqMID*) {
    NqMID* action = word_ptr<NqMID>(user);
    RequestRetain(action);
    control_flags(action, kReqUserAsked);
    set_dialog_handle(action, 0);
    if (yes) RetrySendAgain(action);
    else RequestCancel(action, 1);
    RequestRelease(action);
}

void RetryAcknowledge(int32_t handle, uint32_t user, int32_t, NqMID* values) {
    RetryAnswer(handle, user, 0, values);
}

int32_t RetryAuthDialog(NqMID* action, const RetryPromptRecord* record) {
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    NqMID* requestHeaders = word_ptr<NqMID>(a->request.headerMID);
    RequestWork* w = work_of(a);
    NqMID* responseHeaders = w ? word_ptr<NqMID>(w->header) : nullptr;
    NqMidUnlock(action);
    NqMID* carried = requestHeaders ? MimeHeaderGet(requestHeaders, record->requestHeader) : nullptr;
    const int32_t* prompt = carried ? record->repeatPrompt : record->firstPrompt;
    if (carried) NqMidUnref(carried);
    // Credentials the store keeps for the server (or proxy) and realm answer without asking;
    // once the request carries an answer the user is asked instead.
    if (!carried && responseHeaders &&
        RequestAuthFromStore(action, responseHeaders, record->challengeHeader == kHeaderProxyAuthenticate)) {
        RetrySendAgain(action);
        return 1;
    }
    NqMID* value = responseHeaders ? MimeHeaderGet(responseHeaders, record->challengeHeader) : nullptr;
    AuthChallenge challenge;
    bool parsed = value && AuthParseChallenge(static_cast<const char*>(NqMidGetPtr(value)), &challenge);
    if (value) NqMidUnref(value);
    if (!parsed) return 0;
    // The prompt: the text before the realm, the realm, the text after it; never a password.
    const char* before = TVGetResource(prompt[0]);
    const char* after = TVGetResource(prompt[1]);
    // The realm is held while the prompt is allocated and filled from it.
    const char* realm = static_cast<const char*>(NqMidLock(challenge.realm));
    if (!realm) realm = "";
    int32_t n = int32_t(nq_strlen(before) + nq_strlen(realm) + nq_strlen(after));
    NqMID* text = GlueMemAlloc(n + 1, 0);
    char* t = static_cast<char*>(GlueMemLock(text));
    nq_strcpy(t, before);
    nq_strcpy(t + nq_strlen(t), realm);
    nq_strcpy(t + nq_strlen(t), after);
    GlueMemUnlock(text);
    NqMidUnlock(challenge.realm);
    RequestRetain(action);
    NqMID* block = NqMidNew(int32_t(sizeof(AuthContext)));
    AuthContext* c = static_cast<AuthContext*>(NqMidLock(block));
    c->action = action;
    c->challenge = challenge;
    NqMidUnlock(block);
    int32_t handle = DialogOpen(kKindCredentials, 0, text, ptr_word(block), auth_context_free,
                                RetryAuthAnswer);
    GlueMemRelease(text);
    set_dialog_handle(action, handle);
    return 1;
}

void RetryAuthAnswer(int32_t handle, uint32_t context, int32_t ok, NqMID* answers) {
    NqMID* block = word_ptr<NqMID>(context);
    AuthContext* c = static_cast<AuthContext*>(NqMidLock(block));
    NqMID* action = c->action;
    AuthChallenge challenge = c->challenge;
    NqMidUnlock(block);
    int32_t asked = dialog_handle(action);
    NQ_ASSERT_MSG(asked == handle, "work->dialogHandle == handle");
    if (asked != handle) return; // an answer for a dialog no longer asked: nothing
    RequestRetain(action);
    set_dialog_handle(action, 0);
    if (ok) {
        control_flags(action, kReqUserAsked);
        const char* user = VarsFindValueAny(answers, "user");
        const char* pass = VarsFindValueAny(answers, "pass");
        RequestAuthAnswer(action, challenge.scheme == 1 ? "B" : "D", user ? user : "",
                          pass ? pass : "", &challenge);
        RetrySendAgain(action);
    } else {
        RequestCancel(action, 1);
    }
    RequestRelease(action);
}

bool RetryCrossesSecurity(NqMID* action, NqMID* previousUrl) {
    NQ_ASSERT_MSG(action && previousUrl, "actionMID && prevUrlMID");
    if (!action || !previousUrl) return false;
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    bool navigation = a->controlFlags & kReqNavRequest;
    NqMID* url = word_ptr<NqMID>(a->request.urlMID);
    NqMidUnlock(action);
    if (!navigation) return false;
    return secure_url(previousUrl) != secure_url(url) && BrowserSecurityPromptEnabled() == 1;
}

void RetryDetourEnd(NqMID* action) {
    NavContextDetachFromRequest(action, nullptr, 0);
}

int32_t RetryAuthPageCancel(NqMID* action, WBXMLDoc* page, NqMID* value) {
    NQ_ASSERT_MSG(action, "actionMID");
    int32_t result = 0;
    if (!FlaxEvaluate(page, value, &result)) return 1;
    if (result) {
        NqMID* menu = GlueMemNewFromBytes("internal:main-menu", 19);
        NavTaskStart(NavContextCurrent(), 6, menu, nullptr);
        GlueMemRelease(menu);
    } else if (action) {
        RequestCancel(action, 1);
        NavGoClearPendingFor(action);
    }
    return 0;
}

int32_t RetryAuthPageSubmit(NqMID* action, WBXMLDoc* page, NqMID* value) {
    int32_t result = 0;
    if (!FlaxEvaluate(page, value, &result)) {
        NQ_ASSERT_MSG(false, "FlaxEvaluate");
        return 1;
    }
    NQ_ASSERT_MSG(action, "actionMID");
    if (!action) return 0;
    RequestRetain(action);
    control_flags(action, kReqUserAsked);
    NavContextDetachFromRequest(action, nullptr, 0);
    if (result) {
        NqMID* vars = page ? page->varList : nullptr;
        AuthChallenge challenge;
        nq_memset(&challenge, 0, sizeof challenge);
        const char* descriptor = VarsFindValueAny(vars, "descriptor");
        challenge.scheme = descriptor && (descriptor[0] == 'D' || descriptor[0] == 'E') ? 2 : 1;
        const char* realm = VarsFindValueAny(vars, "realm");
        challenge.realm = GlueMemNewFromBytes(realm ? realm : "", int32_t(realm ? nq_strlen(realm) : 0) + 1);
        const char* alg = VarsFindValueAny(vars, "alg");
        challenge.algorithm = alg && !nq_strcmp(alg, "SHA-1") ? 1 : alg && !nq_strcmp(alg, "MD5") ? 0 : 2;
        const char* qop = VarsFindValueAny(vars, "qop");
        challenge.qop = qop && qop[0] ? qop[0] - '0' : 0;
        RequestAuthAnswer(action, descriptor ? descriptor : "B", VarsFindValueAny(vars, "username"),
                          VarsFindValueAny(vars, "password"), &challenge);
        GlueMemRelease(challenge.realm);
        RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
        a->groupId = BrowserGetLoadGroup();
        NqMidUnlock(action);
        RequestRetry(action);
    }
    RequestRelease(action);
    return 0;
}
