// WSP headers into a MIME header list: the content type by the media type reader, then each
// header's text under its id (raw lines for text names the list does not know); headers
// without an id are left out.
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/wsp/wsp_headers.h"
#include "browser/engine/framework/wsphttp/wsp_convert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

// "Name: value" parsed into the list; a value holding a line break or a NUL is left out.
void add_line(NqMID* list, const char* name, const char* value, int32_t n) {
    if (!*name || n <= 0) return;
    for (int32_t i = 0; i < n; i++)
        if (value[i] == '\r' || value[i] == '\n' || value[i] == 0) return;
    int32_t k = int32_t(strlen(name));
    int32_t total = k + 2 + n + 2;
    char* line = static_cast<char*>(NqMallocEx(total + 1, 2));
    if (!line) return;
    memcpy(line, name, size_t(k));
    memcpy(line + k, ": ", 2);
    memcpy(line + k + 2, value, size_t(n));
    memcpy(line + k + 2 + n, "\r\n", 3);
    MimeHeaderParse(list, line, total, 0, 0);
    NqFree(line);
}

// The text of a measured length into a heap block (the caller frees it), or null.
template <typename F> char* text_of(int32_t n, F fill) {
    if (n <= 0) return nullptr;
    char* b = static_cast<char*>(NqMallocEx(n + 1, 2));
    if (b) fill(b, n + 1);
    return b;
}

} // namespace

NqMID* WspDecodeHeaders(const uint8_t* contentType, int32_t contentTypeLength,
                        const uint8_t* headers, int32_t headersLength) {
    NqMID* list = MimeHeaderNew();
    if (!list) return nullptr;
    if (contentType && contentTypeLength > 0) {
        int32_t n = WspMediaTypeToText(contentType, contentTypeLength, nullptr, 0);
        if (char* t = text_of(n, [&](char* b, int32_t size) {
                WspMediaTypeToText(contentType, contentTypeLength, b, size);
            })) {
            add_line(list, "Content-Type", t, n);
            NqFree(t);
        }
    }
    WspHeaderCursor c{headers, headersLength};
    for (WSPHeaderDesc d = WspHeaderFirst(&c); !WSPHeaderDescIsEnd(d); d = WspHeaderNext(&c, d)) {
        int32_t id = 0;
        int32_t n = WspHeaderToText(&c, d, nullptr, 0, &id);
        if (!id || n <= 0) continue;
        char* t = text_of(n, [&](char* b, int32_t size) { WspHeaderToText(&c, d, b, size, &id); });
        if (!t) continue;
        if (id == kHeaderRaw) {
            const char* colon = strstr(t, ": ");
            if (colon) {
                char name[128];
                int32_t k = int32_t(colon - t);
                if (k > 0 && k < int32_t(sizeof name)) {
                    memcpy(name, t, size_t(k));
                    name[k] = 0;
                    add_line(list, name, colon + 2, n - k - 2);
                }
            }
        } else {
            add_line(list, MimeHeaderIdToName(id), t, n);
        }
        NqFree(t);
    }
    return list;
}
