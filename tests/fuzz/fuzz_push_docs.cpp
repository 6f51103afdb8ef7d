// The pushed documents' readers on arbitrary bytes: the first byte picks the reader (SI, SL,
// cache operation in both vocabularies, session initiation, a date value), the rest is the
// document. Every read stays inside the bytes; every text read back ends with its NUL inside
// its field, and counts stay within their arrays.
#include <cstdint>
#include <cstring>

#include "browser/engine/framework/push/push_docs.h"
#include "tests/fuzz/nq_fuzz_core.h"

namespace {

using nq_fuzz::check;

bool terminated(const char* field, size_t size) {
    return memchr(field, 0, size) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    if (size < 1) return 0;
    uint8_t pick = data[0] % 6;
    const uint8_t* doc = data + 1;
    int32_t length = int32_t(size - 1);
    static PushSiDoc si;
    static PushSlDoc sl;
    static PushCacheOpDoc co;
    static SiaDoc sia;
    switch (pick) {
    case 0:
        if (PushSiRead(doc, length, &si) == kPushDocOk) {
            check(terminated(si.text, sizeof si.text) && si.text[0]);
            check(si.action && strchr("LMHX", si.action));
        }
        check(terminated(si.href, sizeof si.href) && terminated(si.id, sizeof si.id));
        check(terminated(si.created, sizeof si.created));
        check(terminated(si.expires, sizeof si.expires));
        check(!si.created[0] || strlen(si.created) == 20);
        break;
    case 1:
        if (PushSlRead(doc, length, &sl) == kPushDocOk)
            check(sl.href[0] && strchr("HLC", sl.action));
        check(terminated(sl.href, sizeof sl.href));
        break;
    case 2:
    case 3:
        PushCacheOpRead(doc, length, pick == 3, &co);
        check(co.count >= 0 && co.count <= kPushCacheOpMax);
        for (int32_t i = 0; i < co.count; i++)
            check(terminated(co.ops[i].uri, sizeof co.ops[i].uri));
        break;
    case 4:
        SiaRead(doc, length, &sia);
        check(sia.contactCount >= 0 && sia.contactCount <= kSiaMaxContacts);
        check(sia.httpCount >= 0 && sia.httpCount <= kSiaMaxContacts);
        for (int32_t i = 0; i < sia.contactCount; i++)
            check(sia.contacts[i].addrLen <= kSiaMaxAddress);
        for (int32_t i = 0; i < sia.httpCount; i++) check(sia.http[i].addrLen <= kSiaMaxAddress);
        break;
    default: {
        char out[kPushDateMax];
        PushSiDate(doc, length, (data[0] & 0x80) != 0, out);
        check(terminated(out, sizeof out) && (!out[0] || strlen(out) == 20));
        break;
    }
    }
    return 0;
}
