// The credential store in the configuration store: entries under "auth:entry..N", the switch
// "auth:enabled", the mark of the entry written last, storing with replacement of the oldest,
// and the look-up of a server's or a proxy's credentials.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/request/auth_store.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"

namespace {

constexpr char kEnabled[] = "auth:enabled";
constexpr char kEntries[] = "auth:entry";
constexpr char kLast[] = "auth:entry.lastentry";
constexpr int32_t kKeyRoom = 64;
// Indices beyond this are not ours (a store edited by hand): they are neither read nor used.
constexpr int32_t kIndexLimit = 64;

uint32_t (*gClock)();

uint32_t now() {
    return gClock ? gClock() : uint32_t(nq_timeutil_GetTimeOfDay());
}

void entry_key(char* out, int32_t index, const char* leaf) {
    snprintf(out, kKeyRoom, "auth:entry..%d%s%s", int(index), leaf ? "." : "", leaf ? leaf : "");
}

// The string value of an entry's leaf as a heap text (NqFree), null when missing.
char* entry_text(int32_t index, const char* leaf) {
    char key[kKeyRoom];
    entry_key(key, index, leaf);
    char* value = nullptr;
    if (NqConfigGetType(key) != kNqConfigString || !NqConfigGetStringAlloc(key, &value)) return nullptr;
    return value;
}

void set_or_delete(int32_t index, const char* leaf, const char* value) {
    char key[kKeyRoom];
    entry_key(key, index, leaf);
    if (value) NqConfigSetString(key, value);
    else NqConfigDelete(key);
}

// The indices of the stored entries ("..N" children of "auth:entry"), ascending: their number.
int32_t entry_indices(int32_t* out, int32_t room) {
    bool present[kIndexLimit] = {};
    NqConfigCursor* cur = NqConfigOpenCursor(kEntries);
    if (!cur) return 0;
    char child[kKeyRoom];
    while (NqConfigCursorNext(cur, child, sizeof child) > 0) {
        if (strncmp(child, "..", 2) != 0 || !child[2]) continue;
        char* end = nullptr;
        long n = strtol(child + 2, &end, 10);
        if (*end || n < 0 || n >= kIndexLimit) continue;
        present[n] = true;
    }
    NqConfigCloseCursor(cur);
    int32_t count = 0;
    for (int32_t i = 0; i < kIndexLimit && count < room; i++)
        if (present[i]) out[count++] = i;
    return count;
}

void write_timestamp(int32_t index) {
    char stamp[16];
    snprintf(stamp, sizeof stamp, "%u", unsigned(now()));
    set_or_delete(index, "timestamp", stamp);
}

bool same_letter_kind(char a, char b) {
    return ((a ^ b) & 3) == 0;
}

// A URI of a Digest entry's path list covers the request: the URI's network location (the
// entry's when it has none) equals netloc ignoring case, and the path begins with its path.
bool uri_covers(const char* uri, int32_t length, const char* entryNetloc, const char* netloc,
                const char* path) {
    const char* host = entryNetloc;
    int32_t hostLength = int32_t(strlen(entryNetloc));
    const char* uriPath = uri;
    int32_t pathLength = length;
    const char* scheme = nullptr;
    for (int32_t i = 0; i + 2 < length; i++)
        if (uri[i] == ':' && uri[i + 1] == '/' && uri[i + 2] == '/') {
            scheme = uri + i + 3;
            break;
        }
    if (scheme) {
        const char* end = uri + length;
        const char* slash = scheme;
        while (slash < end && *slash != '/') slash++;
        host = scheme;
        hostLength = int32_t(slash - scheme);
        uriPath = slash;
        pathLength = int32_t(end - slash);
    }
    if (int32_t(strlen(netloc)) != hostLength || strncasecmp(host, netloc, size_t(hostLength)) != 0)
        return false;
    if (pathLength == 0) return true;
    const char* p = path && *path ? path : "/";
    return int32_t(strlen(p)) >= pathLength && strncasecmp(p, uriPath, size_t(pathLength)) == 0;
}

bool path_list_covers(const char* list, const char* entryNetloc, const char* netloc,
                      const char* path) {
    const char* p = list;
    while (*p) {
        while (*p == ' ') p++;
        const char* start = p;
        while (*p && *p != ' ') p++;
        if (p > start && uri_covers(start, int32_t(p - start), entryNetloc, netloc, path)) return true;
    }
    return false;
}

bool entry_answers(int32_t index, const char* netloc, const char* path, char letter,
                   const char* realm) {
    char* descriptor = entry_text(index, "descriptor");
    char* entryNetloc = entry_text(index, "netloc");
    char* entryRealm = entry_text(index, "realm");
    bool answers = false;
    if (descriptor && entryNetloc && entryRealm && (descriptor[0] | 0x20) == (letter | 0x20)) {
        char up = char(letter & ~0x20);
        if (up == 'B' || up == 'C') {
            answers = !strcmp(entryNetloc, netloc) && !strcmp(entryRealm, realm);
        } else if (up == 'D' || up == 'E') {
            char* list = entry_text(index, "path");
            if (list) answers = !strcasecmp(entryRealm, realm) &&
                                path_list_covers(list, entryNetloc, netloc, path);
            else answers = !strcasecmp(entryNetloc, netloc) && !strcasecmp(entryRealm, realm);
            NqFree(list);
        }
    }
    NqFree(descriptor);
    NqFree(entryNetloc);
    NqFree(entryRealm);
    return answers;
}

} // namespace

void AuthSetClock(uint32_t (*clock)()) {
    gClock = clock;
}

bool AuthIsEnabled() {
    char value[4];
    int32_t length = sizeof value;
    if (NqConfigGetType(kEnabled) != kNqConfigString) return true;
    if (!NqConfigGetStringBuf(kEnabled, value, &length) || length > int32_t(sizeof value)) return true;
    return strcmp(value, "0") != 0;
}

void AuthSetEnabled(bool on) {
    if (on == AuthIsEnabled()) return;
    if (!on) AuthEntriesDeleteAll();
    NqConfigSetString(kEnabled, on ? "1" : "0");
}

void AuthStoreInit() {
    if (NqConfigGetType(kEnabled) == kNqConfigUndefined) NqConfigSetString(kEnabled, "1");
    NqConfigDelete(kLast);
}

int32_t AuthEntryCount() {
    int32_t indices[kIndexLimit];
    return entry_indices(indices, kIndexLimit);
}

uint32_t AuthEntryTimestamp(int32_t index) {
    char* stamp = entry_text(index, "timestamp");
    uint32_t value = stamp ? uint32_t(strtoul(stamp, nullptr, 10)) : 0;
    NqFree(stamp);
    return value;
}

void AuthEntryWrite(int32_t index, const char* netloc, const char* path, const char* realm,
                    const char* user, const char* password, const char* descriptor) {
    if (index < 0 || index >= kIndexLimit) return;
    NqConfigBeginBatch();
    set_or_delete(index, "netloc", netloc);
    set_or_delete(index, "path", path);
    set_or_delete(index, "realm", realm);
    set_or_delete(index, "username", user);
    char* protectedForm = password ? AuthProtect(password) : nullptr;
    // Without a key the password is not kept at all rather than kept in the clear.
    set_or_delete(index, "password", protectedForm);
    NqFree(protectedForm);
    set_or_delete(index, "descriptor", descriptor);
    write_timestamp(index);
    NqConfigSetInt(kLast, index);
    NqConfigEndBatch();
}

void AuthEntryDelete(int32_t index) {
    char key[kKeyRoom];
    entry_key(key, index, nullptr);
    NqConfigDelete(key);
}

void AuthEntriesDeleteAll() {
    int32_t indices[kIndexLimit];
    int32_t n = entry_indices(indices, kIndexLimit);
    for (int32_t i = 0; i < n; i++) AuthEntryDelete(indices[i]);
}

void AuthClearLastMark() {
    NqConfigDelete(kLast);
}

void AuthForgetLast() {
    int32_t index = -1;
    if (NqConfigGetType(kLast) == kNqConfigInt && NqConfigGetInt(kLast, &index) && index >= 0)
        AuthEntryDelete(index);
    NqConfigDelete(kLast);
}

void AuthEntryStore(const char* netloc, const char* path, const char* realm, const char* user,
                    const char* password, const char* descriptor) {
    if (!netloc || !realm || !descriptor || !descriptor[0]) return;
    int32_t indices[kIndexLimit];
    int32_t n = entry_indices(indices, kIndexLimit);
    int32_t live = 0, oldest = -1;
    uint32_t oldestStamp = 0;
    bool used[kIndexLimit] = {};
    for (int32_t i = 0; i < n; i++) {
        int32_t at = indices[i];
        used[at] = true;
        char* d = entry_text(at, "descriptor");
        char* l = entry_text(at, "netloc");
        char* r = entry_text(at, "realm");
        bool whole = d && l && r;
        bool same = whole && !strcmp(l, netloc) && !strcmp(r, realm) &&
                    same_letter_kind(d[0], descriptor[0]);
        NqFree(d);
        NqFree(l);
        NqFree(r);
        if (same) {
            AuthEntryWrite(at, netloc, path, realm, user, password, descriptor);
            return;
        }
        if (!whole) continue;
        live++;
        uint32_t stamp = AuthEntryTimestamp(at);
        if (oldest < 0 || stamp < oldestStamp) {
            oldest = at;
            oldestStamp = stamp;
        }
    }
    int32_t index = -1;
    if (live >= kAuthEntriesMax) {
        index = oldest;
        AuthEntryDelete(index); // no leaf of the replaced entry stays behind
    } else {
        // The first free index: a deleted entry's place is taken again, never a kept entry's.
        for (int32_t i = 0; i < kIndexLimit && index < 0; i++)
            if (!used[i]) index = i;
        if (index < 0) return;
    }
    AuthEntryWrite(index, netloc, path, realm, user, password, descriptor);
}

int32_t AuthLookup(const char* netloc, const char* path, char letter, const char* realm,
                   NqMID** user, NqMID** password) {
    if (user) *user = nullptr;
    if (password) *password = nullptr;
    if (!netloc || !realm || !AuthIsEnabled()) return 0;
    int32_t indices[kIndexLimit];
    int32_t n = entry_indices(indices, kIndexLimit);
    for (int32_t i = 0; i < n; i++) {
        int32_t at = indices[i];
        if (!entry_answers(at, netloc, path, letter, realm)) continue;
        write_timestamp(at);
        char* name = entry_text(at, "username");
        char* stored = entry_text(at, "password");
        char* plain = stored ? AuthReveal(stored) : nullptr;
        if (user) *user = NqMidFromCString(name ? name : "", 0);
        if (password) *password = NqMidFromCString(plain ? plain : "", 0);
        if (plain) {
            memset(plain, 0, strlen(plain));
            NqFree(plain);
        }
        NqFree(stored);
        NqFree(name);
        return 1;
    }
    return 0;
}
