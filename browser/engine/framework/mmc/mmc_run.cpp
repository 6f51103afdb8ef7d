// The management session and its commands (mmc.h).
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser/engine/framework/mmc/mmc.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr uint32_t kIdleDefault = 900; // seconds

struct Session {
    bool open;
    bool written;
    char id[kMmcTextMax];
    uint32_t counter;
    uint32_t idleMs;
    uint32_t deadline;
} g;

const MmcStore* g_store;
MmcClock g_clock;
const MmcHeldCalls* g_held; // the held page request's side, once it ran

uint32_t now_ms() {
    return g_clock ? g_clock() : nq_timeutil_GetMilliseconds();
}

// The configuration store behind the commands.
int32_t config_read(const char* key, char* out, int32_t room) {
    NqMID* v = TVConfigGetValue(key, "");
    if (!v) return kMmcKnownEmpty;
    int32_t n = NqMidGetSize(v);
    const char* p = static_cast<const char*>(NqMidGetPtr(v));
    int32_t k = 0;
    while (k < n && p[k] && k < room - 1) {
        out[k] = p[k];
        k++;
    }
    out[k] = 0;
    NqMidUnref(v);
    return kMmcOk;
}
int32_t config_write(const char* key, const char* value) {
    if (!value) return TVConfigDeleteValue(key, "") == 0 ? kMmcOk : kMmcUnknownError;
    NqMID* v = NqMidFromCString(value, 0);
    if (!v) return kMmcOutOfMem;
    int32_t r = TVConfigSetValue(key, v, "");
    NqMidUnref(v);
    return r == 0 ? kMmcOk : kMmcUnknownError;
}
int32_t config_commit() {
    return TVConfigCommit("browser:", "") == 0 ? kMmcOk : kMmcUnknownError;
}
const MmcStore kConfigStore = {config_read, config_write, config_commit};

const MmcStore* store() {
    return g_store ? g_store : &kConfigStore;
}

// The objects a document reaches: the predefined ones of the management vocabulary, by name
// pattern ('#' one digit). Everything else (the credential store, cookies, the secure layer's
// state, bookmarks) is unknown to it.
const char* const kObjects[] = {
    "phone:proxy.current",
    "phone:prov.network.pin",
    "phone:proxy..#.address..#.wdp",
    "phone:proxy..#.bearer..#.name",
    "phone:proxy..#.bearer..#.ap..#.addrtype",
    "phone:proxy..#.bearer..#.ap..#.address",
    "phone:proxy..#.bearer..#.ap..#.authtype",
    "phone:proxy..#.bearer..#.ap..#.username",
    "phone:proxy..#.bearer..#.ap..#.password",
    "phone:proxy..#.bearer..#.ap..#.script",
    "phone:clickBehavior",
    "phone:pointingDevice",
    "phone:bearer.csd.linger",
    "browser:bearer.sms.wspcl",
    "browser:bearer.list",
    "browser:boot.spl",
    "browser:boot.url",
    "browser:client.id",
    "browser:domain.trusted",
    "browser:display.message",
    "browser:display.confirm",
    "browser:psa.idletime",
    "browser:proxy..#.name",
    "browser:proxy..#.homepage.url",
    "browser:proxy..#.homepage.user-url",
    "browser:proxy..#.homepage.ui",
    "browser:proxy..#.presence.url",
    "browser:proxy..#.presence.filter",
    "browser:bearer.csd.prompt",
};

bool matches(const char* pattern, const char* name) {
    for (; *pattern; pattern++, name++) {
        if (*pattern == '#') {
            if (*name < '0' || *name > '9') return false;
        } else if (*pattern != *name) {
            return false;
        }
    }
    return *name == 0;
}

bool known_object(const char* name) {
    for (const char* p : kObjects)
        if (matches(p, name)) return true;
    return false;
}

// Secrets are written, never read back.
bool write_only(const char* name) {
    size_t n = strlen(name);
    return strcmp(name, "phone:prov.network.pin") == 0 ||
           (n > 9 && strcmp(name + n - 9, ".password") == 0);
}

void open_session() {
    g.open = true;
    g.written = false;
    char text[16] = "";
    uint32_t seconds = kIdleDefault;
    if (store()->read("browser:psa.idletime", text, int32_t(sizeof text)) == kMmcOk && text[0])
        seconds = uint32_t(strtoul(text, nullptr, 10));
    if (!seconds || seconds > kIdleDefault) seconds = kIdleDefault;
    g.idleMs = seconds * 1000;
    g.deadline = now_ms() + g.idleMs;
}

int32_t end_session() {
    int32_t status = kMmcOk;
    if (g.open && g.written) status = store()->commit();
    g.open = false;
    g.written = false;
    g.id[0] = 0;
    if (g_held) g_held->cancel(); // the held page request and a reply in flight go with it
    return status;
}

void touch() {
    if (g.open) g.deadline = now_ms() + g.idleMs;
}

int32_t execute(MmcElement* m) {
    switch (m->command) {
    case kMmcNone:
        return kMmcUnknownMethod;
    case kMmcRead: {
        if (!g.open) open_session();
        if (!known_object(m->object)) return kMmcUnknownObject;
        if (write_only(m->object)) return kMmcWriteOnly;
        // What the read finds alone names its value: a text, or a binary value's content id.
        m->valueref[0] = 0;
        m->valueType[0] = 0;
        m->readLength = 0;
        int32_t r = store()->readElement
                        ? store()->readElement(m)
                        : store()->read(m->object, m->readValue, int32_t(sizeof m->readValue));
        m->readHasValue = r == kMmcOk;
        return r;
    }
    case kMmcWrite: {
        if (!g.open) open_session();
        if (!m->hasValue && m->valueref[0]) {
            // Values fetched by reference come with the request layer's downloads, which are
            // not run here.
            return strstr(m->valueref, "://") || strncmp(m->valueref, "cid:", 4) == 0
                       ? kMmcUnknownError
                       : kMmcInvalidValueRef;
        }
        if (!known_object(m->object)) return kMmcUnknownObject;
        g.written = true;
        if (strcmp(m->object, "browser:psa.idletime") == 0) {
            char* end = nullptr;
            unsigned long v = strtoul(m->value, &end, 10);
            if (!m->hasValue || *end || v == 0 || v > kIdleDefault) return kMmcBadValue;
            int32_t r = store()->write(m->object, m->value);
            if (r == kMmcOk) {
                g.idleMs = uint32_t(v) * 1000;
                g.deadline = now_ms() + g.idleMs;
            }
            return r;
        }
        return store()->write(m->object, m->hasValue ? m->value : nullptr);
    }
    case kMmcCommit:
        if (!g.open) return kMmcNoSession;
        g.written = false;
        return store()->commit();
    case kMmcDisconnect:
        return end_session();
    case kMmcOpen:
        if (g.open || g.id[0]) return kMmcAlreadyOpen;
        open_session();
        snprintf(g.id, sizeof g.id, "%u", unsigned(++g.counter));
        return kMmcOk;
    case kMmcRetry:
        return g_held ? g_held->retry(m->retryHeader, m->retryValue) : kMmcRetryInvalid;
    }
    return kMmcUnknownMethod;
}

bool is_error(int32_t s) {
    return s != kMmcOk && s != kMmcUnknownMethod && s != kMmcKnownEmpty;
}

} // namespace

const char* MmcStatusText(int32_t status) {
    static const char* const kLow[] = {"OutOfMem",    "BadObject",     "UnknownError",
                                       "FileLocked",  "FileOpen",      "CheckFailed",
                                       "InvalidSize", "InvalidOffset", "DeviceBusy"};
    static const char* const kHigh[] = {"InvalidValueRef", "CidMissing",     "DownLoadFailed",
                                        "UnknownObject",   "InvalidContent", "UserDenied",
                                        "BadValue",        "Timeout",        "NewDocArrived",
                                        "DeleteFailed",    "BadData",        "DisplayDisabled",
                                        "WriteOnly",       "NoSession",      "KnownEmpty",
                                        "UnknownMethod",   "ReadOnly",       "AlreadyOpen",
                                        "RetryInvalid",    "InvalidMmcID",   "Abort"};
    if (status == 0) return "ok";
    if (status <= -100 && status >= -108) return kLow[-100 - status];
    if (status <= -150 && status >= -170) return kHigh[-150 - status];
    return "error";
}

void MmcSetStore(const MmcStore* s) {
    g_store = s;
}

void MmcSetClock(MmcClock clock) {
    g_clock = clock;
}

void MmcSetHeldCalls(const MmcHeldCalls* calls) {
    g_held = calls;
}

bool MmcSessionOpen() {
    return g.open || g.id[0];
}

const char* MmcSessionId() {
    return g.id;
}

void MmcReset() {
    memset(&g, 0, sizeof g);
}

int32_t MmcEndSession() {
    return end_session();
}

void MmcAbort() {
    end_session();
    MmcReset();
}

bool MmcPoll() {
    if (!g.open || int32_t(now_ms() - g.deadline) < 0) return false;
    end_session();
    return true;
}

bool MmcRunDocument(MmcDocument* doc, char* reply, int32_t room) {
    if (reply && room > 0) reply[0] = 0;
    MmcPoll();
    int32_t reported = 0;
    if (g.id[0] && doc->mmcId[0] && strcmp(g.id, doc->mmcId) != 0) {
        // Another session's document: its first command answers the mismatch, the rest abort.
        for (int32_t i = 0; i < doc->count; i++) {
            doc->elements[i].status = int16_t(i == 0 ? kMmcInvalidMmcID : kMmcAbort);
            doc->elements[i].report = true;
        }
        reported = doc->count;
    } else {
        if (doc->mmcId[0]) snprintf(g.id, sizeof g.id, "%s", doc->mmcId);
        bool failed = false, aborting = false;
        for (int32_t i = 0; i < doc->count; i++) {
            MmcElement* m = &doc->elements[i];
            if (aborting) {
                m->status = kMmcAbort;
                m->report = true;
                continue;
            }
            m->status = int16_t(execute(m));
            touch();
            bool error = (m->command == kMmcRead || m->command == kMmcWrite) && is_error(m->status);
            if (error) failed = true;
            // Reported: asked for, a read, an error of its own or of an earlier element.
            m->report = m->report || error || failed ||
                        (m->status != kMmcOk && m->status != kMmcUnknownMethod);
            if (m->report && m->status != kMmcOk && m->status != kMmcUnknownMethod &&
                m->status != kMmcKnownEmpty && m->status != kMmcUnknownObject &&
                m->status != kMmcBadObject)
                aborting = true;
        }
        for (int32_t i = 0; i < doc->count; i++)
            reported += doc->elements[i].report;
    }
    if (!doc->statusUri[0] || reported == 0) {
        end_session();
        return false;
    }
    return reply && MmcWriteXmlReply(doc, g.id, reply, room) >= 0;
}

bool MmcRunDocumentNow(MmcDocument* doc) {
    if (!doc) return false;
    MmcPoll();
    if (g.id[0] && doc->mmcId[0] && strcmp(g.id, doc->mmcId) != 0) return false;
    if (doc->mmcId[0]) snprintf(g.id, sizeof g.id, "%s", doc->mmcId);
    bool ok = true;
    for (int32_t i = 0; i < doc->count && ok; i++) {
        MmcElement* m = &doc->elements[i];
        m->status = int16_t(execute(m));
        touch();
        ok = !is_error(m->status);
    }
    end_session();
    return ok;
}
