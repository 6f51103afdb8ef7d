// Header lists (see nq_http_request.h): a chain of entries on the device heap, each a name (the
// table's for a known header, a copy otherwise) and a value. Values never hold CR or LF, so a
// list's text form is always one line per header.
#include <cstring>

#include "browser/engine/framework/net/nq_http_request.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

// The headers the layer knows, by id.
const char* const kHeaderNames[] = {"Accept",
                                    "Accept-Language",
                                    "Content-Type",
                                    "User-Agent",
                                    "Cookie",
                                    "Authorization",
                                    "Cache-Control",
                                    "X-Wap-Profile",
                                    "Content-Length",
                                    "Referer",
                                    "Accept-Charset",
                                    "Accept-Encoding",
                                    "Connection",
                                    "Content-Encoding",
                                    "Content-Language",
                                    "Date",
                                    "ETag",
                                    "Expires",
                                    "Host",
                                    "If-Modified-Since",
                                    "Last-Modified",
                                    "Location",
                                    "Pragma",
                                    "Proxy-Authorization",
                                    "Range",
                                    "Server",
                                    "Set-Cookie",
                                    "Transfer-Encoding",
                                    "WWW-Authenticate"};
constexpr int32_t kHeaderCount = int32_t(sizeof kHeaderNames / sizeof kHeaderNames[0]);

int32_t lower(int32_t c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

bool same_name(const char* a, const char* b) {
    while (*a && lower(uint8_t(*a)) == lower(uint8_t(*b))) {
        a++;
        b++;
    }
    return !*a && !*b;
}

char* copy_of(const char* text, size_t n) {
    char* c = static_cast<char*>(DevMalloc(uint32_t(n + 1)));
    if (!c) return nullptr;
    memcpy(c, text, n);
    c[n] = 0;
    return c;
}

bool has_line_break(const char* text) {
    return strpbrk(text, "\r\n") != nullptr;
}

} // namespace

struct MimeHeaderEntry {
    MimeHeaderEntry* next;
    int32_t id;       // -1: a header without one
    const char* name; // the table's, or ownName
    char* ownName;
    char* value;
};

struct MimeHeaderList {
    MimeHeaderEntry* first;
    MimeHeaderEntry* last;
    int32_t refs; // the holders; the last MimeHeaderFree frees the list
};

MimeHeaderList* MimeHeaderListNew() {
    auto* list = static_cast<MimeHeaderList*>(DevMalloc(sizeof(MimeHeaderList)));
    if (list) *list = {nullptr, nullptr, 1};
    return list;
}

int32_t MimeHeaderNameToId(const char* name) {
    for (int32_t i = 0; name && i < kHeaderCount; i++)
        if (same_name(name, kHeaderNames[i])) return i;
    return -1;
}

const char* MimeHeaderIdName(int32_t id) {
    return id >= 0 && id < kHeaderCount ? kHeaderNames[id] : nullptr;
}

namespace {

MimeHeaderEntry* find(const MimeHeaderList* list, const char* name) {
    for (MimeHeaderEntry* e = list->first; e; e = e->next)
        if (same_name(e->name, name)) return e;
    return nullptr;
}

// Joins text to the entry's value with ", ".
bool join(MimeHeaderEntry* e, const char* text) {
    size_t have = strlen(e->value), add = strlen(text);
    char* v = static_cast<char*>(DevMalloc(uint32_t(have + 2 + add + 1)));
    if (!v) return false;
    memcpy(v, e->value, have);
    memcpy(v + have, ", ", 2);
    memcpy(v + have + 2, text, add + 1);
    DevFree(e->value);
    e->value = v;
    return true;
}

bool add(MimeHeaderList* list, int32_t id, const char* name, const char* text) {
    if (has_line_break(text)) return false;
    if (MimeHeaderEntry* e = find(list, name)) return join(e, text);
    auto* e = static_cast<MimeHeaderEntry*>(DevMalloc(sizeof(MimeHeaderEntry)));
    if (!e) return false;
    *e = {nullptr, id, nullptr, nullptr, copy_of(text, strlen(text))};
    if (id < 0) e->ownName = copy_of(name, strlen(name));
    e->name = id >= 0 ? kHeaderNames[id] : e->ownName;
    if (!e->value || !e->name) {
        DevFree(e->ownName);
        DevFree(e->value);
        DevFree(e);
        return false;
    }
    if (list->last)
        list->last->next = e;
    else
        list->first = e;
    list->last = e;
    return true;
}

} // namespace

bool MimeHeaderSetString(MimeHeaderList* list, int32_t id, const char* text) {
    if (!list || id < 0 || id >= kHeaderCount || !text) return false;
    return add(list, id, kHeaderNames[id], text);
}

bool MimeHeaderAdd(MimeHeaderList* list, const char* name, const char* text) {
    if (!list || !name || !*name || !text || has_line_break(name) || strchr(name, ':'))
        return false;
    int32_t id = MimeHeaderNameToId(name);
    return add(list, id, id >= 0 ? kHeaderNames[id] : name, text);
}

const char* MimeHeaderGetString(const MimeHeaderList* list, int32_t id) {
    const char* name = MimeHeaderIdName(id);
    if (!list || !name) return nullptr;
    MimeHeaderEntry* e = find(list, name);
    return e ? e->value : nullptr;
}

const char* MimeHeaderGetByName(const MimeHeaderList* list, const char* name) {
    if (!list || !name) return nullptr;
    MimeHeaderEntry* e = find(list, name);
    return e ? e->value : nullptr;
}

void MimeHeaderRemove(MimeHeaderList* list, int32_t id) {
    const char* name = MimeHeaderIdName(id);
    if (!list || !name) return;
    MimeHeaderEntry* before = nullptr;
    for (MimeHeaderEntry* e = list->first; e; before = e, e = e->next) {
        if (!same_name(e->name, name)) continue;
        (before ? before->next : list->first) = e->next;
        if (list->last == e) list->last = before;
        DevFree(e->ownName);
        DevFree(e->value);
        DevFree(e);
        return;
    }
}

int32_t MimeHeaderListText(const MimeHeaderList* list, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return -1;
    buffer[0] = 0;
    size_t at = 0;
    for (MimeHeaderEntry* e = list ? list->first : nullptr; e; e = e->next) {
        size_t name = strlen(e->name), value = strlen(e->value);
        size_t n = name + 2 + value + 2;
        if (at + n + 1 > size_t(size)) {
            buffer[0] = 0;
            return -1;
        }
        memcpy(buffer + at, e->name, name);
        memcpy(buffer + at + name, ": ", 2);
        memcpy(buffer + at + name + 2, e->value, value);
        memcpy(buffer + at + name + 2 + value, "\r\n", 3);
        at += n;
    }
    return int32_t(at);
}

void MimeHeaderAddRef(MimeHeaderList* list) {
    if (list) __atomic_add_fetch(&list->refs, 1, __ATOMIC_RELAXED);
}

int32_t MimeHeaderRefs(const MimeHeaderList* list) {
    return list ? __atomic_load_n(&list->refs, __ATOMIC_RELAXED) : 0;
}

void MimeHeaderFree(MimeHeaderList* list) {
    if (!list || __atomic_sub_fetch(&list->refs, 1, __ATOMIC_ACQ_REL) > 0) return;
    for (MimeHeaderEntry* e = list->first; e;) {
        MimeHeaderEntry* next = e->next;
        DevFree(e->ownName);
        DevFree(e->value);
        DevFree(e);
        e = next;
    }
    DevFree(list);
}
