// The text form of a header list: measured in a first pass, filled in a second of exactly that
// size, which checks the first.
#include <cstring>

#include "browser/engine/framework/mime/mime_header_block.h"
#include "browser/engine/framework/mime/mime_header_names.h"
#include "browser/framework/core/nq_assert.h"

namespace {

struct Writer {
    char* out; // null: measure only
    int32_t n = 0;
    int32_t size = 0;
    void put(const char* s, int32_t len) {
        if (out && n + len <= size) memcpy(out + n, s, size_t(len));
        n += len;
    }
    void put(NqMID* value) {
        int32_t size = NqMidGetSize(value);
        const char* p = size > 0 ? static_cast<const char*>(NqMidLock(value)) : nullptr;
        if (!p) return;
        const char* nul = static_cast<const char*>(memchr(p, 0, size_t(size)));
        put(p, nul ? int32_t(nul - p) : size);
        NqMidUnlock(value);
    }
};

bool token_char(char c) {
    return c > ' ' && c < 0x7F && !strchr("()<>@,;:\\\"/[]?=", c);
}

// A value that is not a token goes as a quoted string (a boundary, type or start with '/',
// '<', '@' or a blank would otherwise end early or split at the reader).
void param_value(Writer& w, NqMID* value) {
    if (!MimeParamQuoting(value)) return w.put(value);
    int32_t size = NqMidGetSize(value);
    const char* p = size > 0 ? static_cast<const char*>(NqMidLock(value)) : nullptr;
    w.put("\"", 1);
    for (int32_t k = 0; p && k < size && p[k]; k++) {
        if (p[k] == '"' || p[k] == '\\') w.put("\\", 1);
        w.put(p + k, 1);
    }
    w.put("\"", 1);
    if (p) NqMidUnlock(value);
}

void params(Writer& w, const MimeHeaderBlock* b, int32_t first, int32_t end) {
    for (int32_t id = first + 1; id < end; id++) {
        int32_t i = MimeHeaderFind(b, id);
        if (i < 0) continue;
        w.put("; ", 2);
        w.put(kMimeHeaderNames[id], kMimeHeaderNameLengths[id]);
        w.put("=", 1);
        param_value(w, MimeHeaderValue(b->entries[i]));
    }
}

// The entries up to id 113 in order; the parameters after the first Content-Type and
// Content-Disposition only, so a merged list's second one does not write them again.
void write(Writer& w, const MimeHeaderBlock* b) {
    bool ctDone = false, cdDone = false;
    for (uint32_t i = 0; i < b->count; i++) {
        int32_t id = int32_t(b->entries[i].id);
        if (id > kHeaderRaw) continue;
        if (kMimeHeaderNameLengths[id]) {
            w.put(kMimeHeaderNames[id], kMimeHeaderNameLengths[id]);
            w.put(": ", 2);
        }
        w.put(MimeHeaderValue(b->entries[i]));
        if (id == kHeaderContentType && !ctDone) {
            params(w, b, kHeader_ctparam, kHeader_ctparam_end);
            ctDone = true;
        }
        if (id == kHeaderContentDisposition && !cdDone) {
            params(w, b, kHeader_cdparam, kHeader_cdparam_end);
            cdDone = true;
        }
        w.put("\r\n", 2);
    }
    w.put("\r\n", 2);
}

} // namespace

uint32_t MimeParamQuoting(NqMID* value) {
    int32_t size = value ? NqMidGetSize(value) : 0;
    const char* p = size > 0 ? static_cast<const char*>(NqMidLock(value)) : nullptr;
    uint32_t extra = 0;
    bool token = p && size > 0 && p[0];
    for (int32_t k = 0; p && k < size && p[k]; k++) {
        if (!token_char(p[k])) token = false;
        if (p[k] == '"' || p[k] == '\\') extra++;
    }
    if (p) NqMidUnlock(value);
    return token ? 0 : extra + 2;
}

int32_t MimeHeaderGetTextLength(NqMID* list) {
    if (!list) return 0;
    int32_t n = int32_t(static_cast<MimeHeaderBlock*>(NqMidLock(list))->bytesize);
    NqMidUnlock(list);
    return n;
}

NqMID* MimeHeaderToText(NqMID* list) {
    NQ_ASSERT(list != nullptr);
    if (!list) return nullptr;
    const auto* b = static_cast<const MimeHeaderBlock*>(NqMidLock(list));
    Writer measure{nullptr};
    write(measure, b);
    // The list's text length bounds the entries' lines (the final CR LF and the NUL aside).
    NQ_ASSERT(measure.n - 2 <= int32_t(b->bytesize));
    NqMID* text = NqMidNew(measure.n + 1);
    Writer fill{static_cast<char*>(NqMidLock(text)), 0, measure.n};
    write(fill, b);
    NQ_ASSERT(fill.n == measure.n);
    fill.out[measure.n] = 0;
    NqMidUnlock(text);
    NqMidUnlock(list);
    return text;
}
