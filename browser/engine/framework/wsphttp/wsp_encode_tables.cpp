// The encoder's code tables; content type names come from the one table of WSP's well-known
// content types.
#include "browser/engine/framework/wsphttp/wsp_encode_tables.h"

#include <cstring>

#include "browser/engine/framework/wapstack/wsp/wsp_content_types.h"
#include "browser/engine/framework/wsp/wsp_header_values.h"

namespace {

struct Named {
    const char* name;
    int32_t code;
};

const Named kParameters[] = {
    {"charset", 0x01}, {"name", 0x05},    {"filename", 0x06}, {"start", 0x0A},
    {"start-info", 0x0B}, {"comment", 0x0C}, {"domain", 0x0D}, {"path", 0x0F},
};

} // namespace

int32_t WspContentTypeCode(const char* name, int32_t length) {
    for (int32_t code = 0x02; code <= 0x36; code++) {
        if (code == 0x0B || code == 0x10 || code == 0x1C || code == 0x22) continue; // wildcards
        const char* known = WspWellKnownContentType(code);
        if (known && WspNameIs(name, length, known)) return code;
    }
    return -1;
}

int32_t WspCharsetCode(const char* name, int32_t length) {
    return WspCharsetMib(name, length);
}

int32_t WspParameterCode(const char* name) {
    for (const Named& p : kParameters)
        if (!strcmp(name, p.name)) return p.code;
    return -1;
}

int32_t WspLanguageCode(const char*, int32_t) {
    return -1;
}
