// Pushed service messages as suite alerts of the type "BROWSER" (see tv_glue.h).
#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

const char kType[] = "BROWSER";
const char kSource[] = "tovaro";
constexpr uint8_t kPresentation = 9; // a notification from the network
constexpr uint8_t kCachePriorityKept = 242;

enum : int32_t {
    kTextLabel = 1019,
    kTextView = 1020,
    kTextDelete = 1021,
    kTextLater = 1022,
    kTextTitle = 1023,
    kTextList = 1024,
    kTextListResponse = 1025,
};

bool empty(const char* s) {
    return !s || !*s;
}

// The key of a message: its id, a NUL, its created date, a NUL.
struct Key {
    char bytes[kNqAlertMaxKey];
    int32_t length;
};

bool make_key(const char* id, const char* created, Key* key) {
    int32_t a = int32_t(nq_strlen(id ? id : ""));
    int32_t b = int32_t(nq_strlen(created ? created : ""));
    if (a + b + 2 > kNqAlertMaxKey) return false;
    nq_memcpy(key->bytes, id ? id : "", size_t(a));
    key->bytes[a] = 0;
    nq_memcpy(key->bytes + a + 1, created ? created : "", size_t(b));
    key->bytes[a + b + 1] = 0;
    key->length = a + b + 2;
    return true;
}

// What the alerts of one id hold: a survey that matches nothing, and the match of one of its
// alerts with an earlier created date (or any alert of the id, for a delete).
struct IdSurvey {
    const char* id;
    const char* created; // the message's; null: any alert of the id
    bool any;            // an alert of the id exists
    bool dated;          // one of them holds a created date
    bool notOlder;       // one of them holds the message's date or a later one
};

// The created text of a key of the id (null when the key is of another id).
const char* created_of(const void* key, int32_t length, const char* id) {
    const auto* k = static_cast<const char*>(key);
    int32_t n = int32_t(nq_strlen(id));
    if (length < n + 1 || nq_memcmp(k, id, size_t(n)) || k[n] != 0) return nullptr;
    // The date runs to the next NUL or the key's end; keys are made with a NUL at the end.
    return length > n + 1 && k[length - 1] == 0 ? k + n + 1 : "";
}

bool survey(const void* key, int32_t length, void* context) {
    auto* s = static_cast<IdSurvey*>(context);
    const char* c = created_of(key, length, s->id);
    if (!c) return false;
    s->any = true;
    if (*c) {
        s->dated = true;
        if (s->created && nq_strcmp(s->created, c) <= 0) s->notOlder = true;
    }
    return false;
}

bool older_or_any(const void* key, int32_t length, void* context) {
    auto* s = static_cast<IdSurvey*>(context);
    const char* c = created_of(key, length, s->id);
    if (!c) return false;
    return !s->created || (*c && nq_strcmp(c, s->created) < 0);
}

// Removes the alerts of the id that the match takes (bounded: each round removes one).
int32_t remove_matching(IdSurvey* s) {
    int32_t removed = 0;
    uint32_t alert = 0;
    for (int32_t round = 0; round < 4096 && NqAlertFindByKey(kType, kSource, older_or_any, s, &alert);
         round++) {
        if (!NqAlertRemove(alert)) break;
        removed++;
    }
    return removed;
}

int32_t priority_of(char action) {
    switch (action) {
    case 'H':
    case 'h':
        return kNqAlertPriorityHigh;
    case 'M':
    case 'm':
        return kNqAlertPriorityMedium;
    default: // 'L', 'N' and every other character: an alert must have a priority
        return kNqAlertPriorityLow;
    }
}

// "PREFIX" + URL in a heap block (null when it cannot be had).
char* joined(const char* prefix, const char* url) {
    int32_t a = int32_t(nq_strlen(prefix)), b = int32_t(nq_strlen(url ? url : ""));
    auto* s = static_cast<char*>(NqMallocEx(a + b + 1, 3));
    if (!s) return nullptr;
    nq_memcpy(s, prefix, size_t(a));
    nq_memcpy(s + a, url ? url : "", size_t(b));
    s[a + b] = 0;
    return s;
}

void free_text(char* s) {
    if (s) NqFree(s);
}

} // namespace

bool TVParseAlertDate(const char* text, nq_tm* out) {
    NQ_ASSERT_MSG(text, "expiresMID");
    if (!text || !out) return false;
    int64_t v[6] = {0, 1, 1, 0, 0, 0};
    int32_t count = 0;
    const char* p = text;
    while (*p && *p != 'Z') {
        if (*p < '0' || *p > '9') {
            p++;
            continue;
        }
        if (count == 6) return false; // a seventh number
        int64_t n = 0;
        while (*p >= '0' && *p <= '9') {
            if (n < 100000) n = n * 10 + (*p - '0');
            p++;
        }
        v[count++] = n;
    }
    if (count == 0) return false;
    if (v[0] < 1900 || v[0] > 1900 + 32767 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 ||
        v[3] > 23 || v[4] > 59 || v[5] > 61)
        return false;
    nq_tm tm{};
    tm.tm_year = int16_t(v[0] - 1900);
    tm.tm_mon = int8_t(v[1] - 1);
    tm.tm_mday = int8_t(v[2]);
    tm.tm_hour = int8_t(v[3]);
    tm.tm_min = int8_t(v[4]);
    tm.tm_sec = int8_t(v[5]);
    *out = tm;
    return true;
}

int32_t TVAlertPushMessage(char action, const char* text, const char* url, const char* id,
                           const char* created, const char* expires) {
    if (action == 'X') {
        if (empty(id)) return -1;
        IdSurvey all = {id, nullptr, false, false, false};
        return remove_matching(&all) ? 0 : -1;
    }
    if (!empty(id)) {
        IdSurvey s = {id, empty(created) ? nullptr : created, false, false, false};
        NqAlertFindByKey(kType, kSource, survey, &s, nullptr);
        if (s.any && empty(created)) return -1;
        // Every alert of the id that holds a date is of an older message or the message is
        // dropped; undated ones stay beside the new one.
        if (s.notOlder) return -1;
        if (s.dated) remove_matching(&s);
    }
    if (empty(text)) return -1;
    Key key;
    if (!make_key(id, created, &key)) return -1;
    NqAlertImpl* a = NqAlertCreate(TVGetResource(kTextTitle), text, kType, priority_of(action),
                                   kSource);
    if (!a) return -1;
    NqAlertSetKey(a, key.bytes, key.length);
    NqAlertSetPresentation(a, kPresentation);
    if (!empty(url)) NqAlertAddResponse(a, TVGetResource(kTextView), 1, true, url);
    NqAlertAddResponse(a, TVGetResource(kTextDelete), 3, false, "");
    NqAlertAddResponse(a, TVGetResource(kTextLater), 4, false, "");
    nq_tm when;
    if (!empty(expires) && TVParseAlertDate(expires, &when)) NqAlertSetExpiry(a, &when);
    NqAlertSetSummary(a, TVGetResource(kTextLabel));
    uint32_t posted = NqAlertPost(a);
    NqAlertRelease(a);
    return posted ? 0 : -1;
}

int32_t TVAlertServiceLoad(char action, const char* url, const char* text) {
    if (empty(url) || empty(text)) return -1;
    SetCachePriority(url, kCachePriorityKept);
    int32_t priority = action == 'h' ? kNqAlertPriorityHigh : kNqAlertPriorityLow;
    NqAlertImpl* a = NqAlertCreate(TVGetResource(kTextTitle), text, kType, priority, kSource);
    if (!a) return -1;
    char* view = joined("internal:serviceload", url);
    char* drop = joined("SLDelete:", url);
    bool ok = view && drop;
    if (ok) {
        NqAlertAddResponse(a, TVGetResource(kTextView), 1, true, view);
        NqAlertAddResponse(a, TVGetResource(kTextDelete), 3, false, drop);
        NqAlertAddResponse(a, TVGetResource(kTextLater), 4, false, "");
        NqAlertSetSummary(a, TVGetResource(kTextLabel));
        NqAlertSetPresentation(a, kPresentation);
        ok = NqAlertPost(a) != 0;
    }
    free_text(view);
    free_text(drop);
    NqAlertRelease(a);
    return ok ? 0 : -1;
}

void TVServiceLoadDelete(const char* url) {
    if (!empty(url)) SetCachePriority(url, kCachePriorityKept);
}

int32_t TVAlertRegisterType() {
    NqAlertImpl* a = NqAlertCreate(TVGetResource(kTextTitle), TVGetResource(kTextList), kType,
                                   kNqAlertPriorityLow, kSource);
    if (!a) return -1;
    NqAlertSetPresentation(a, kPresentation);
    NqAlertAddResponse(a, TVGetResource(kTextListResponse), 1, true, "app:alertapp");
    NqAlertAddResponse(a, TVGetResource(kTextDelete), 3, false, "");
    NqAlertAddResponse(a, TVGetResource(kTextLater), 4, false, "");
    NqAlertSetCombo(a, true);
    uint32_t posted = NqAlertPostCombo(a);
    NqAlertRelease(a);
    return posted ? 0 : -1;
}
