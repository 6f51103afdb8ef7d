// The body of a go or form: URL-encoded name=value pairs, or one multipart/form-data part per
// field. Both are built twice, first measured, then written into a handle of that size.
#include "browser/engine/browser/tasks/deck_reader.h"
#include "browser/engine/browser/tasks/tasks.h"

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/util/vars.h"

const char kPostBoundary[] = "--VU.Vovazav.Boundary";

namespace {

// Bytes written at out (null: only counted).
struct Sink {
    char* out;
    int32_t n;
};

void put(Sink* s, const char* bytes, int32_t length) {
    if (s->out) nq_memcpy(s->out + s->n, bytes, size_t(length));
    s->n += length;
}

void put_text(Sink* s, const char* text) {
    put(s, text, int32_t(nq_strlen(text)));
}

void put_escaped(Sink* s, const char* text) {
    int32_t need = UrlEscapeForm(nullptr, text, 0); // with the NUL
    if (need <= 1) return;
    if (s->out) UrlEscapeForm(s->out + s->n, text, need);
    s->n += need - 1;
}

bool holds(const char* text, int32_t length, const char* part) {
    int32_t k = int32_t(nq_strlen(part));
    for (int32_t i = 0; i + k <= length; i++)
        if (!nq_memcmp(text + i, part, size_t(k))) return true;
    return false;
}

// One field; false when it cannot be sent as it is.
bool field(Sink* s, int32_t index, const char* name, int32_t nameLength, const char* value,
           int32_t valueLength, bool multipart) {
    if (!nameLength || !BrowserFieldTextValid(name, nameLength) ||
        !BrowserFieldTextValid(value, valueLength))
        return false;
    if (!multipart) {
        if (index) put(s, "&", 1);
        put_escaped(s, name);
        put(s, "=", 1);
        put_escaped(s, value);
        return true;
    }
    // The name goes into a quoted parameter; a value may not hold the delimiter line.
    for (int32_t i = 0; i < nameLength; i++)
        if (name[i] == '"' || name[i] == '\r' || name[i] == '\n' || name[i] == '\\') return false;
    if (holds(value, valueLength, kPostBoundary)) return false;
    put_text(s, "--");
    put_text(s, kPostBoundary);
    put_text(s, "\r\nContent-Disposition: form-data; name=\"");
    put(s, name, nameLength);
    put_text(s, "\"\r\nContent-Type: text/plain\r\n\r\n");
    put(s, value, valueLength);
    put_text(s, "\r\n");
    return true;
}

// Every field of the element and then of the form; false when one fails.
bool fields(Sink* s, WBXMLDoc* doc, WBXMLDesc element, NqMID* formVars, bool multipart) {
    int32_t index = 0;
    bool ok = true;
    deck_each_child(doc, element, [&](WBXMLDesc c) {
        if (!deck_tag_is(doc, c, "postfield")) return false;
        NqMID* name = WBXMLGetAttributeValueMID(doc, c, "name");
        NqMID* value = WBXMLGetAttributeValueMID(doc, c, "value");
        if (name) {
            DeckText n, v;
            deck_text_lock(name, &n);
            deck_text_lock(value, &v);
            if (multipart && index >= kPostFieldMax) ok = false;
            else ok = field(s, index++, n.text, n.length, v.text ? v.text : "", v.length, multipart);
            deck_text_unlock(&n);
            deck_text_unlock(&v);
        }
        if (name) GlueMemRelease(name);
        if (value) GlueMemRelease(value);
        return !ok;
    });
    for (const char* e = ok ? VarsFirst(formVars) : nullptr; e && ok; e = VarsNext(formVars, e)) {
        if (multipart && index >= kPostFieldMax) return false;
        const char* value = VarsValueOf(e);
        ok = field(s, index++, e, int32_t(nq_strlen(e)), value, int32_t(nq_strlen(value)), multipart);
    }
    if (ok && multipart && index) {
        put_text(s, "--");
        put_text(s, kPostBoundary);
        put_text(s, "--\r\n");
    }
    return ok;
}

void set_type(PostData* out, const char* type) {
    size_t n = nq_strlen(type);
    nq_memcpy(out->type, type, n + 1);
}

} // namespace

int32_t BrowserBuildPostData(WBXMLDoc* doc, WBXMLDesc element, NqMID* formVars, int32_t multipart,
                             int32_t proxyKind, PostData* out) {
    nq_memset(out, 0, sizeof *out);
    out->multipart = multipart ? 1 : 0;
    if (multipart)
        set_type(out, proxyKind == kPostProxyWsp ? "application/vnd.wap.multipart.form-data"
                                                 : "multipart/form-data");
    else
        set_type(out, "application/x-www-form-urlencoded");
    NqMID* given = doc && deck_is_element(element) ? WBXMLGetAttributeValueMID(doc, element, "postdata")
                                                   : nullptr;
    if (given) {
        DeckText t;
        deck_text_lock(given, &t);
        out->body = t.length ? GlueMemNewFromBytes(t.text, t.length) : nullptr;
        deck_text_unlock(&t);
        GlueMemRelease(given);
        return 0;
    }
    Sink measure{nullptr, 0};
    if (!fields(&measure, doc, element, formVars, multipart != 0)) return kNavBodyTooLarge;
    if (!measure.n) return 0;
    NqMID* body = GlueMemAlloc(measure.n + 1, 0); // room for the escaper's NUL
    Sink write{static_cast<char*>(GlueMemLock(body)), 0};
    bool ok = fields(&write, doc, element, formVars, multipart != 0) && write.n == measure.n;
    GlueMemUnlock(body);
    if (ok) ok = GlueMemResize(body, measure.n, 0) == 0;
    if (!ok) {
        GlueMemRelease(body);
        return kNavBodyTooLarge;
    }
    out->body = body;
    return 0;
}
