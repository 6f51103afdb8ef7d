// The engine's header parser over any block: what it took ends inside the range, no value holds
// a line break that does not fold (raw lines aside), the list's text form stays within its
// text length, and the text form parses again into the same headers (parameters are written
// unquoted and read back by the tokeniser's rules, so they and the values of Content-Type and
// Content-Disposition are left out of the comparison).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

// The entries' ids, and the values of the header entries (ids up to 113).
std::string entries(NqMID* list) {
    std::string s;
    MimeHeaderIter* it = MimeHeaderIterNew(list);
    NqMID* v;
    while (int32_t id = MimeHeaderIterNext(it, &v)) {
        if (id > kHeaderRaw) {
            NqMidUnref(v);
            continue;
        }
        s += std::to_string(id) + ";";
        {
            const char* p = static_cast<const char*>(NqMidLock(v));
            std::string value(p, strnlen(p, size_t(NqMidGetSize(v))));
            NqMidUnlock(v);
            // No line break in a value but a fold, outside the raw lines.
            for (size_t i = 0; id != kHeaderRaw && i < value.size(); i++)
                if (value[i] == '\n' || value[i] == '\r')
                    check(i + 1 < value.size() &&
                          (value[i + 1] == ' ' || value[i + 1] == '\t' ||
                           (value[i] == '\r' && value[i + 1] == '\n')));
            if (id != kHeaderContentType && id != kHeaderContentDisposition) s += value;
        }
        s += "|";
        NqMidUnref(v);
    }
    MimeHeaderIterFree(it);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    std::vector<char> block(data, data + size);
    NqMID* list = MimeHeaderNew();
    int32_t taken = MimeHeaderParse(list, block.data(), int32_t(block.size()), 0, 0);
    check(taken >= 0 && size_t(taken) <= size);
    NqMID* text = MimeHeaderToText(list);
    int32_t n = NqMidGetSize(text);
    check(n >= 3 && n - 3 <= MimeHeaderGetTextLength(list));
    const char* t = static_cast<const char*>(NqMidLock(text));
    std::vector<char> copy(t, t + n - 1);
    NqMidUnlock(text);
    NqMID* again = MimeHeaderNew();
    int32_t taken2 = MimeHeaderParse(again, copy.data(), int32_t(copy.size()), 0, 0);
    std::string a = entries(list), b = entries(again);
    if (a.empty())
        check(taken2 == 0);
    else
        check(taken2 == int32_t(copy.size()) && a == b);
    // The raw lines cut one by one by their names: each is found, and the text form stays
    // within the text length until the raw entry goes with its last line.
    for (int32_t guard = 0; guard < 200 && MimeHeaderSetP(list, kHeaderRaw); guard++) {
        NqMID* raw = MimeHeaderGet(list, kHeaderRaw);
        const char* p = static_cast<const char*>(NqMidLock(raw));
        std::string first(p, strnlen(p, size_t(NqMidGetSize(raw))));
        NqMidUnlock(raw);
        NqMidUnref(raw);
        std::string name = first.substr(0, first.find(':'));
        if (name.empty() || name.size() == first.size()) break;
        NqMID* value = MimeHeaderGetRaw(list, name.c_str());
        check(value != nullptr);
        NqMidUnref(value);
        check(MimeHeaderRemoveRaw(list, name.c_str()) == 1);
        NqMID* cut = MimeHeaderToText(list);
        check(NqMidGetSize(cut) - 3 <= MimeHeaderGetTextLength(list));
        NqMidUnref(cut);
    }
    char small[64];
    int32_t length = MimeHeaderListText(list, small, sizeof small);
    check(length == -1 || (length >= 0 && size_t(length) == strlen(small)));
    MimeHeaderFree(again);
    MimeHeaderFree(list);
    NqMidUnref(text);
    return 0;
}
