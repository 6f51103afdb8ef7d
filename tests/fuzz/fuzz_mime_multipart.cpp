// The multipart parser over any body, in the text form (the first byte picks a boundary
// parameter or the default one) and in WSP's binary form: it answers 1 or 0, never more than
// 255 entries, levels that step down by at most one, every lookup inside the list, and on 0
// only the root left; the result written out again parses.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_multipart.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "tests/fuzz/fuzz_mime_start.h"

namespace {

NqMID* bytes(const uint8_t* d, size_t n) {
    NqMID* m = NqMidNew(int32_t(n ? n : 1));
    if (n) memcpy(NqMidLock(m), d, n), NqMidUnlock(m);
    NqMidResize(m, int32_t(n));
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_mime_start();
    if (size < 1) return 0;
    static const char* const kTypes[] = {
        "multipart/mixed; boundary=b", "multipart/related; boundary=b; start=\"<s>\"",
        "multipart/alternative", "application/vnd.wap.multipart.mixed",
        "application/vnd.wap.multipart.related"};
    NqMID* h = MimeHeaderNew();
    MimeHeaderSetString(h, kHeaderContentType, kTypes[data[0] % 5]);
    if (data[0] % 5 == 0 || data[0] % 5 == 1) MimeHeaderSetString(h, kHeaderBoundary, "b");
    if (data[0] % 5 == 1) MimeHeaderSetString(h, kHeaderStart, "<s>");
    NqMID* base = NqMidFromCString("http://h/d/", 4);
    MimeMultipart* m = MimeMultipartNew(h, base);
    NqMidUnref(base);
    NqMID* body = bytes(data + 1, size - 1);
    int32_t ok = MimeMultipartParse(m, body, 0, 0);
    NqMidUnref(body);
    int32_t n = MimeMultipartCount(m);
    fuzz_mime_check(ok == 0 || ok == 1);
    fuzz_mime_check(n >= 1 && n <= kMimeMultipartMaxParts);
    if (!ok) fuzz_mime_check(n == 1);
    int32_t last = 0;
    for (int32_t i = 1; i < n; i++) {
        int32_t level = MimeMultipartGetPart(m, i, nullptr, nullptr, nullptr);
        fuzz_mime_check(level >= 1 && level <= last + 1 && level <= kMimeMultipartMaxDepth + 1);
        int32_t parent = MimeMultipartParent(m, i);
        fuzz_mime_check(parent >= 0 && parent < i);
        last = level;
        NqMID* uri = MimeMultipartBaseUri(m, i, i & 1);
        fuzz_mime_check(uri != nullptr);
        NqMID *response = nullptr, *ph = nullptr, *pb = nullptr;
        int32_t found = MimeMultipartResolve(m, uri, &response, &ph, &pb, nullptr);
        fuzz_mime_check(found >= -1 && found < n);
        for (NqMID* x : {uri, response, pb})
            if (x) NqMidUnref(x);
        if (ph) MimeHeaderFree(ph);
    }
    NqMID *rh = nullptr, *rb = nullptr, *ru = nullptr;
    int32_t root = MimeMultipartGetRoot(m, &ru, &rh, &rb, nullptr, nullptr);
    fuzz_mime_check(root >= -1 && root < n);
    for (NqMID* x : {ru, rb})
        if (x) NqMidUnref(x);
    if (rh) MimeHeaderFree(rh);
    // Written out and read again: a text body whose parts hold the boundary need not, but
    // nothing may break.
    NqMID *outHeaders = nullptr, *out = nullptr;
    if (MimeMultipartSerialize(m, nullptr, &outHeaders, &out) == 1) {
        MimeMultipart* again = MimeMultipartNew(outHeaders, nullptr);
        MimeMultipartParse(again, out, 0, 0);
        MimeMultipartFree(again);
        NqMidUnref(out);
    }
    return 0;
}
