// Header lists of the suite's HTTP requests (see nq_http_request.h), on the engine's header
// numbering (mime_headers.h): a chain of entries on the device heap, each a name (the table's for
// a known header, a copy otherwise) and a value. Values never hold CR or LF, so a
// list's text form is always one line per header.
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_http_request.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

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

struct HttpHeaderEntry {
    HttpHeaderEntry* next;
    int32_t id;       // 0: a header without one
    const char* name; // the table's, or ownName
    char* ownName;
    char* value;
};

struct MimeHeaderList {
    HttpHeaderEntry* first;
    HttpHeaderEntry* last;
    int32_t refs; // the holders; the last MimeHeaderFree frees the list
};

MimeHeaderList* MimeHeaderListNew() {
    auto* list = static_cast<MimeHeaderList*>(DevMalloc(sizeof(MimeHeaderList)));
    if (list) *list = {nullptr, nullptr, 1};
    return list;
}

const char* MimeHeaderIdName(int32_t id) {
    // The named headers of the engine's numbering; its parameter ids are not headers here.
    return id >= 1 && id <= kHeaderRaw - 1 && *MimeHeaderIdToName(id) ? MimeHeaderIdToName(id)
                                                                         : nullptr;
}

namespace {

HttpHeaderEntry* find(const MimeHeaderList* list, const char* name) {
    for (HttpHeaderEntry* e = list->first; e; e = e->next)
        if (same_name(e->name, name)) return e;
    return nullptr;
}

// Joins text to the entry's value with ", ".
bool join(HttpHeaderEntry* e, const char* text) {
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
    if (HttpHeaderEntry* e = find(list, name)) return join(e, text);
    auto* e = static_cast<HttpHeaderEntry*>(DevMalloc(sizeof(HttpHeaderEntry)));
    if (!e) return false;
    *e = {nullptr, id, nullptr, nullptr, copy_of(text, strlen(text))};
    if (!id) e->ownName = copy_of(name, strlen(name));
    e->name = id ? MimeHeaderIdName(id) : e->ownName;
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
    const char* name = MimeHeaderIdName(id);
    if (!list || !name || !text) return false;
    return add(list, id, name, text);
}

bool MimeHeaderAdd(MimeHeaderList* list, const char* name, const char* text) {
    if (!list || !name || !*name || !text || has_line_break(name) || strchr(name, ':'))
        return false;
    int32_t id = MimeHeaderIdName(MimeHeaderNameToId(name)) ? MimeHeaderNameToId(name) : 0;
    return add(list, id, id ? MimeHeaderIdName(id) : name, text);
}

const char* MimeHeaderGetString(const MimeHeaderList* list, int32_t id) {
    const char* name = MimeHeaderIdName(id);
    if (!list || !name) return nullptr;
    HttpHeaderEntry* e = find(list, name);
    return e ? e->value : nullptr;
}

const char* MimeHeaderGetByName(const MimeHeaderList* list, const char* name) {
    if (!list || !name) return nullptr;
    HttpHeaderEntry* e = find(list, name);
    return e ? e->value : nullptr;
}

void MimeHeaderRemove(MimeHeaderList* list, int32_t id) {
    const char* name = MimeHeaderIdName(id);
    if (!list || !name) return;
    HttpHeaderEntry* before = nullptr;
    for (HttpHeaderEntry* e = list->first; e; before = e, e = e->next) {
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
    for (HttpHeaderEntry* e = list ? list->first : nullptr; e; e = e->next) {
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
    for (HttpHeaderEntry* e = list->first; e;) {
        HttpHeaderEntry* next = e->next;
        DevFree(e->ownName);
        DevFree(e->value);
        DevFree(e);
        e = next;
    }
    DevFree(list);
}
