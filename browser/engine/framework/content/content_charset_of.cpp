// The charset a response names (content_types.h).
#include <cstring>

#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr int32_t kHeaderTranscodingCharset = 93;

// A header's text into buffer, "" when absent or too long.
bool header_text(NqMID* headers, int32_t id, char* buffer, int32_t size) {
    NqMID* v = MimeHeaderGet(headers, id);
    if (!v) return false;
    const char* t = static_cast<const char*>(NqMidGetPtr(v));
    int32_t n = int32_t(strnlen(t, size_t(NqMidGetSize(v))));
    bool fits = n < size;
    if (fits) {
        memcpy(buffer, t, size_t(n));
        buffer[n] = 0;
    }
    NqMidUnref(v);
    return fits;
}

} // namespace

uint16_t ContentGetCharset(NqMID* headers, uint16_t defaultCharset) {
    char name[64];
    if (header_text(headers, kHeaderTranscodingCharset, name, int32_t(sizeof name)) ||
        header_text(headers, kHeaderCharset, name, int32_t(sizeof name))) {
        // Quotes and blanks around the name are not part of it.
        char* p = name;
        while (*p == ' ' || *p == '"' || *p == '\'') p++;
        size_t n = strlen(p);
        while (n && (p[n - 1] == ' ' || p[n - 1] == '"' || p[n - 1] == '\'')) p[--n] = 0;
        return CharsetFromName(p);
    }
    return defaultCharset;
}
