// The browser's control verbs, the configuration store's reading verb, and the mailbox that
// carries them from another thread onto the suite's event-loop thread. The submitting thread
// touches only the mailbox (under a device lock word) and posts one plain event to the control
// sink; everything else runs in the sink's handler on the loop thread.
#include "browser/engine/glue/tv_control.h"

#include <cstdio>
#include <cstring>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/apps/snapshot/NaSnapshotSnapper.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/engine/browser/events/page_record.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/glue/tv_snapshot.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/toolkit/NqBrowserInvocationService.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

constexpr uint32_t kLine = 256, kAnswer = 1024;
constexpr uint32_t kWords = 8;
constexpr char kHowToStart[] =
    "the browser is not running: start it with the idle screen's left soft key "
    "(./handset key 0xE0C1)";

enum MailState : uint32_t { kIdle, kQueued, kRunning, kAnswered, kAbandoned };

struct Mailbox {
    volatile DevLock lock;
    volatile uint32_t state;
    char line[kLine];
    char answer[kAnswer];
};
Mailbox gMail;
volatile uint32_t gSinkId; // the control sink's id, 0 while there is none

class TVControlSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* event) override;
};
TVControlSink* gSink;

struct MailLock {
    MailLock() { DevLockAcquire(&gMail.lock); }
    ~MailLock() { DevLockRelease(&gMail.lock); }
};

void say(char* answer, uint32_t size, const char* text) {
    snprintf(answer, size, "%s", text);
}

// The text of a handle holding a URL (cut at its NUL or its end).
void mid_text(NqMID* m, char* out, uint32_t size) {
    out[0] = 0;
    int32_t n = m ? NqMidGetSize(m) : 0;
    if (n <= 0) return;
    const char* p = static_cast<const char*>(NqMidLock(m));
    uint32_t i = 0;
    while (int32_t(i) < n && p[i] && i + 1 < size) {
        out[i] = p[i];
        i++;
    }
    out[i] = 0;
    NqMidUnlock(m);
}

bool browser_started() {
    NqTovaroApp* app = TVCurrentBrowserApp();
    return app && app->started();
}

void state(char* answer, uint32_t size) {
    NqTovaroApp* app = TVCurrentBrowserApp();
    if (!app || !app->started()) {
        say(answer, size, "ok started no");
        return;
    }
    const UIMemRecord* m = UIMemGetRecord();
    char url[160];
    mid_text(TVEngineStarted() ? NavContextGetUrl(NavContextCurrent()) : nullptr, url, sizeof url);
    const char* launch = app->launchUrl();
    snprintf(answer, size, "ok started yes steps %u budget %u %u %u %u %d launch %.300s url %s",
             unsigned(app->stepsRun()), unsigned(m->usedBytes), unsigned(m->usedBlocks),
             unsigned(m->budget), unsigned(m->blockLimit), (m->flags & kUIMemLow) ? 1 : 0,
             launch && launch[0] ? launch : "none", url[0] ? url : "none");
}

// The suite's folders ("cat:" for the file finder, the bookmarks, history and saved pages) are
// served by their schemes' services, not fetched by the browser.
bool served_by_scheme(const char* url) {
    static const char* const kSchemes[] = {"cat:", "bookmark:", "history:", "snapshot:"};
    for (const char* s : kSchemes)
        if (!strncmp(url, s, strlen(s))) return true;
    return false;
}

// The same service request another application sends to open a URL (action 1, "NqTovaroUrl");
// the suite's service layer starts the browser application when none runs. A folder URL goes
// to its scheme's service as a request.
void open(const char* url, char* answer, uint32_t size) {
    if (served_by_scheme(url)) {
        auto* request = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
        request->setURL(url);
        if (!NqService::DispatchURL(url, request)) {
            delete request;
            snprintf(answer, size, "error browser: no service serves %s", url);
            return;
        }
        snprintf(answer, size, "ok open %s", url);
        return;
    }
    if (!NqBrowserInvocationService::OpenURL(url, 0, nullptr)) {
        say(answer, size, "error browser: the browser service refused the request");
        return;
    }
    snprintf(answer, size, "ok open %s", url);
}

// The page shown, saved in the cache as a saved page under a new sequence (its document and
// the resources the page record lists).
void save(const char* name, char* answer, uint32_t size) {
    if (!browser_started() || !TVEngineStarted()) {
        snprintf(answer, size, "error browser: %s", kHowToStart);
        return;
    }
    TVSnapshotPage* page = TVSnapshotCapture();
    if (!page) {
        say(answer, size, "error browser: no page is shown");
        return;
    }
    char url[256];
    NqMID* record = page->record();
    mid_text(word_ptr<NqMID>(static_cast<NavPageRecord*>(NqMidLock(record))->url), url, sizeof url);
    NqMidUnlock(record);
    if (!TVSnapshotSavable(page)) {
        snprintf(answer, size,
                 "error browser: the page %s cannot be saved (only http and https pages whose "
                 "document is in the cache)",
                 url);
        page->Release();
        return;
    }
    // A saved page under NAME, its sequence the id of its record, as the saved-pages
    // application's own save makes it.
    uint32_t sequence = 0;
    int32_t error = kOk;
    int32_t status = NaSnapshotSavePage(name, page, &sequence, &error);
    page->Release();
    if (error != kOk) {
        snprintf(answer, size, "error browser: the page cannot be saved as \"%s\" (error %d)", name,
                 int(error));
        return;
    }
    if (status != kSnapStsSaved) {
        snprintf(answer, size, "error browser: the page was not saved (status %d)", int(status));
        return;
    }
    TVPostBrowserMenuStates(); // the menu's Saved Pages
    NqString munged;
    NaSnapshotItem item;
    if (item.load(sequence) == kOk) item.getMungedUrl(&munged);
    snprintf(answer, size, "ok saved %s %u %d %s", name, unsigned(sequence), int(status),
             munged.text());
}

// "config get KEY": the key's type and value as the suite's configuration store answers them, on
// one line: "ok KEY string TEXT" (a newline, a return and a backslash written \n, \r and \\,
// the text cut where the answer is full), "ok KEY int N", "ok KEY data N bytes" (the bytes are
// not shown: secrets such as the network PIN are kept as data), "ok KEY internal" or
// "ok KEY undefined".
// A setting that holds a password, PIN or shared secret (its last name part says so): its text
// never leaves the handset; the answer gives its length only, as for data.
bool names_a_secret(const char* key) {
    const char* last = strrchr(key, '.');
    last = last ? last + 1 : key;
    static const char* const kWords[] = {"pw", "pin", "passw", "secret"};
    for (const char* word : kWords)
        if (strstr(last, word)) return true;
    return false;
}

void config_get(const char* key, char* answer, uint32_t size) {
    int32_t type = NqConfigGetType(key);
    int32_t n = 0, value = 0;
    char* text = nullptr;
    if (type == kNqConfigString && names_a_secret(key) && NqConfigGetStringAlloc(key, &text)) {
        snprintf(answer, size, "ok %s string %u bytes hidden", key, unsigned(strlen(text)));
        NqFree(text);
    } else if (type == kNqConfigString && NqConfigGetStringAlloc(key, &text)) {
        int32_t at = snprintf(answer, size, "ok %s string ", key);
        for (const char* p = text; *p && at >= 0 && uint32_t(at) + 3 < size; p++) {
            char escaped = *p == '\n' ? 'n' : *p == '\r' ? 'r' : *p == '\\' ? '\\' : 0;
            if (escaped) {
                answer[at++] = '\\';
                answer[at++] = escaped;
            } else {
                answer[at++] = *p;
            }
        }
        if (at >= 0 && uint32_t(at) < size) answer[at] = 0;
        NqFree(text);
    } else if (type == kNqConfigInt && NqConfigGetInt(key, &value)) {
        snprintf(answer, size, "ok %s int %d", key, int(value));
    } else if (type == kNqConfigData && NqConfigGetBinaryBuf(key, nullptr, &n)) {
        snprintf(answer, size, "ok %s data %d bytes", key, int(n));
    } else if (type == kNqConfigInternal) {
        snprintf(answer, size, "ok %s internal", key);
    } else {
        snprintf(answer, size, "ok %s undefined", key);
    }
}

bool TVControlSink::HandleEvent(NqEvent* event) {
    if (event->getType() != kCustom_NqEvent) return NqEventSink::HandleEvent(event);
    char line[kLine], answer[kAnswer];
    {
        MailLock lock;
        if (gMail.state != kQueued) return true;
        gMail.state = kRunning;
        memcpy(line, gMail.line, kLine);
    }
    char* words[kWords];
    uint32_t count = 0;
    for (char* p = line; *p && count < kWords;) {
        while (*p == ' ')
            *p++ = 0;
        if (!*p) break;
        words[count++] = p;
        while (*p && *p != ' ')
            p++;
    }
    answer[0] = 0;
    TVControlRun(count, words, answer, kAnswer);
    MailLock lock;
    if (gMail.state == kRunning) {
        memcpy(gMail.answer, answer, kAnswer);
        gMail.state = kAnswered;
    } else {
        gMail.state = kIdle; // abandoned while it ran
    }
    return true;
}

} // namespace

void TVControlRun(uint32_t count, char** words, char* answer, uint32_t size) {
    if (count >= 1 && !strcmp(words[0], "config")) {
        if (count == 3 && !strcmp(words[1], "get")) return config_get(words[2], answer, size);
        return say(answer, size, "error config: get KEY");
    }
    if (count == 3 && !strcmp(words[1], "open")) return open(words[2], answer, size);
    if (count == 2 && !strcmp(words[1], "state")) return state(answer, size);
    if (count == 3 && !strcmp(words[1], "save")) return save(words[2], answer, size);
    say(answer, size, "error browser: open URL | state | save NAME");
}

void TVControlStart() {
    if (gSink) return;
    gMail.state = kIdle;
    gSink = new TVControlSink();
    gSinkId = gSink->getSinkID();
}

void TVControlStop() {
    if (!gSink) return;
    {
        MailLock lock;
        gSinkId = 0;
        gMail.state = kIdle;
    }
    gSink->Release();
    gSink = nullptr;
}

bool TVControlRunning() {
    return gSinkId != 0;
}

TVControlSubmitResult TVControlSubmit(const char* line) {
    uint32_t sink;
    {
        MailLock lock;
        sink = gSinkId;
        if (!sink) return kTVControlNoSuite;
        if (gMail.state != kIdle) return kTVControlBusy;
        uint32_t n = 0;
        while (line[n] && n + 1 < kLine) {
            gMail.line[n] = line[n];
            n++;
        }
        gMail.line[n] = 0;
        gMail.state = kQueued;
    }
    NqEvent::Post(new NqEvent(kCustom_NqEvent, sink));
    return kTVControlQueued;
}

bool TVControlTakeAnswer(char* answer, uint32_t size) {
    MailLock lock;
    if (gMail.state != kAnswered) return false;
    snprintf(answer, size, "%s", gMail.answer);
    gMail.state = kIdle;
    return true;
}

void TVControlAbandon() {
    MailLock lock;
    if (gMail.state == kQueued || gMail.state == kAnswered) gMail.state = kIdle;
    if (gMail.state == kRunning) gMail.state = kAbandoned;
}
