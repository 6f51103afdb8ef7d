// browse deck URL [--keys SCRIPT] [--set KEY=VALUE]...: the URL loaded into the engine's top
// context, its result applied through NavApplyResult, then the current deck printed (see
// kBrowseDeckUsage). http and https pages load on the engine's own road (browse_deck_road.cpp);
// with --direct-road, and under --app, through the tool's own fetch (the request manager and the
// HTTP client, the road of browse fetch, browse_http.cpp); "file:" URLs are read from disk.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/neighbours/nav_services.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/script/script_bridge.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/auth_calls.h"
#include "browser/engine/framework/request/retry/request_retry.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/wm/softkeys.h"
#include "browser/engine/wm/uipopup.h"
#include "browser/engine/wm/uitimer.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/arm/cpu.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_fetch.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tools/browse/browse_snapshot.h"
#include "tools/browse/browse_verbs.h"
#include "tools/browse/browse_deck_app.h"
#include "tools/browse/browse_deck_road.h"
#include "tools/browse/browse_sys_folder.h"

const char kBrowseDeckUsage[] =
    "deck    browse deck URL [--keys SCRIPT] [--set KEY=VALUE]... [--boxes] [--show] [--root DIR]\n"
    "        [--app [--out FILE.png]] [--direct-road|--engine-road]\n"
    "        [--tls-root FILE]... [--proxy http://HOST:PORT]:\n"
    "        loads URL (http://, https:// or file:) into the engine's top context; markup is\n"
    "        compiled, WMLC taken\n"
    "        as it is. https servers are checked against the PEM roots of --tls-root. A move "
    "between a secure and a plain page asks first while security\n"
    "        prompts are on (browser:ui.SecurityPrompt not OFF).\n"
    "        Each dialog the engine opens prints dialog KIND TEXT (KIND in hex) as it opens.\n"
    "        SCRIPT runs a step a line: answer N [VALUE...] (the open dialog's answer; the\n"
    "        values of a user-name dialog are user and pass), key CODE|NAME (up down left right\n"
    "        select clear back menu alt, posted to the engine and routed by the interface\n"
    "        manager; T focus INDEX KIND and T scroll Y when they change, T activate INDEX KIND,\n"
    "        T options open|close INDEX [OPTION], T picker KIND INDEX), key softN (the card's\n"
    "        soft-key slot N chosen: its go runs; T softkey N declined without one), wait MS "
    "(engine steps\n"
    "        until idle), down (the next form control of the card), text STRING (typed into the\n"
    "        text field stepped to), select (the check box or option stepped to turned on or off,\n"
    "        a popup's next option chosen; each change goes into the deck's variables), submit "
    "(the\n"
    "        form of the control stepped to, else the deck's first post go: T post URL TYPE BODY\n"
    "        for each body sent), find TEXT (the card's\n"
    "        text searched, without case for single bytes, from the last match: T find INDEX, the\n"
    "        drawable of the match or -1),\n"
    "        go URL, var NAME [VALUE], exit [VALUE...] / throw NAME [VALUE...] (the outcome of a\n"
    "        child context handed to the current deck's first element with a receive list),\n"
    "        fail URL CODE (a failed navigation request), boot (the provisioning boot request),\n"
    "        popup softkeys|symbols (the soft-key menu or the symbol table opened over the card;\n"
    "        popup key CODE then chooses its focused option, T popup key CODE declined without a\n"
    "        popup), waitreason N|stop (the wait indicator\n"
    "        started with reason N, or stopped). Popups print T popup open KIND (options,\n"
    "        softkeys, inputmodes, symbols, info) and T popup close; the wait prints T wait\n"
    "        REASON for each reason handed to the wait dialog and T wait stop.\n"
    "        save (the deck shown and the pictures it loaded kept as a saved page in the cache,\n"
    "        DIR/sys with --root: T saved SEQ STATUS URL, as browse page prints it).\n"
    "        A snap://SEQ/?URL deck answers from the cache alone (an error when the cache holds\n"
    "        no such saved page, never a fetch), with --app too; --offline: nothing but the\n"
    "        cache answers.\n"
    "        --set stores a setting first. A compiled script (application/vnd.wap.wmlscriptc)\n"
    "        runs the call its fragment names: T script URL#CALL, T script fetch URL TYPE for\n"
    "        each unit or string it loads, T dialog KIND TEXT for each script dialog (alert,\n"
    "        confirm, prompt; answer TEXT answers it: the ok label, yes or ok confirm), T script\n"
    "        end STATUS (0, or the failure or abort).\n"
    "        A deck whose access element refuses the page the go leaves shows error 5123. Then prints\n"
    "        card ID (fragment F names no card, no card), title T, timer MS, refresh URL MS,\n"
    "        history N URL for each entry, var NAME VALUE for each variable; with --boxes the\n"
    "        current card's layout as browse page prints it (with --show the card as card display\n"
    "        shows it, a WAX page rewritten; T region INDEX Y0 Y1 for each region,\n"
    "        T table DEPTH COLS ROWS RESULT for each table tried as a grid, T box, T image,\n"
    "        T accesskey KEY INDEX for each key bound to a box, T layout). The engine shows each\n"
    "        card it loads through card display, its pictures fetched once per URL; with --show\n"
    "        it starts with its splash and prints before the state: T splash N for each splash "
    "screen (none with\n"
    "        browser:splashtime=0), T window open ID KIND URL and T window close ID for each\n"
    "        window of the stack, T card URL#CARD TITLE for each card laid out, T image URL\n"
    "        STATUS for each picture fetched (once per URL) and at the end T security STATE\n"
    "        (0 none, 1 partly secure, 2 secure). Exit status 0; 2\n"
    "        usage; 3 when a page is not a deck the engine can read.\n"
    "        browse deck URL --app [--out FILE.png] [--keys SCRIPT] [--set KEY=VALUE]...\n"
    "        [--proxy ...]: the browser application run with the suite on the host loop (176x208, a fake clock):\n"
    "        URL opened by its service request, the engine's steps pumped on the loop and the\n"
    "        card shown by the engine's own display road (splash included), for 3 s of the\n"
    "        loop; prints T app display D splash S (D 1 while the display runs; S 0 the splash\n"
    "        ended), T plugin TYPE STATE for each object of the shown card (its data fetched\n"
    "        over the road after the layout, the card laid out again once the loads end; T text\n"
    "        INDEX TEXT for text shown inline, T fallback INDEX ALT for a failed one; this\n"
    "        build's plug-in services play application/x-test-box and audio/wav as in browse\n"
    "        page), T audio VOLUME LOOP for each background sound playing (again when that\n"
    "        changes during the script, T audio none once none plays), T softkey\n"
    "        SLOT LABEL for each soft key of the application, T menu INDEX\n"
    "        LABEL visible|hidden enabled|disabled for each entry of the browser menu that\n"
    "        follows them, T page loaded 0|1 link URL|- (what the menu reads of the page: it\n"
    "        finished loading, the focused link), T clip STATE (the card's selection state, 1\n"
    "        once Copy Text started one), and writes the screen to FILE.png. --keys\n"
    "        SCRIPT then works the application with browse app's steps (key NAME, wait MS,\n"
    "        frame NAME written beside FILE.png): the Options soft key opens the menu over the\n"
    "        page (T popup open, T popup close REASON), a chosen entry acts on the engine or\n"
    "        opens another application (T front NAME); the lines above print again when they\n"
    "        change.\n"
    "        http and https pages go on the engine's own road: the engine's go through the\n"
    "        network action glue to the request manager, which follows redirects itself, and\n"
    "        the engine's reply handling makes the page. It prints T go METHOD URL for the\n"
    "        request and again for each URL a redirect sent it on to (no T reply for the\n"
    "        redirects), T post URL TYPE BODY for a body sent, T wait REASON and T wait stop for\n"
    "        the go's progress, T reply STATUS TYPE URL for the answer handled, T script\n"
    "        URL#CALL for a compiled script the engine runs, T error CODE for each error the\n"
    "        engine shows (its error page, or its error dialog: dialog 10050 ... for a type it\n"
    "        cannot show, which keeps the page), T deck URL when the page changed, then T var\n"
    "        and T history. A link to another card of the deck shown (the page's URL with a\n"
    "        fragment) takes the card from the deck in hand on either road: no T go.\n"
    "        Targets the engine answers itself print T internal URL and are\n"
    "        never fetched. A challenge the stored credentials cannot answer (401, 407) asks\n"
    "        for a user name and password (dialog 40010 ...; answer 1 USER PASS sends the\n"
    "        request again, answer 0 ends the go), and a redirect between a secure and a plain\n"
    "        page asks first while security prompts are on (dialog 20051 ...).\n"
    "        --direct-road: the tool fetches each page itself (the HTTP client,\n"
    "        following redirects: T reply for every answer, load URL status N) and hands it to\n"
    "        the engine; failed navigations raise the request layer's retry and credential\n"
    "        dialogs there (--app always takes this road). --engine-road is the default.\n";

namespace {

int gStatus;
bool gEngineRoad = true; // http and https pages on the engine's own road (not --direct-road)
bool gBoxes;      // --boxes: the current card laid out after the state
bool gShow;  // --show: the splash and card display
std::string gUrl;
const char kRecordFolder[] = "/sys/wappersist"; // the engine's persistent records

std::string mid_text(NqMID* mid) {
    if (!mid || NqMidGetSize(mid) <= 0) return "";
    const char* p = static_cast<const char*>(NqMidLock(mid));
    std::string s(p, strnlen(p, size_t(NqMidGetSize(mid))));
    NqMidUnlock(mid);
    return s;
}

NqMID* text_mid(const std::string& text) {
    return GlueMemNewFromBytes(text.c_str(), int32_t(text.size()) + 1);
}

void print_dialog(uint32_t kind, const char* text) {
    if (kind) printf("dialog %x %s\n", kind, text);
}

bool read_file(const std::string& path, std::string* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    *out = s.str();
    return true;
}

// The engine's pages that are built-in decks (their fragment cut off).
bool error_page(const std::string& url) {
    return BrowserInternalDeckId(url.c_str()) != 0;
}

struct Fetched {
    int status = 0;
    std::string type, body, challenge, error, location;
};

// The bytes of a URL: file: from disk, http: through the GET, the engine's built-in decks.
bool fetch(const std::string& url, const std::string& authorization, Fetched* f,
           const std::string* post = nullptr, const std::string* postType = nullptr,
           const std::string& referer = std::string()) {
    int32_t n = 0;
    const uint8_t* deck = BrowserFindResource(BrowserInternalDeckId(url.c_str()), &n);
    if (deck) {
        f->status = 200;
        f->type = "application/vnd.wap.wmlc";
        f->body.assign(reinterpret_cast<const char*>(deck), size_t(n));
        return true;
    }
    if (!url.compare(0, 5, "file:")) {
        std::string path = url.substr(5);
        if (!path.compare(0, 2, "//")) path = path.substr(2);
        if (!read_file(path, &f->body)) {
            f->error = "cannot read " + path;
            return false;
        }
        f->status = 200;
        size_t dot = path.rfind('.');
        std::string ext = dot == std::string::npos ? "" : path.substr(dot);
        f->type = ext == ".wml" ? "text/vnd.wap.wml" : "application/vnd.wap.wmlc";
        return true;
    }
    if (!url.compare(0, 7, "snap://")) {
        std::string base;
        if (browse_snapshot_open(url, &f->body, &base) != 0) {
            f->error = "no saved page " + url;
            return false;
        }
        f->status = 200;
        f->type = "application/vnd.wap.wmlc";
        return true;
    }
    bool answered = false;
    std::string cachedType;
    if (browse_snapshot_answer(url.c_str(), &answered, &f->body, &cachedType)) {
        f->status = 200;
        f->type = cachedType;
        return true;
    }
    if (answered) {
        f->error = "offline, and the cache does not hold " + url;
        return false;
    }
    BrowseHttpReply reply;
    BrowseRoadRequest request;
    if (!authorization.empty()) request.headers.emplace_back("Authorization", authorization);
    if (!referer.empty()) request.headers.emplace_back("Referer", referer);
    if (post) {
        request.post = true;
        request.body = *post;
        request.type = postType ? *postType : "application/x-www-form-urlencoded";
    }
    if (!browse_road_fetch(url, request, &reply, &f->error)) return false;
    if (reply.code) {
        f->error = "the request failed with code " + std::to_string(reply.status);
        return false;
    }
    f->status = reply.status;
    for (const auto& h : reply.headers) {
        if (!strcasecmp(h.first.c_str(), "Content-Type")) f->type = h.second;
        if (!strcasecmp(h.first.c_str(), "WWW-Authenticate")) f->challenge = h.second;
        if (!strcasecmp(h.first.c_str(), "Location")) f->location = h.second;
    }
    f->body = reply.body;
    return true;
}

// An action record for a failed navigation: the URL, the Authorization it carried, the status
// and the response's challenge in its work record.
NqMID* new_action(const std::string& url, int32_t status, const std::string& challenge,
                  const std::string& authorization = std::string()) {
    NqMID* action = RequestActionNew();
    NqMID* headers = MimeHeaderNew();
    if (!authorization.empty()) MimeHeaderSetString(headers, 9, authorization.c_str());
    NqMID* work = NqMidNew(int32_t(sizeof(RequestWork)));
    memset(NqMidLock(work), 0, sizeof(RequestWork));
    NqMidUnlock(work);
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    a->request.urlMID = ptr_word(text_mid(url));
    a->request.headerMID = ptr_word(headers);
    a->controlFlags |= kReqNavRequest;
    a->status = status;
    a->workMID = ptr_word(work);
    NqMidUnlock(action);
    RequestWork* w = static_cast<RequestWork*>(NqMidLock(work));
    if (!challenge.empty()) {
        NqMID* response = MimeHeaderNew();
        MimeHeaderSetString(response, 59, challenge.c_str());
        w->header = ptr_word(response);
    }
    NqMidUnlock(work);
    return action;
}

void free_action_work(NqMID* action) {
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    NqMID* work = word_ptr<NqMID>(a->workMID);
    NqMidUnlock(action);
    if (!work) return;
    RequestWork* w = static_cast<RequestWork*>(NqMidLock(work));
    if (w->header) MimeHeaderFree(word_ptr<NqMID>(w->header));
    w->header = 0;
    NqMidUnlock(work);
}

// The step save: the deck shown (its URL and compiled document) with the pictures it loaded.
void save_shown(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    NqMID* doc = c ? word_ptr<NqMID>(c->slave.currentDocumentMID) : nullptr;
    NavContextUnlock(ctx);
    std::string url = mid_text(NavContextGetUrl(ctx));
    std::string bytes;
    if (doc && NqMidGetSize(doc) > 0) {
        bytes.assign(static_cast<const char*>(NqMidLock(doc)), size_t(NqMidGetSize(doc)));
        NqMidUnlock(doc);
    }
    browse_snapshot_save(url, bytes);
}

void load(NqMID* ctx, const std::string& given, const std::string& authorization,
          bool asked = false, const std::string* post = nullptr, const std::string* postType = nullptr);
void print_changes(NqMID* ctx);

void back(NqMID* ctx);
void drain();

// The script bridge's host: its fetches go the road of pages, its dialogs print a line each
// and wait for an answer step, its end prints its status.
std::string gScriptDialog; // the open script dialog's kind and its ok label
std::string gScriptOk;

void script_fetch(NqMID*, const char* url, const char* accept) {
    Fetched f;
    printf("T script fetch %s %s\n", url, accept[0] ? accept : "-");
    if (!fetch(url, "", &f)) {
        NavScriptOnError(404);
        return;
    }
    if (f.status != 200) {
        NavScriptOnError(f.status);
        return;
    }
    NavScriptOnReply(f.type.c_str(), reinterpret_cast<const uint8_t*>(f.body.data()),
                     int32_t(f.body.size()));
}

void script_dialog(NqMID*, int32_t deck, NqMID* vars) {
    const char* kind = deck == kScriptDeckConfirm  ? "confirm"
                       : deck == kScriptDeckPrompt ? "prompt"
                                                   : "alert";
    const char* message = VarsFindValueAny(vars, "message");
    const char* ok = VarsFindValueAny(vars, "ok");
    gScriptDialog = kind;
    gScriptOk = ok ? ok : "";
    printf("T dialog %s %s\n", kind, message ? message : "");
}

void script_prev(NqMID* ctx) {
    back(ctx);
}

void script_note(NqMID*) {
    printf("T script newcontext\n");
}

void script_refresh(NqMID*) {
    printf("T script refresh\n");
}

void script_ended(NqMID*, int32_t status) {
    printf("T script end %d\n", int(status));
}

const ScriptHost kScriptHost{script_fetch, script_dialog,  script_prev,
                             script_note,  script_refresh, script_ended};

// Engine steps while the script runs (a script waiting for an answer leaves them).
void pump_script() {
    for (int i = 0; i < 100000 && !NavScriptStep(); i++) {
    }
    drain();
    print_changes(NavContextCurrent());
}

void run_script(NqMID* ctx, const std::string& url, const std::string& fragment,
                const std::string& body) {
    printf("T script %s#%s\n", url.c_str(), fragment.c_str());
    NavScriptSetHost(&kScriptHost);
    NavScriptStart(ctx, url.c_str(), reinterpret_cast<const uint8_t*>(body.data()),
                   int32_t(body.size()), fragment.empty() ? nullptr : fragment.c_str());
    pump_script();
}

// The answer step for an open script dialog: the answer goes back as the dialog deck's
// "internal:WMLS:dialog-" URL would carry it.
void answer_script(const std::string& text) {
    std::string url = "internal:WMLS:dialog-";
    if (gScriptDialog == "confirm") {
        bool yes = text == gScriptOk || !strcasecmp(text.c_str(), "yes") ||
                   !strcasecmp(text.c_str(), "ok");
        url += std::string("confirm-input+") + (yes ? "Y" : "N");
    } else if (gScriptDialog == "prompt") {
        char escaped[kUrlMax];
        UrlEscape(escaped, text.c_str(), kUrlMax);
        url += std::string("prompt-input+") + escaped;
    } else {
        url += "alert-input";
    }
    gScriptDialog.clear();
    NavScriptDialogUrl(url.c_str());
    pump_script();
}

// The retry of a dialog's answer: the action's URL fetched again with its Authorization.
void retry_action(NqMID* action) {
    NqMID* url = RequestGetUrl(action);
    std::string text = mid_text(url);
    if (url) NqMidUnref(url);
    RequestAction* a = static_cast<RequestAction*>(NqMidLock(action));
    NqMID* headers = word_ptr<NqMID>(a->request.headerMID);
    NqMidUnlock(action);
    NqMID* auth = headers ? MimeHeaderGet(headers, 9) : nullptr;
    std::string authorization = mid_text(auth);
    if (auth) NqMidUnref(auth);
    load(NavContextCurrent(), text, authorization);
}

// The navigation the security prompt let go on.
void go_on(NqMID* ctx, NqMID* action) {
    NqMID* url = RequestGetUrl(action);
    std::string text = mid_text(url);
    if (url) NqMidUnref(url);
    load(ctx, text, "", true);
}

// A move between a secure and a plain page asks first (the prompt's answer goes on with it):
// true when the prompt opened.
bool security_prompt(NqMID* ctx, const std::string& url) {
    NavContext* c = NavContextLock(ctx);
    bool shown = c->slave.contentBits & kContentHasDocument;
    NavContextUnlock(ctx);
    if (!shown) return false;
    NqMID* action = new_action(url, 0, "");
    NavTaskRecord task;
    memset(&task, 0, sizeof task);
    task.historyDelta = 1;
    int32_t crossing = BrowserSecurityTransition(ctx, &task, action);
    bool asked = crossing && BrowserSecurityCheck(ctx, &task, action, crossing < 0 ? 5150 : 5151);
    RequestRelease(action);
    return asked;
}

// The type index of a reply: 10 decks (markup is compiled to one), 11 compiled scripts, the
// cache operations and connectivity documents, 0 for anything else.
int32_t content_index(const std::string& type) {
    std::string t = type.substr(0, type.find(';'));
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    for (auto& c : t)
        c = char(tolower(c));
    if (t == "application/vnd.wap.wmlc" || browse_markup_type(t)) return 10;
    if (t == "application/vnd.wap.wmlscriptc") return 11;
    if (t == "application/vnd.wap.connectivity-wbxml") return 6;
    return 0;
}

// A target the engine answers itself: the error and loop pages are decks, the others (calls,
// device pages, actions) leave the page as it is.
bool internal_target(NqMID* ctx, const std::string& url) {
    if (!BrowserUrlIsInternal(url.c_str()) || NavUrlIsFetched(url.c_str())) return false;
    printf("T internal %s\n", url.c_str());
    if (error_page(url)) return false; // its built-in deck is loaded below
    NavTelCall call;
    if (NavParseTel(url.c_str(), &call)) printf("T call %s\n", call.number);
    browse_phone_target(ctx, url); // calls, tones and entries: the user is asked first
    return true;
}

// The context holds a document that its reader could not open.
bool unreadable(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    bool bad = (c->slave.contentBits & kContentHasDocument) && !(c->slave.contentBits & kContentReaderOpen);
    NavContextUnlock(ctx);
    return bad;
}

// The error deck for a code, with the code's text in "e".
void show_error(NqMID* ctx, int32_t code) {
    printf("T error %d\n", int(code));
    NavSetVariable(ctx, "e", ("Error " + std::to_string(code)).c_str());
    load(ctx, NavErrorUrl(code), "", true);
}

void load(NqMID* ctx, const std::string& given, const std::string& authorization, bool asked,
          const std::string* postBody, const std::string* postType) {
    std::string url = given;
    char unescaped[kNavTargetMax + 1];
    if (NavUnescapeTarget(given.c_str(), unescaped)) {
        printf("T error %d\n", int(kNavMalformedUrl)); // never cut into another URL
        return;
    }
    NqMID* base = NavContextGetUrl(ctx);
    if (base && url.find(':') == std::string::npos) {
        NqMID* rel = text_mid(url);
        NqMID* resolved = UrlResolveMID(base, rel);
        if (resolved) url = mid_text(resolved);
        if (resolved) NqMidUnref(resolved);
        GlueMemRelease(rel);
    }
    std::string fragment;
    size_t hash = url.find('#');
    if (hash != std::string::npos) {
        fragment = url.substr(hash + 1);
        url = url.substr(0, hash);
    }
    std::string internalUrl = url + (fragment.empty() ? "" : "#" + fragment);
    if (internal_target(ctx, internalUrl)) return;
    if (!asked && security_prompt(ctx, url + (fragment.empty() ? "" : "#" + fragment))) return;
    if (!postBody && NavShowCardInHand(ctx, url.c_str(), fragment.c_str())) {
        print_changes(ctx); // a card of the deck shown: the engine's deck in hand, no fetch
        return;
    }
    std::string auth = authorization;
    if (auth.empty()) {
        NqMID* stored = AuthStoredAnswer(url.c_str(), nullptr);
        auth = mid_text(stored);
        if (stored) NqMidUnref(stored);
    }
    if (gEngineRoad && (!url.compare(0, 7, "http://") || !url.compare(0, 8, "https://"))) {
        std::string whole = url + (fragment.empty() ? "" : "#" + fragment);
        if (!browse_deck_engine_go(ctx, whole, postBody, postType)) gStatus = 3;
        else if (unreadable(ctx)) {
            printf("error %s: not a deck the engine can read\n", url.c_str());
            gStatus = 3;
            return;
        }
        print_changes(ctx);
        return;
    }
    Fetched f;
    std::string post = postBody ? *postBody : "";
    std::string from = mid_text(NavContextGetUrl(ctx)); // the page the go leaves
    bool posting = postBody != nullptr;
    bool fetched = false;
    for (int hops = 0; hops <= 5; hops++) {
        if (hops && internal_target(ctx, url)) return; // a redirect to an engine URL
        if (!BrowserUrlIsInternal(url.c_str()))
            printf("T go %s %s\n", posting ? "POST" : "GET", url.c_str());
        if (posting && !BrowserUrlIsInternal(url.c_str())) {
            std::string shown; // the body on one line
            for (char ch : post) shown += ch == '\r' ? std::string("\\r") : ch == '\n' ? std::string("\\n") : std::string(1, ch);
            printf("T post %s %s %s\n", url.c_str(),
                   postType ? postType->c_str() : "application/x-www-form-urlencoded", shown.c_str());
        }
        f = Fetched();
        char referer[kNavTargetMax + 8];
        bool refer = !from.empty() && BrowserRefererFor(from.c_str(), url.c_str(), referer, sizeof referer);
        if (!fetch(url, auth, &f, posting ? &post : nullptr, postType, refer ? referer : "")) break;
        if (!BrowserUrlIsInternal(url.c_str()))
            printf("T reply %d %s %s\n", f.status, f.type.empty() ? "-" : f.type.c_str(), url.c_str());
        bool moved = f.status == 301 || f.status == 302 || f.status == 303 || f.status == 307 ||
                     f.status == 308;
        if (!moved || f.location.empty()) {
            fetched = true;
            break;
        }
        NqMID* b = text_mid(url);
        NqMID* rel = text_mid(f.location);
        NqMID* next = BrowserResolveUrl(b, rel);
        url = mid_text(next);
        if (next) GlueMemRelease(next);
        GlueMemRelease(rel);
        GlueMemRelease(b);
        if (posting && f.status != 307 && f.status != 308) {
            posting = false; // the body and its type and length go with the POST
            post.clear();
        }
        if (hops == 5) {
            f.error = "too many redirects";
            fetched = false;
        }
    }
    if (!fetched) {
        printf("error %s: %s\n", url.c_str(), f.error.c_str());
        gStatus = 3;
        return;
    }
    printf("load %s status %d\n", url.c_str(), f.status);
    if (NavRouteReply(f.status, 10) == kNavReplyKeepPage) return; // the page stays
    if (f.status >= 400 && f.status != 401 && f.status != 407) {
        show_error(ctx, f.status);
        return;
    }
    if (f.status != 200) {
        NqMID* action = new_action(url, f.status, f.challenge, auth);
        RequestRetain(action); // the handler releases one
        RetryDialogHandler(action, f.status, nullptr);
        free_action_work(action);
        RequestRelease(action);
        return;
    }
    std::string body = f.body;
    if (!browse_markup_type(f.type) && f.type.compare(0, 24, "application/vnd.wap.wmlc") != 0 &&
        url.size() > 4 && !url.compare(url.size() - 4, 4, ".wml"))
        f.type = "text/vnd.wap.wml"; // a server that names no deck type: by the file's name
    std::string bare = f.type.substr(0, f.type.find(';'));
    if ((bare.empty() || !strcasecmp(bare.c_str(), "text/plain")) && url.size() > 5 &&
        !url.compare(url.size() - 5, 5, ".wmlc"))
        f.type = "application/vnd.wap.wmlc"; // a plain file server's answer for a compiled deck
    int32_t index = content_index(f.type);
    if (NavRouteReply(f.status, index) == kNavReplyUnsupported) {
        printf("T error %d\n", int(kNavUnsupportedType)); // the page stays
        return;
    }
    if (index == 11) {
        run_script(ctx, url, fragment, body);
        return;
    }
    if (index != 10) {
        printf("T script %s\n", url.c_str()); // no engine for it here: the page stays
        return;
    }
    if (browse_markup_type(f.type)) {
        std::string compiled, error;
        if (!browse_compile_markup(f.body, &compiled, &error)) {
            printf("error %s: %s\n", url.c_str(), error.c_str());
            gStatus = 3;
            return;
        }
        body = compiled;
    }
    WBXMLDoc checked;
    if (WmlDocOpen(&checked, reinterpret_cast<const uint8_t*>(body.data()), int32_t(body.size())) &&
        !NavAccessAllowed(ctx, from.c_str(), &checked, url.c_str())) {
        show_error(ctx, kNavAccessDenied); // the deck's access element refuses the page we come from
        return;
    }
    NavTaskRecord r;
    memset(&r, 0, sizeof r);
    NqMID* document = GlueMemNewFromBytes(body.data(), int32_t(body.size()));
    r.document.document.entityMID = ptr_word(document);
    r.document.document.responseUriMID = ptr_word(text_mid(url));
    r.document.document.type = 10;
    r.request[0] = ptr_word(text_mid(url));
    if (!fragment.empty()) r.dataA = ptr_word(text_mid(fragment));
    r.historyDelta = 1;
    r.binding = kBindingEnterForward;
    NavApplyResult(ctx, &r);
    NavTaskRecordRelease(&r);
    if (unreadable(ctx)) {
        printf("error %s: not a deck the engine can read\n", url.c_str());
        gStatus = 3;
        return;
    }
    printf("T deck %s\n", url.c_str());
    print_changes(ctx);
}

std::string gVarsShown; // the main context's variables as last printed

// T var lines when the main context's variables changed, then T history lines.
void print_changes(NqMID* ctx) {
    NqMID* main = NavContextCurrent();
    NavContext* c = main ? NavContextLock(main) : nullptr;
    NqMID* vars = c ? word_ptr<NqMID>(c->slave.currentVarsMID) : nullptr;
    if (c) NavContextUnlock(main);
    std::string now;
    for (const char* v = VarsFirst(vars); v; v = VarsNext(vars, v))
        now += std::string("T var ") + v + " " + VarsValueOf(v) + "\n";
    if (now != gVarsShown) fputs(now.c_str(), stdout);
    gVarsShown = now;
    int32_t n = 0;
    for (int32_t e = 0; e < NavContextCount(ctx); e++)
        for (int32_t h = 0; h < NavContextActivationCount(ctx, e); h++) {
            NavActivation x;
            if (!NavContextCopyActivation(&x, ctx, e, h)) continue;
            printf("T history %d %s\n", int(n++), mid_text(word_ptr<NqMID>(x.request[0])).c_str());
        }
}

// One step back in the history: the entry before is shown again.
void back(NqMID* ctx) {
    NavHistoryMove(ctx, 0, -1);
    NqMID* url = NavContextGetUrl(ctx);
    printf("T deck %s\n", mid_text(url).c_str());
    print_changes(ctx);
}

// The first go with method "post" of the current deck, its fields encoded as its enctype asks.
void submit(NqMID* ctx) {
    std::string formTarget, formBody, formType;
    if (browse_forms_submit(ctx, &formTarget, &formBody, &formType)) {
        if (!formTarget.empty()) load(ctx, formTarget, "", false, &formBody, &formType);
        return;
    }
    NavContext* c = NavContextLock(ctx);
    WBXMLDoc doc = c->slave.reader;
    bool open = c->slave.contentBits & kContentReaderOpen;
    NavContextUnlock(ctx);
    WBXMLDesc go = 0;
    WBXMLDesc root = open ? WBXMLGetRoot(&doc) : 0;
    uint32_t last = 0;
    for (WBXMLDesc d = root; open && WBXMLDescOffset(d) < doc.length; d = WBXMLNextNode(&doc, d)) {
        if (d != root && WBXMLDescOffset(d) <= last) break;
        last = WBXMLDescOffset(d);
        if (WBXMLDescKind(d) != kWBXMLElement || !WBXMLDescIsNode(d)) continue;
        const char* t = WBXMLTagName(&doc, d);
        if (t && (!strcmp(t, "p:go") || !strcmp(t, "go")) && WBXMLAttributeEquals(&doc, d, "method", "post")) {
            go = d;
            break;
        }
    }
    if (!go) {
        printf("error: the deck has no go with method post\n");
        return;
    }
    NqMID* href = WBXMLGetAttributeValueMID(&doc, go, "href");
    std::string target = mid_text(href);
    if (href) GlueMemRelease(href);
    bool multipart = WBXMLAttributeEquals(&doc, go, "enctype", "multipart/form-data");
    PostData post;
    int32_t code = BrowserBuildPostData(&doc, go, nullptr, multipart, kPostProxyHttp, &post);
    if (code) {
        printf("T error %d\n", int(code));
        return;
    }
    std::string body = post.body ? std::string(static_cast<const char*>(GlueMemLock(post.body)),
                                               size_t(GlueGetMIDSize(post.body)))
                                 : std::string();
    if (post.body) {
        GlueMemUnlock(post.body);
        GlueMemRelease(post.body);
    }
    std::string type = post.type;
    if (multipart) type += std::string("; boundary=") + kPostBoundary;
    load(ctx, target, "", false, &body, &type);
}

// Whether the engine's road makes a request of a task of this code (BrowserDoAction's codes);
// the others (the end key's 14 among them) fetch nothing.
bool task_fetches(int32_t task) {
    switch (task) {
    case kDoPrev:
    case kDoForward:
    case kDoReload:
    case kDoGo:
    case kDoTimerGo:
    case kDoSpawn:
    case kDoReplace:
    case kDoHome:
    case kDoExit:
    case kDoEngineSpawn:
    case kDoHomeGo:
    case kDoReloadCurrent:
    case kDoReloadFresh:
    case kDoRetry:
    case kDoBackward:
    case kDoHelpGo:
    case kDoPlainGo:
        return true;
    default:
        return false;
    }
}

void run_task(NqMID* ctx, int32_t task, NqMID* url) {
    // A task without a request of its own loads nothing (as a task without a URL it read as the
    // page itself, so the end key the application posts when it quits fetched the deck again).
    if (!task_fetches(task)) return;
    std::string text = mid_text(url);
    if (!text.compare(0, 9, "internal:") && text != "internal:loop") {
        printf("task %d %s\n", int(task), text.c_str()); // an engine page not served here
        return;
    }
    load(ctx, text, "");
}

// A card binding's go with method="post": its body sent along.
void run_post(NqMID* ctx, int32_t, NqMID* url, NqMID* body, const char* type) {
    std::string text = mid_text(url);
    std::string data = body ? std::string(static_cast<const char*>(GlueMemLock(body)), size_t(GlueGetMIDSize(body)))
                            : std::string();
    if (body) GlueMemUnlock(body);
    std::string kind = type;
    load(ctx, text, "", false, &data, &kind);
}

// The outcome of a child: exit (31) or throw (32), for the deck's first element with a
// receive list (or, for a throw, the first with a catch child).
void child_outcome(NqMID* ctx, uint32_t action, const std::string& name,
                   const std::vector<std::string>& values) {
    NavContext* c = NavContextLock(ctx);
    WBXMLDoc doc = c->slave.reader;
    bool open = c->slave.contentBits & kContentReaderOpen;
    NavContextUnlock(ctx);
    if (!open) return;
    WBXMLDesc tag = 0;
    uint32_t last = 0;
    WBXMLDesc root = WBXMLGetRoot(&doc);
    for (WBXMLDesc d = root; WBXMLDescOffset(d) < doc.length; d = WBXMLNextNode(&doc, d)) {
        if (d != root && WBXMLDescOffset(d) <= last) break;
        last = WBXMLDescOffset(d);
        if (WBXMLDescKind(d) != kWBXMLElement || !WBXMLDescIsNode(d)) continue;
        const char* t = WBXMLTagName(&doc, d);
        if (t && (!strcmp(t, "p:spawn") || !strcmp(t, "spawn"))) {
            tag = d;
            break;
        }
    }
    if (!tag) {
        printf("error: the deck has no spawn element\n");
        return;
    }
    std::string joined;
    for (const auto& v : values)
        joined += v + '\0';
    NavTaskRecord r;
    memset(&r, 0, sizeof r);
    r.taskAction = action;
    r.eventTag = tag;
    r.eventDeckLength = doc.length;
    if (!joined.empty()) r.eventValues = ptr_word(GlueMemNewFromBytes(joined.data(), int32_t(joined.size())));
    if (!name.empty()) r.taskEventExceptionNameMID = ptr_word(text_mid(name));
    NavApplyResult(ctx, &r);
    NavTaskRecordRelease(&r);
}

NqMID* print_boot(const RequestAction* record) {
    printf("request %s cache %d control %d\n", mid_text(word_ptr<NqMID>(record->request.urlMID)).c_str(),
           record->request.cacheFlags, record->controlFlags);
    return nullptr;
}

// Card display's and show control's reports.
std::string context_url(uint32_t context) {
    if (!context) return "";
    NqMID* url = NavContextGetUrl(word_ptr<NqMID>(context));
    return mid_text(url);
}

void print_window_open(uint32_t id, int32_t kind, uint32_t context) {
    printf("T window open %u %d %s\n", id, kind, context_url(context).c_str());
}

void print_window_close(uint32_t id) {
    printf("T window close %u\n", id);
}

void print_card(int32_t index) {
    UIContext* ui = UIGetContext();
    if (!ui || index < 0 || index >= ui->numWindows) return;
    UIWindow* w = &ui->windows[index];
    NqMID* id = WBXMLGetAttributeValueMID(&w->doc, WBXMLDesc(w->cardWord), "id");
    NqMID* title = WBXMLGetAttributeValueMID(&w->doc, WBXMLDesc(w->cardWord), "title");
    printf("T card %s#%s %s\n", context_url(w->context).c_str(), mid_text(id).c_str(),
           mid_text(title).c_str());
    if (id) NqMidUnref(id);
    if (title) NqMidUnref(title);
}

// The soft keys last handed to the application, when they changed: T softkey SLOT LABEL for
// each labelled position (SLOT the card's soft-key slot).
void print_soft_keys() {
    static std::string last;
    std::string now;
    int32_t n = glue_standin_soft_key_count();
    for (int32_t i = 0; i < n; i++) {
        int32_t slot = 0;
        const char* label = glue_standin_soft_key(i, &slot);
        if (label && label[0]) now += "T softkey " + std::to_string(slot) + " " + label + "\n";
    }
    if (now != last) fputs(now.c_str(), stdout);
    last = now;
}

void print_splash(int32_t screen) {
    printf("T splash %d\n", screen);
}

// Style sheets of the shown pages: GET; status 2 for a 200 reply with a body (the show keeps
// each for its page).
uint32_t fetch_shown_sheet(const char* url, int32_t* status) {
    *status = 3;
    BrowseHttpReply reply;
    std::string error, saved, savedType;
    bool answered = false;
    if (browse_snapshot_answer(url, &answered, &saved, &savedType)) {
        reply.status = 200;
        reply.body = saved;
    } else if (answered || strncmp(url, "http://", 7) != 0 ||
               !browse_road_fetch(url, BrowseRoadRequest(), &reply, &error) || reply.code) {
        return 0;
    } else {
        browse_snapshot_record(url, reply.body, reply.status, "text/css");
    }
    if (reply.status != 200 || reply.body.empty()) return 0;
    *status = 2;
    NqMID* m = GlueMemNewFromBytes(reply.body.c_str(), int32_t(reply.body.size() + 1));
    return m ? ptr_word(m) : 0;
}

// Pictures of the shown cards: each URL fetched once.
struct Picture {
    std::string body, type;
    int32_t status;
};
std::map<std::string, Picture> gPictures;

uint32_t fetch_shown_picture(const char* url, int32_t* status, char* type, int32_t room) {
    auto it = gPictures.find(url);
    if (it == gPictures.end()) {
        Picture p{"", "", 3};
        BrowseHttpReply reply;
        std::string error;
        bool answered = false;
        if (browse_snapshot_answer(url, &answered, &p.body, &p.type)) {
            p.status = 2;
        } else if (!answered && !strncmp(url, "http://", 7) &&
                   browse_road_fetch(url, BrowseRoadRequest(), &reply, &error) && !reply.code) {
            for (const auto& h : reply.headers)
                if (!strcasecmp(h.first.c_str(), "Content-Type")) p.type = h.second.substr(0, h.second.find(';'));
            browse_snapshot_record(url, reply.body, reply.status, p.type);
            if (reply.status == 200 && !reply.body.empty()) {
                p.body = reply.body;
                p.status = 2;
            }
        }
        if (gShow) printf("T image %s %d\n", url, p.status);
        it = gPictures.emplace(url, p).first;
    }
    *status = it->second.status;
    snprintf(type, size_t(room), "%s", it->second.type.c_str());
    if (it->second.status != 2) return 0;
    NqMID* m = GlueMemNewFromBytes(it->second.body.data(), int32_t(it->second.body.size()));
    return m ? ptr_word(m) : 0;
}

const UIShowListener kShowPrinter{print_window_open, print_window_close, print_card, nullptr};

// Popups and the wait indicator: T popup open KIND, T popup close, T wait REASON (what the
// glue was told to show), T wait stop.
void print_popup_open(uint32_t type) {
    static const char* const kKinds[] = {"options", "softkeys", "inputmodes", "symbols", "info", "symbols"};
    printf("T popup open %s\n", type >= 3 && type <= 8 ? kKinds[type - 3] : "other");
}
void print_popup_close() {
    printf("T popup close\n");
}
void print_wait(int32_t reason) {
    printf("T wait %d\n", int(reason));
}
void print_wait_stop() {
    printf("T wait stop\n");
}
const UIPopupListener kPopupPrinter{print_popup_open, print_popup_close};
const UIWaitListener kWaitPrinter{print_wait, print_wait_stop};
const ShowListener kSplashPrinter{print_splash, nullptr};

void drain() {
    for (int i = 0; i < 1000 && !BrowserIdle(); i++) {
    }
}

} // namespace

void browse_deck_drain() {
    drain();
}

namespace {

bool run_step(NqMID* ctx, const std::string& line) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    if (op.empty() || op[0] == '#') return true;
    if (op == "text" || op == "down" || op == "select" || op == "find") {
        size_t at = line.find(op) + op.size();
        std::string rest = at < line.size() ? line.substr(at + 1) : "";
        return browse_forms_step(ctx, op, rest);
    }
    if (op == "answer" && NavScriptDialogOpen()) {
        size_t at = line.find(op) + op.size();
        answer_script(at < line.size() ? line.substr(at + 1) : "");
        return true;
    }
    if (op == "clock" && browse_clock_step(words)) {
        drain();
        return true;
    }
    if (op == "answer" && browse_phone_answer(words)) {
        if (NavScriptRunning()) pump_script(); // a script waiting for the answer goes on
        else drain();
        return true;
    }
    if (op == "answer" && !words.empty()) {
        std::vector<const char*> values;
        for (size_t i = 1; i < words.size(); i++)
            values.push_back(words[i].c_str());
        if (!DialogComplete(atoi(words[0].c_str()), values.data(), int32_t(values.size())))
            printf("no dialog\n");
        drain();
        // An answer that sent the page's request again: the go goes on on the engine's road.
        if (gEngineRoad && !browse_deck_engine_follow(NavContextCurrent())) gStatus = 3;
        return true;
    }
    if (op == "key" && words.size() == 1 && !words[0].compare(0, 4, "soft")) {
        // A soft key chosen in the application: the card's slot runs.
        int32_t slot = atoi(words[0].c_str() + 4);
        UIContextEnter();
        int32_t ran = UISoftKeyExecute(slot, 0, 0);
        UIContextLeave();
        if (!ran) printf("T softkey %d declined\n", int(slot));
        drain();
        return true;
    }
    if (op == "popup" && words.size() == 2 && words[0] == "key") { // a key of the popup on top
        UIContextEnter();
        if (!UIPopupKey(atoi(words[1].c_str()))) printf("T popup key %s declined\n", words[1].c_str());
        UIContextLeave();
        drain();
        return true;
    }
    if (op == "popup" && words.size() == 1 && (words[0] == "softkeys" || words[0] == "symbols")) {
        // The soft-key menu, or the symbol table of the default input mode, over the card.
        UIContextEnter();
        if (words[0] == "softkeys") UISoftKeyMenuOpen();
        else UISymbolTableOpen();
        UIContextLeave();
        return true; // no engine steps: a show of the page at its next idle closes popups
    }
    if (op == "waitreason" && words.size() == 1) { // the wait indicator started, or stopped
        if (words[0] == "stop") UIWaitStopPublic(1);
        else UIWaitStartPublic(int16_t(atoi(words[0].c_str())));
        drain();
        return true;
    }
    if (op == "key" && browse_key_step(words)) return true;
    if (op == "wait" && words.size() == 1) {
        drain();
        return true;
    }
    if (op == "go" && words.size() == 1) {
        load(ctx, words[0], "");
        return true;
    }
    if (op == "post" && words.size() == 2) {
        load(ctx, words[0], "", false, &words[1]);
        return true;
    }
    if (op == "submit" && words.empty()) {
        submit(ctx);
        return true;
    }
    if (op == "back" && words.empty()) {
        back(ctx);
        return true;
    }
    if (op == "save" && words.empty()) {
        save_shown(ctx);
        return true;
    }
    if (op == "exit") {
        child_outcome(ctx, kActionExit, "", words);
        return true;
    }
    if (op == "throw" && !words.empty()) {
        std::string name = words[0];
        words.erase(words.begin());
        child_outcome(ctx, kActionOnThrow, name, words);
        return true;
    }
    if (op == "var" && (words.size() == 1 || words.size() == 2)) {
        NavSetVariable(ctx, words[0].c_str(), words.size() == 2 ? words[1].c_str() : "");
        print_changes(ctx);
        return true;
    }
    if (op == "fail" && words.size() == 2) { // a request-manager failure of a navigation
        NqMID* action = new_action(words[0], atoi(words[1].c_str()), "");
        RequestRetain(action);
        RetryDialogHandler(action, atoi(words[1].c_str()), nullptr);
        RequestRelease(action);
        drain();
        return true;
    }
    if (op == "boot" && words.empty()) {
        BrowserProvisioningBoot();
        return true;
    }
    return false;
}

void print_state(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    NavContentSlave s = c->slave;
    NavContextUnlock(ctx);
    if (!(s.contentBits & kContentHasDocument)) {
        printf("no document\n");
        return;
    }
    if (s.contentBits & kContentReaderOpen) {
        WBXMLDoc doc = s.reader;
        if (s.contentBits & kContentNoCard) printf("no card\n");
        else {
            NqMID* id = WBXMLGetAttributeValueMID(&doc, s.currentCard, "id");
            printf("card %s\n", mid_text(id).c_str());
            if (id) NqMidUnref(id);
        }
        if (s.contentBits & kContentFragmentNoCard)
            printf("fragment %s names no card\n", mid_text(word_ptr<NqMID>(s.fragment)).c_str());
        const char* tag = s.timerElement ? WBXMLTagName(&doc, s.timerElement) : nullptr;
        if (s.refreshUrl)
            printf("refresh %s %d\n", mid_text(word_ptr<NqMID>(s.refreshUrl)).c_str(), int(s.timerValue));
        else if (tag && strcmp(tag, "meta") && s.timerValue >= 0)
            printf("timer %d\n", int(s.timerValue));
    }
    NavActivation a;
    if (NavCurrentActivation(ctx, &a) && a.title)
        printf("title %s\n", mid_text(word_ptr<NqMID>(a.title)).c_str());
    int32_t entries = NavContextCount(ctx);
    int32_t n = 0;
    for (int32_t e = 0; e < entries; e++)
        for (int32_t h = 0; h < NavContextActivationCount(ctx, e); h++) {
            NavActivation x;
            if (!NavContextCopyActivation(&x, ctx, e, h)) continue;
            std::string url = mid_text(word_ptr<NqMID>(x.request[0]));
            if (x.dataA) url += "#" + mid_text(word_ptr<NqMID>(x.dataA));
            printf("history %d %s\n", int(n++), url.c_str());
        }
    NqMID* vars = word_ptr<NqMID>(s.currentVarsMID);
    for (const char* v = VarsFirst(vars); v; v = VarsNext(vars, v))
        printf("var %s %s\n", v, VarsValueOf(v));
}

// With --show, the card as card display shows it (a WAX page as its rewrite): the top card
// window of the context.
bool print_window_layout(NqMID* ctx) {
    UIContext* ui = UIGetContext();
    for (int32_t i = ui ? ui->numWindows - 1 : -1; i >= 0; --i) {
        UIWindow* w = &ui->windows[i];
        if (w->type != 1 || word_ptr<NqMID>(w->context) != ctx || !w->deckMID) continue;
        NqMID* deck = word_ptr<NqMID>(w->deckMID);
        const auto* bytes = static_cast<const uint8_t*>(GlueMemLock(deck));
        WBXMLDoc doc;
        bool open = bytes && WmlDocOpen(&doc, bytes, GlueGetMIDSize(deck));
        if (open) {
            WBXMLSetVarList(&doc, word_ptr<NqMID>(w->docVarsMID));
            browse_print_layout(&doc, WBXMLDesc(w->cardWord), 176, gUrl.c_str());
        }
        GlueMemUnlock(deck);
        return open;
    }
    return false;
}

// The current card laid out as the base card window does (browse page's lines).
void print_card_layout(NqMID* ctx) {
    if (gShow && print_window_layout(ctx)) return;
    NavContext* c = NavContextLock(ctx);
    NavContentSlave s = c->slave;
    NavContextUnlock(ctx);
    if (!(s.contentBits & kContentReaderOpen) || (s.contentBits & kContentNoCard)) return;
    WBXMLDoc doc = s.reader;
    browse_print_layout(&doc, s.currentCard, 176, gUrl.c_str());
}

} // namespace

namespace {

BrowseFetchOptions gAppRoad;
std::string gAppError;

// The road and the hooks of the engine's neighbours, once the application's loop runs.
// The --root files of the application's run (its saved pages: DIR/sys's cache and records).
std::string gAppRoot;
bool gAppSaving = false;
std::vector<std::string> gAppSysKept;

bool app_ready() {
    if (!browse_road_start(gAppRoad, &gAppError)) return false;
    // Saved pages are read from, and a save written to, the root's files as without --app.
    if (gAppSaving && !gAppRoot.empty() &&
        !browse_load_folder(gAppRoot + "/sys", "/sys", &gAppSysKept, true))
        fprintf(stderr, "browse: cannot read every file of %s/sys\n", gAppRoot.c_str());
    if (gAppSaving) browse_snapshot_start();
    // The decks and pictures come through this tool's own fetches (the task runner below), the
    // objects' data over the road after the layout that asked for it.
    glue_standin_set_net(browse_objects_net_start, nullptr);
    glue_standin_set_dialog_hook(print_dialog);
    glue_standin_watch_soft_keys();
    browse_phone_start();
    engine_core_standin_set_task_runner(run_task);
    engine_core_standin_set_post_runner(run_post);
    engine_core_standin_set_go_continue(go_on);
    request_later_set_retry(retry_action);
    ShowHostSetImageSource(fetch_shown_picture);
    ShowHostSetSheetSource(fetch_shown_sheet);
    layout_standin_set_base(gUrl.c_str());
    return true;
}

void app_done() {
    if (gAppSaving) {
        browse_snapshot_stop();
        NqDB::CloseIdle(false); // the saved pages' records written out
        if (!gAppRoot.empty() && !browse_save_folder(gAppRoot + "/sys", "/sys", gAppSysKept))
            gAppError = "cannot write the files of " + gAppRoot + "/sys";
    }
    ShowHostSetImageSource(nullptr);
    ShowHostSetSheetSource(nullptr);
    gPictures.clear();
    engine_core_standin_set_task_runner(nullptr);
    engine_core_standin_set_post_runner(nullptr);
    engine_core_standin_set_go_continue(nullptr);
    request_later_set_retry(nullptr);
    glue_standin_set_dialog_hook(nullptr);
    browse_objects_net_stop();
    glue_standin_set_net(nullptr, nullptr);
    browse_phone_stop();
    AuthEntriesClear();
    browse_road_stop();
}

} // namespace

int browse_deck(int argc, char** argv) {
    std::string url, keys, root, appOut;
    bool app = false;
    std::vector<std::string> sets;
    BrowseFetchOptions road;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--keys") && i + 1 < argc) keys = argv[++i];
        else if (!strcmp(argv[i], "--tls-root") && i + 1 < argc) road.roots.push_back(argv[++i]);
        else if (!strcmp(argv[i], "--root") && i + 1 < argc) root = argv[++i];
        else if (!strcmp(argv[i], "--proxy") && i + 1 < argc) road.proxy = argv[++i];
        else if (!strcmp(argv[i], "--set") && i + 1 < argc) sets.push_back(argv[++i]);
        else if (!strcmp(argv[i], "--boxes")) gBoxes = true;
        else if (!strcmp(argv[i], "--show")) gShow = true;
        else if (!strcmp(argv[i], "--engine-road")) gEngineRoad = true;
        else if (!strcmp(argv[i], "--direct-road")) gEngineRoad = false;
        else if (!strcmp(argv[i], "--app")) app = true;
        else if (!strcmp(argv[i], "--out") && i + 1 < argc) appOut = argv[++i];
        else if (!strcmp(argv[i], "--offline"))
            browse_snapshot_set_offline(true);
        else if (url.empty() && argv[i][0] != '-') url = argv[i];
        else {
            fputs(kBrowseDeckUsage, stderr);
            return 2;
        }
    }
    std::vector<std::string> script;
    if (!browse_read_script(keys, &script)) return 2;
    if (url.empty()) {
        fputs(kBrowseDeckUsage, stderr);
        return 2;
    }
    gUrl = url;
    if (app) {
        // The application's own loop runs the engine here; the engine road waits on a loop of
        // its own for each go, so the application's pages come through the tool's fetches.
        gEngineRoad = false;
        gAppRoad = road;
        gAppRoot = root;
        gAppSaving = browse_snapshot_offline() || !url.compare(0, 7, "snap://");
        for (const auto& line : script)
            gAppSaving = gAppSaving || line == "save";
        int rc = browse_deck_app(url, sets, appOut, 3000, app_ready, app_done, script);
        if (!gAppError.empty()) fprintf(stderr, "browse: %s\n", gAppError.c_str());
        return rc;
    }
    NqConfigAdminStart();
    NqImageService_Start(); // pictures of --boxes decode through the image glue
    for (const auto& s : sets) {
        size_t eq = s.find('=');
        if (eq == std::string::npos || !NqConfigSetString(s.substr(0, eq).c_str(), s.substr(eq + 1).c_str())) {
            fprintf(stderr, "browse: cannot set %s\n", s.c_str());
            NqConfigAdminStop();
            return 2;
        }
    }
    std::vector<std::string> kept; // the record files read from the root
    if (!root.empty() && !browse_load_folder(root + "/sys/wappersist", kRecordFolder, &kept, true)) {
        fprintf(stderr, "browse: cannot read the files of %s/sys/wappersist\n", root.c_str());
        NqConfigAdminStop();
        return 2;
    }
    std::string error;
    if (!browse_road_start(road, &error)) {
        fprintf(stderr, "browse: %s\n", error.c_str());
        NqConfigAdminStop();
        return 2;
    }
    // Saved pages live in the cache (/sys/cache) and their records in "NqSSDB": DIR/sys's files.
    bool saving = browse_snapshot_offline() || !url.compare(0, 7, "snap://");
    for (const auto& line : script)
        saving = saving || line == "save";
    std::vector<std::string> sysKept;
    if (saving && !root.empty() && !browse_load_folder(root + "/sys", "/sys", &sysKept, true))
        fprintf(stderr, "browse: cannot read every file of %s/sys\n", root.c_str());
    if (saving) browse_snapshot_start();
    glue_standin_set_dialog_hook(print_dialog);
    glue_standin_watch_soft_keys(); // T softkey lines
    glue_standin_set_net(print_boot, nullptr);
    browse_phone_start();
    engine_core_standin_set_task_runner(run_task);
    engine_core_standin_set_post_runner(run_post);
    engine_core_standin_set_go_continue(go_on);
    request_later_set_retry(retry_action);
    if (gShow) {
        UISetShowListener(&kShowPrinter);
        ShowSetListener(&kSplashPrinter);
    }
    UISetPopupListener(&kPopupPrinter);
    UISetWaitListener(&kWaitPrinter);
    browse_keys_start();
    browse_clock_prepare(script); // before the engine schedules its first timer
    BrowserInit(0, 0, "");
    NavScriptSetHost(&kScriptHost); // scripts the engine runs fetch and ask through the tool
    if (gShow)
        SplashStart(1);
    else
        SplashSkip(); // no screen: the display resumes at once
    drain();
    ShowHostSetImageSource(fetch_shown_picture);
    ShowHostSetSheetSource(fetch_shown_sheet);
    layout_standin_set_base(gUrl.c_str());
    NqMID* ctx = NavContextCurrent();
    load(ctx, url, "");
    // The browser's window comes up over the loaded page, as the application shows it.
    BrowserPostEvent(kEvFocus, 7);
    drain();
    int rc = 0;
    if (gShow) print_soft_keys();
    for (const auto& line : script) {
        if (!run_step(ctx, line)) {
            fprintf(stderr, "browse: bad step: %s\n", line.c_str());
            rc = 2;
            break;
        }
        if (gShow) print_soft_keys();
    }
    if (gShow)
        if (ShowState* shown = ShowGetState()) printf("T security %d\n", shown->security);
    print_state(ctx);
    if (gBoxes) print_card_layout(ctx);
    if (NavScriptRunning()) NavScriptEnd(1);
    NavScriptSetHost(nullptr);
    browse_forms_reset();
    DialogCloseActive();
    BrowserShutdown();
    UISetShowListener(nullptr);
    UISetPopupListener(nullptr);
    UISetWaitListener(nullptr);
    browse_keys_stop();
    ShowSetListener(nullptr);
    ShowHostSetImageSource(nullptr);
    ShowHostSetSheetSource(nullptr);
    gPictures.clear();
    if (saving) browse_snapshot_stop();
    if (saving) NqDB::CloseIdle(false); // the saved pages' records written out
    if (saving && !root.empty() && !browse_save_folder(root + "/sys", "/sys", sysKept)) {
        fprintf(stderr, "browse: cannot write the files of %s/sys\n", root.c_str());
        rc = 2;
    }
    engine_core_standin_set_task_runner(nullptr);
    engine_core_standin_set_post_runner(nullptr);
    engine_core_standin_set_go_continue(nullptr);
    request_later_set_retry(nullptr);
    glue_standin_set_dialog_hook(nullptr);
    glue_standin_set_net(nullptr, nullptr);
    browse_phone_stop();
    AuthEntriesClear();
    browse_road_stop();
    NqConfigAdminStop();
    if (!root.empty()) {
        mkdir((root + "/sys").c_str(), 0777);
        if (!browse_save_folder(root + "/sys/wappersist", kRecordFolder, kept)) {
            fprintf(stderr, "browse: cannot write the files of %s/sys/wappersist\n", root.c_str());
            return 2;
        }
    }
    return rc ? rc : gStatus;
}
