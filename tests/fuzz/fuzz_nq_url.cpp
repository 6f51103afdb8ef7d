// A service request's URL of any bytes: the splitter must stay inside the text, and what it
// stores must agree with a plain reading of it (the scheme before the first ':', the query after
// the first '?' after it, no decoded piece longer than its source, a refused query only past the
// parameter limit). The heap must stay sound.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

// The time formats read no system texts here.
bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

namespace {
void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool same(const char* a, const std::string& b) {
    return a && b == a;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    NqSetCurrAppCtx(0);
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0')); // the URL is a C string
    {
        NqServiceEvent e(NqServiceEvent::kRequest, nullptr, 0, 0);
        bool ok = e.setURL(text.c_str());
        check(same(e.getURL(), text));
        size_t colon = text.find(':');
        if (colon == std::string::npos) {
            check(ok && !e.getURLScheme() && !e.getURLPath() && !e.getURLQuery());
        } else {
            check(same(e.getURLScheme(), text.substr(0, colon)));
            size_t question = text.find('?', colon + 1);
            const char* path = e.getURLPath();
            check(path != nullptr);
            if (question == std::string::npos) {
                check(ok && same(path, text.substr(colon + 1)) && !e.getURLQuery());
            } else {
                std::string query = text.substr(question + 1);
                check(same(e.getURLQuery(), query));
                check(strlen(path) <= question - colon - 1);
                size_t pairs = 0;
                for (size_t p = 0; p <= query.size();) {
                    size_t amp = query.find('&', p);
                    if (amp == std::string::npos) amp = query.size();
                    if (amp > p) pairs++;
                    p = amp + 1;
                }
                const NqMetaData* params = e.getURLQueryParams();
                check(ok == (pairs <= size_t(NqServiceEvent::kMaxQueryParams)));
                check(ok == (params != nullptr));
                if (params) {
                    check(size_t(params->count()) <= pairs);
                    for (int32_t i = 0; i < params->count(); i++) {
                        int32_t type, count;
                        const void* value;
                        const char* name =
                            params->getAt(i, &type, &count, &value, nullptr, nullptr);
                        check(name && strlen(name) <= query.size());
                        const char* v = params->findString(name, nullptr);
                        check(v != nullptr);
                    }
                }
            }
        }
    }
    check(NqHeapCheck());
    return 0;
}
