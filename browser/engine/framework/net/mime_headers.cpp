// The suite's HTTP header lists are the engine's (mime_headers.h); these entries take headers by
// name and give a list's text form in a caller's buffer.
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"

const char* MimeHeaderIdName(int32_t id) {
    // The named headers of the numbering; its parameter ids are not headers of their own.
    return id >= 1 && id < kHeaderRaw && *MimeHeaderIdToName(id) ? MimeHeaderIdToName(id)
                                                                 : nullptr;
}

bool MimeHeaderAdd(MimeHeaderList* list, const char* name, const char* text) {
    if (!list || !name || !*name || !text || strpbrk(name, "\r\n:") || strpbrk(text, "\r\n"))
        return false;
    int32_t id = MimeHeaderNameToId(name);
    if (MimeHeaderIdName(id)) {
        // A second Content-Type or Content-Disposition is taken and dropped: the first wins.
        if ((id == kHeaderContentType || id == kHeaderContentDisposition) &&
            MimeHeaderSetP(list, id))
            return true;
        return MimeHeaderSetString(list, id, text);
    }
    NqMID* n = NqMidFromCString(name, 4);
    NqMID* v = NqMidFromCString(text, 4);
    bool added = MimeHeaderAddRaw(list, n, v);
    NqMidUnref(n);
    NqMidUnref(v);
    return added;
}

int32_t MimeHeaderListText(MimeHeaderList* list, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return -1;
    buffer[0] = 0;
    if (!list) return 0;
    NqMID* text = MimeHeaderToText(list);
    // The block ends in the empty line and a NUL: the lines alone are the text form.
    int32_t n = NqMidGetSize(text) - 3;
    int32_t length = n > 0 ? n : 0;
    if (length + 1 > size) {
        NqMidUnref(text);
        return -1;
    }
    if (length) NqMidRead(text, 0, length, buffer);
    buffer[length] = 0;
    NqMidUnref(text);
    return length;
}

int32_t MimeHeaderRefs(MimeHeaderList* list) {
    return list ? NqMidGetRefs(list) : 0;
}
