// Multiparts written back out (WSP binary or text form), and the simple text writer.
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_multipart.h"
#include "browser/engine/framework/mime/mime_multipart_record.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/wsphttp/wsp_convert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

using namespace mime_multipart;

namespace {

// An output handle that grows; ok goes false for good at the first failed growth.
struct Out {
    NqMID* mid = nullptr;
    int32_t used = 0;
    bool ok = true;

    void put(const void* data, int32_t n) {
        if (!ok || n <= 0) return;
        int32_t have = mid ? NqMidGetSize(mid) : 0;
        if (used + n > have) {
            int32_t want = used + n + (used + n) / 2 + 256;
            if (!mid) mid = NqMidAlloc(want, 2);
            ok = mid && NqMidResizeEx(mid, want, 2);
            if (!ok) return;
        }
        auto* p = static_cast<uint8_t*>(NqMidLock(mid));
        memcpy(p + used, data, size_t(n));
        NqMidUnlock(mid);
        used += n;
    }
    void put(const char* text) { put(text, int32_t(strlen(text))); }
    void put(NqMID* m, bool text) {
        if (!m) return;
        int32_t n = NqMidGetSize(m);
        const void* p = NqMidLock(m);
        if (text) n = int32_t(strnlen(static_cast<const char*>(p), size_t(n)));
        put(p, n);
        NqMidUnlock(m);
    }
    void uintvar(uint32_t v) {
        uint8_t b[5];
        put(b, UintvarEncode(v, b, sizeof b));
    }
    NqMID* take() {
        if (!ok) {
            if (mid) NqMidUnref(mid);
            return nullptr;
        }
        if (!mid) mid = NqMidAlloc(1, 2);
        if (mid) NqMidResizeEx(mid, used, 2);
        NqMID* m = mid;
        mid = nullptr;
        return m;
    }
};

void boundary_of(NqMID* headers, char* out) {
    if (!header_text(headers, kHeaderBoundary, out, kUriText)) strcpy(out, kMimeDefaultBoundary);
}

bool multipart_entry(Record* r, int32_t i) {
    return MimeIsMultipart(r->parts[i].headers);
}

void write_text(Record* r, int32_t parent, Out& o);
void write_wsp(Record* r, int32_t parent, Out& o);

// The direct children of an entry in order.
template <typename F> void children(Record* r, int32_t parent, F each) {
    int32_t level = r->parts[parent].level;
    for (int32_t i = parent + 1; i < r->count && r->parts[i].level > level; i++)
        if (r->parts[i].level == level + 1) each(i);
}

void write_text(Record* r, int32_t parent, Out& o) {
    char boundary[kUriText];
    boundary_of(r->parts[parent].headers, boundary);
    children(r, parent, [&](int32_t i) {
        o.put("--");
        o.put(boundary);
        o.put("\r\n");
        NqMID* text = r->parts[i].headers ? MimeHeaderToText(r->parts[i].headers) : nullptr;
        if (text) o.put(text, true);
        else o.put("\r\n");
        if (text) NqMidUnref(text);
        if (multipart_entry(r, i)) write_text(r, i, o);
        else o.put(r->parts[i].body, false);
        o.put("\r\n");
    });
    o.put("--");
    o.put(boundary);
    o.put("--");
}

void write_wsp(Record* r, int32_t parent, Out& o) {
    uint32_t count = 0;
    children(r, parent, [&](int32_t) { count++; });
    o.uintvar(count); // a uintvar: 128 parts or more take two octets
    children(r, parent, [&](int32_t i) {
        NqMID* headers = r->parts[i].headers ? WspEncodeHeaders(r->parts[i].headers) : nullptr;
        int32_t skip = 0;
        if (NqMID* type = headers ? MimeHeaderGet(r->parts[i].headers, kHeaderContentType) : nullptr) {
            NqMidUnref(type);
            skip = 1; // the entry starts with the content-type value
        }
        Out data;
        if (multipart_entry(r, i)) write_wsp(r, i, data);
        else data.put(r->parts[i].body, false);
        NqMID* d = data.take();
        int32_t hl = headers ? NqMidGetSize(headers) - skip : 0;
        o.uintvar(uint32_t(hl));
        o.uintvar(uint32_t(d ? NqMidGetSize(d) : 0));
        if (headers) {
            auto* p = static_cast<const uint8_t*>(NqMidLock(headers));
            o.put(p + skip, hl);
            NqMidUnlock(headers);
            NqMidUnref(headers);
        }
        if (!d) o.ok = false;
        o.put(d, false);
        if (d) NqMidUnref(d);
    });
}

} // namespace

int32_t MimeMultipartSerialize(MimeMultipart* m, NqMID* prefix, NqMID** rootHeaders, NqMID** body) {
    if (rootHeaders) *rootHeaders = nullptr;
    if (body) *body = nullptr;
    Record* r = record(m);
    if (!r || NqMidGetRefs(m) != 1) return 0;
    Out o;
    if (prefix) o.put(prefix, false);
    if (multipart_entry(r, 0)) {
        if (MimeMultipartIsWsp(m)) write_wsp(r, 0, o);
        else write_text(r, 0, o);
    } else {
        o.put(r->parts[0].body, false);
    }
    NqMID* out = o.take();
    if (out && rootHeaders && r->parts[0].headers) {
        MimeHeaderAddRef(r->parts[0].headers);
        *rootHeaders = r->parts[0].headers;
    }
    MimeMultipartFree(m);
    if (!out) return 0;
    if (body) *body = out;
    else NqMidUnref(out);
    return 1;
}

struct MimeMultipartWriter {
    int32_t refs;
    NqMID* output;
    int32_t used;
    char boundary[32];
};

namespace {

bool writer_put(MimeMultipartWriter* w, const void* data, int32_t n) {
    if (n <= 0) return true;
    int32_t have = w->output ? NqMidGetSize(w->output) : 0;
    if (w->used + n > have) {
        int32_t want = w->used + n + (w->used + n) / 2 + 256;
        if (!w->output) w->output = NqMidAlloc(want, 2);
        if (!w->output || !NqMidResizeEx(w->output, want, 2)) return false;
    }
    auto* p = static_cast<uint8_t*>(NqMidLock(w->output));
    memcpy(p + w->used, data, size_t(n));
    NqMidUnlock(w->output);
    w->used += n;
    return true;
}

bool writer_text(MimeMultipartWriter* w, const char* s) {
    return writer_put(w, s, int32_t(strlen(s)));
}

bool writer_mid(MimeMultipartWriter* w, NqMID* m, bool text) {
    if (!m) return true;
    int32_t n = NqMidGetSize(m);
    const void* p = NqMidLock(m);
    if (text) n = int32_t(strnlen(static_cast<const char*>(p), size_t(n)));
    bool ok = writer_put(w, p, n);
    NqMidUnlock(m);
    return ok;
}

} // namespace

MimeMultipartWriter* MimeMultipartWriterNew(MimeMultipartWriter* given) {
    if (given) return given;
    auto* w = static_cast<MimeMultipartWriter*>(NqMallocEx(int32_t(sizeof(MimeMultipartWriter)), 2));
    if (!w) return nullptr;
    memset(w, 0, sizeof *w);
    w->refs = 1;
    strcpy(w->boundary, kMimeDefaultBoundary);
    return w;
}

const char* MimeMultipartWriterBoundary(MimeMultipartWriter* w) {
    return w ? w->boundary : "";
}

bool MimeMultipartWriterAddPart(MimeMultipartWriter* w, NqMID* headers, NqMID* body) {
    bool ok = w != nullptr;
    NqMID* text = ok && headers ? MimeHeaderToText(headers) : nullptr;
    ok = ok && writer_text(w, "--") && writer_text(w, w->boundary) && writer_text(w, "\r\n") &&
         (text ? writer_mid(w, text, true) : writer_text(w, "\r\n")) && writer_mid(w, body, false) &&
         writer_text(w, "\r\n");
    if (text) NqMidUnref(text);
    if (headers) MimeHeaderFree(headers);
    if (body) NqMidUnref(body);
    return ok;
}

NqMID* MimeMultipartWriterFinish(MimeMultipartWriter* w) {
    if (!w) return nullptr;
    bool ok = writer_text(w, "--") && writer_text(w, w->boundary) && writer_text(w, "--");
    NqMID* out = w->output;
    w->output = nullptr;
    if (out && ok) NqMidResizeEx(out, w->used, 2);
    if (!ok && out) {
        NqMidUnref(out);
        out = nullptr;
    }
    MimeMultipartWriterFree(w);
    return out;
}

void MimeMultipartWriterAddRef(MimeMultipartWriter* w) {
    if (w) w->refs++;
}

void MimeMultipartWriterFree(MimeMultipartWriter* w) {
    if (!w || --w->refs > 0) return;
    if (w->output) NqMidUnref(w->output);
    NqFree(w);
}

NqMID* MimeMultipartWriterOutput(MimeMultipartWriter* w) {
    return w ? w->output : nullptr;
}
