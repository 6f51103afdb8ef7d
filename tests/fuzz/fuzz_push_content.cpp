// The browser's push application on any pushed content: the first byte picks the content type
// of the table (or none, so that the input's own header lines name it), the second whether the
// push came from a known source; then header lines up to an empty line, then the body. Each
// handler runs (indications, cache operations, multiparts with their parts dispatched again,
// trusted content converted for the cache), and the headers, the content and the sender's block
// come back with only the target's own references left.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/push/push.h"
#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "tests/fuzz/nq_fuzz_core.h"

namespace {

using nq_fuzz::check;

NqMID* bytes(const uint8_t* d, size_t n) {
    NqMID* m = NqMidNew(int32_t(n ? n : 1));
    if (n) memcpy(NqMidLock(m), d, n), NqMidUnlock(m);
    NqMidResize(m, int32_t(n));
    return m;
}

// Where the header lines end (after the empty line), or the whole text.
size_t head_end(const uint8_t* d, size_t n) {
    for (size_t i = 0; i + 1 < n; i++) {
        if (d[i] == '\n' && d[i + 1] == '\n') return i + 2;
        if (i + 3 < n && !memcmp(d + i, "\r\n\r\n", 4)) return i + 4;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    if (size < 2) return 0;
    int32_t pick = data[0] % kPushContentTypes;
    bool known = data[1] & 1;
    data += 2;
    size -= 2;
    size_t head = head_end(data, size);
    MimeHeaderList* h = MimeHeaderNew();
    if (const char* type = PushContentTypeName(pick)) {
        char line[128];
        bool text = !strncmp(type, "multipart/", 10);
        snprintf(line, sizeof line, "Content-Type: %s%s\r\n", type, text ? "; boundary=b" : "");
        MimeHeaderParse(h, line, int32_t(strlen(line)), 0, 0);
    }
    MimeHeaderParse(h, reinterpret_cast<const char*>(data), int32_t(head), 0, 0);
    NqMID* content = bytes(data + head, size - head);
    NqMID* sender = nullptr;
    if (known) {
        WdpAddress a{};
        a.addrLen = 1;
        sender = bytes(reinterpret_cast<const uint8_t*>(&a), sizeof a);
    }
    // The target's own references, to see what the dispatch gives back.
    MimeHeaderAddRef(h);
    NqMidRef(content);
    if (sender) NqMidRef(sender);
    int32_t answer = PushAppDispatchWml(h, content, sender);
    check(answer == 0 || answer == 6);
    check(NqMidGetRefs(h) == 1);
    check(NqMidGetRefs(content) == 1);
    check(!sender || NqMidGetRefs(sender) == 1);
    MimeHeaderFree(h);
    NqMidUnref(content);
    if (sender) NqMidUnref(sender);
    return 0;
}
