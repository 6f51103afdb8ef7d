// The header list: entries added, joined, found, removed, merged, copied and walked.
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/mime/mime_header_block.h"
#include "browser/engine/framework/mime/mime_header_names.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

MimeHeaderBlock* lock(NqMID* list) {
    return static_cast<MimeHeaderBlock*>(NqMidLock(list));
}

uint32_t text_size(NqMID* value) {
    return uint32_t(NqMidGetSize(value));
}

uint32_t value_length(NqMID* value) {
    int32_t n = NqMidGetSize(value);
    if (n <= 0) return 0;
    const char* p = static_cast<const char*>(NqMidLock(value));
    const char* nul = p ? static_cast<const char*>(memchr(p, 0, size_t(n))) : nullptr;
    uint32_t len = nul ? uint32_t(nul - p) : uint32_t(n);
    NqMidUnlock(value);
    return len;
}

bool valid_id(int32_t id) {
    NQ_ASSERT(id >= 0 && id <= kHeader_cdparam_end);
    return id > 0 && id <= kHeader_cdparam_end && id != 112;
}

// A line break that does not fold (CR LF or LF followed by a blank or a tab) could start a
// header of its own in the text form.
bool breaks_lines(NqMID* value) {
    int32_t n = NqMidGetSize(value);
    const char* p = n > 0 ? static_cast<const char*>(NqMidLock(value)) : nullptr;
    bool bad = false;
    for (int32_t i = 0; p && i < n && p[i] && !bad; i++) {
        if (p[i] == '\r') bad = !(i + 1 < n && p[i + 1] == '\n');
        if (p[i] == '\n') bad = !(i + 1 < n && (p[i + 1] == ' ' || p[i + 1] == '\t'));
    }
    if (p) NqMidUnlock(value);
    return bad;
}

char* next_param(char** cursor) {
    return MimeNextParamToken(cursor);
}

// Content-Type or Content-Disposition: the first token is the header's own entry, the known
// parameters (ids first + 1 to end - 1) entries of their own.
void split(NqMID* list, int32_t id, NqMID* value, int32_t first, int32_t end) {
    char* copy = NqMidDupCString(value, 4);
    NqMidUnref(value);
    if (!copy) return;
    char* cursor = copy;
    char* token = next_param(&cursor);
    MimeHeaderAppend(list, id, NqMidFromCString(token ? token : "", 4));
    while (char* name = next_param(&cursor)) {
        int32_t match = 0;
        for (int32_t p = first + 1; p < end && !match; p++) {
            size_t n = kMimeHeaderNameLengths[p];
            if (n && !strncasecmp(name, kMimeHeaderNames[p], n) && !name[n]) match = p;
        }
        char* v = next_param(&cursor);
        if (match && v) MimeHeaderAppend(list, match, NqMidFromCString(v, 4));
    }
    NqFree(copy);
}

} // namespace

int32_t MimeHeaderFind(const MimeHeaderBlock* b, int32_t id) {
    for (uint32_t i = 0; b && i < b->count; i++)
        if (int32_t(b->entries[i].id) == id) return int32_t(i);
    return -1;
}

void MimeHeaderAppend(NqMID* list, int32_t id, NqMID* value) {
    uint32_t count = lock(list)->count;
    NqMidUnlock(list);
    NqMidResize(list, MimeHeaderBlockSize(count + 2));
    MimeHeaderBlock* b = lock(list);
    uint32_t length = text_size(value) + kMimeHeaderNameLengths[id] + 3;
    if (MimeHeaderIsParam(id)) length += MimeParamQuoting(value);
    b->entries[count] = {uint32_t(id), length, ptr_word(value)};
    b->count = count + 1;
    b->bytesize += length;
    NqMidUnlock(list);
}

NqMID* MimeHeaderNew() {
    NqMID* list = NqMidNew(MimeHeaderBlockSize(1));
    memset(lock(list), 0, size_t(MimeHeaderBlockSize(1)));
    NqMidUnlock(list);
    return list;
}

void MimeHeaderAddRef(NqMID* list) {
    if (list) NqMidRef(list);
}

void MimeHeaderFree(NqMID* list) {
    if (!list) return;
    if (NqMidGetRefs(list) == 1) {
        MimeHeaderBlock* b = lock(list);
        for (uint32_t i = 0; i < b->count; i++)
            NqMidUnref(MimeHeaderValue(b->entries[i]));
        b->count = 0;
        NqMidUnlock(list);
    }
    NqMidUnref(list);
}

NqMID* MimeHeaderGet(NqMID* list, int32_t id) {
    if (!list) return nullptr;
    MimeHeaderBlock* b = lock(list);
    int32_t i = MimeHeaderFind(b, id);
    NqMID* v = i >= 0 ? MimeHeaderValue(b->entries[i]) : nullptr;
    NqMidUnlock(list);
    if (v) NqMidRef(v);
    return v;
}

bool MimeHeaderSetP(NqMID* list, int32_t id) {
    if (!list) return false;
    int32_t i = MimeHeaderFind(lock(list), id);
    NqMidUnlock(list);
    return i >= 0;
}

bool MimeHeaderSet(NqMID* list, int32_t id, NqMID* value) {
    NQ_ASSERT(list != nullptr);
    if (!list || !value || !valid_id(id) || (id != kHeaderRaw && breaks_lines(value))) {
        NqMidUnref(value);
        return false;
    }
    MimeHeaderBlock* b = lock(list);
    int32_t i = MimeHeaderFind(b, id);
    NqMID* old = i >= 0 ? MimeHeaderValue(b->entries[i]) : nullptr;
    NqMidUnlock(list);
    if (id == kHeaderContentType || id == kHeaderContentDisposition) {
        if (old) {
            NqMidUnref(value); // the first one wins
            return false;
        }
        if (id == kHeaderContentType)
            split(list, id, value, kHeader_ctparam, kHeader_ctparam_end);
        else
            split(list, id, value, kHeader_cdparam, kHeader_cdparam_end);
        return true;
    }
    if (!old) {
        MimeHeaderAppend(list, id, value);
        return true;
    }
    // Joined: ", " (CR LF between raw lines) and the new value. An empty element of a list adds
    // nothing: joined, its separator would end the value in a blank that a reading drops.
    uint32_t have = value_length(old), add = value_length(value);
    if (add == 0 && id != kHeaderRaw) {
        NqMidUnref(value);
        return true;
    }
    NqMidResize(old, int32_t(have + 2 + add + 1));
    char* p = static_cast<char*>(NqMidLock(old));
    memcpy(p + have, id == kHeaderRaw ? "\r\n" : ", ", 2);
    NqMidRead(value, 0, p + have + 2, int32_t(add));
    p[have + 2 + add] = 0;
    NqMidUnlock(old);
    NqMidUnref(value);
    // A joined parameter may need quoting now (its ", " is not of a token).
    uint32_t quoting = MimeHeaderIsParam(id) ? MimeParamQuoting(old) : 0;
    lock(list)->bytesize += add + 2 + quoting;
    NqMidUnlock(list);
    return true;
}

bool MimeHeaderSetMID(NqMID* list, int32_t id, NqMID* value) {
    if (!value) return false;
    NqMidRef(value);
    return MimeHeaderSet(list, id, value);
}

bool MimeHeaderSetString(NqMID* list, int32_t id, const char* text) {
    return text && MimeHeaderSet(list, id, NqMidFromCString(text, 4));
}

bool MimeHeaderAddRaw(NqMID* list, NqMID* name, NqMID* value) {
    uint32_t n = value_length(name), v = value_length(value);
    NqMID* line = NqMidNew(int32_t(n + 2 + v + 1));
    char* p = static_cast<char*>(NqMidLock(line));
    NqMidRead(name, 0, p, int32_t(n));
    memcpy(p + n, ": ", 2);
    NqMidRead(value, 0, p + n + 2, int32_t(v));
    p[n + 2 + v] = 0;
    NqMidUnlock(line);
    return MimeHeaderSet(list, kHeaderRaw, line);
}

int32_t MimeHeaderRemove(NqMID* list, int32_t id) {
    if (!list) return 0;
    MimeHeaderBlock* b = lock(list);
    int32_t i = MimeHeaderFind(b, id);
    if (i < 0) {
        NqMidUnlock(list);
        return 0;
    }
    NqMidUnref(MimeHeaderValue(b->entries[i]));
    b->bytesize -= b->entries[i].length;
    memmove(&b->entries[i], &b->entries[i + 1], 12 * (b->count - uint32_t(i) - 1));
    uint32_t count = --b->count;
    NqMidUnlock(list);
    NqMidResize(list, MimeHeaderBlockSize(count + 1));
    return 1;
}

int32_t MimeHeaderGetString(NqMID* list, int32_t id, char** out) {
    if (out) *out = nullptr;
    NqMID* v = MimeHeaderGet(list, id);
    if (!v) return 0;
    char* copy = NqMidDupCString(v, 2);
    NqMidUnref(v);
    if (out)
        *out = copy;
    else
        NqFree(copy);
    return copy ? 1 : 0;
}

void MimeHeaderFreeString(char* text) {
    if (text) NqFree(text);
}

void MimeHeaderMerge(NqMID* to, NqMID* from) {
    NQ_ASSERT(to && from);
    if (!to || !from) return;
    MimeHeaderBlock* f = lock(from);
    uint32_t n = f->count;
    NqMidUnlock(from);
    for (uint32_t i = 0; i < n; i++) {
        f = lock(from);
        MimeHeaderEntry e = f->entries[i];
        NqMidUnlock(from);
        NqMidRef(MimeHeaderValue(e));
        uint32_t count = lock(to)->count;
        NqMidUnlock(to);
        NqMidResize(to, MimeHeaderBlockSize(count + 2));
        MimeHeaderBlock* t = lock(to);
        t->entries[count] = e;
        t->count = count + 1;
        t->bytesize += e.length;
        NqMidUnlock(to);
    }
}

NqMID* MimeHeaderCopy(NqMID* list) {
    NQ_ASSERT(list != nullptr);
    if (!list) return nullptr;
    uint32_t n = lock(list)->count;
    NqMidUnlock(list);
    NqMID* copy = NqMidNew(MimeHeaderBlockSize(n + 1));
    for (uint32_t i = 0; i < n; i++) {
        MimeHeaderEntry e = lock(list)->entries[i];
        NqMidUnlock(list);
        NqMID* v = NqMidDuplicate(MimeHeaderValue(e), false, 4);
        MimeHeaderBlock* c = lock(copy);
        c->entries[i] = {e.id, e.length, ptr_word(v)};
        NqMidUnlock(copy);
    }
    MimeHeaderBlock* s = lock(list);
    MimeHeaderBlock* c = lock(copy);
    c->count = n;
    c->bytesize = s->bytesize;
    NqMidUnlock(copy);
    NqMidUnlock(list);
    return copy;
}

void MimeHeaderAddAll(NqMID* to, NqMID* from, bool replace) {
    uint32_t n = lock(from)->count;
    NqMidUnlock(from);
    for (uint32_t i = 0; i < n; i++) {
        MimeHeaderEntry e = lock(from)->entries[i];
        NqMidUnlock(from);
        if (replace)
            MimeHeaderRemove(to, int32_t(e.id));
        else if (MimeHeaderSetP(to, int32_t(e.id)))
            continue;
        // Parameters go in as entries of their own, not through the Content-Type split.
        if (e.id > kHeaderRaw) {
            NqMidRef(MimeHeaderValue(e));
            MimeHeaderAppend(to, int32_t(e.id), MimeHeaderValue(e));
        } else {
            MimeHeaderSetMID(to, int32_t(e.id), MimeHeaderValue(e));
        }
    }
}

MimeHeaderIter* MimeHeaderIterNew(NqMID* list) {
    auto* it = static_cast<MimeHeaderIter*>(NqMalloc(sizeof(MimeHeaderIter)));
    if (!it) return nullptr;
    MimeHeaderAddRef(list);
    *it = {list, 0};
    return it;
}

int32_t MimeHeaderIterNext(MimeHeaderIter* it, NqMID** value) {
    if (value) *value = nullptr;
    if (!it || !it->list) return 0;
    MimeHeaderBlock* b = lock(it->list);
    int32_t id = 0;
    if (uint32_t(it->position) < b->count) {
        MimeHeaderEntry e = b->entries[it->position++];
        id = int32_t(e.id);
        if (value) {
            *value = MimeHeaderValue(e);
            NqMidRef(*value);
        }
    }
    NqMidUnlock(it->list);
    return id;
}

void MimeHeaderIterFree(MimeHeaderIter* it) {
    if (!it) return;
    MimeHeaderFree(it->list);
    NqFree(it);
}
