// Body conversion on arbitrary bytes: the first byte picks the content type and a charset the
// response names (or none), the rest is the body. ContentConvert either fails (null, type 0)
// or gives a body of a type without converters; a compiled result opens as WBXML. Every handle
// comes back.
#include <cstdint>
#include <cstring>

#include "browser/engine/framework/content/content_convert.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/framework/memory/nq_mid.h"
#include "tests/fuzz/nq_fuzz_core.h"

namespace {

using nq_fuzz::check;

const int32_t kTypes[] = {kTypeTextHtml, kTypeTextPlain, kTypeWml, kTypeXhtml, kTypeTextCss,
                          kTypeWmlc, 4, 28, 15};
const char* const kCharsets[] = {nullptr, "iso-8859-1", "utf-8", "utf-16", "utf-16le",
                                 "ucs-2", "windows-1252", "big5", "gb2312", "x-unknown"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    if (size < 1 || size > 8192) return 0;
    int32_t type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    const char* charset = kCharsets[(data[0] / 9) % (sizeof kCharsets / sizeof kCharsets[0])];
    NqMID* headers = MimeHeaderNew();
    MimeHeaderSetString(headers, kHeaderContentType, ContentTypeToString(type));
    if (charset) MimeHeaderSetString(headers, kHeaderCharset, charset);
    NqMID* body = NqMidNew(int32_t(size - 1));
    if (size > 1) memcpy(NqMidGetPtr(body), data + 1, size - 1);
    int32_t in = type;
    NqMID* out = ContentConvert(nullptr, headers, body, &type);
    if (!out) {
        check(type == 0);
    } else if (type == kTypeWmlc && in != kTypeWmlc) {
        WBXMLDoc doc;
        check(WmlDocOpen(&doc, static_cast<const uint8_t*>(NqMidGetPtr(out)), NqMidGetSize(out)) == 1);
    } else {
        // Remote-management and connectivity XML compile to their WBXML types; the rest stays.
        check(type == (in == 4 ? 3 : in == 28 ? 6 : in));
    }
    NqMidUnref(out);
    MimeHeaderFree(headers);
    return 0;
}
