// The management document's reader and runner on arbitrary bytes: every document that opens is
// run against a store kept here (a few keys) on a fixed clock and answered into a small and a
// large buffer. The reply never runs past its buffer, ends with its NUL, and no read brings a
// secret of the store back.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/mmc/mmc.h"
#include "tests/fuzz/nq_fuzz_core.h"

// What the runner's default store would call: not reached with the store below.
#include "browser/engine/glue/tv_glue.h"
NqMID* TVConfigGetValue(const char*, const char*, ...) {
    __builtin_trap();
}
int32_t TVConfigSetValue(const char*, NqMID*, const char*, ...) {
    __builtin_trap();
}
int32_t TVConfigDeleteValue(const char*, const char*, ...) {
    __builtin_trap();
}
int32_t TVConfigCommit(const char*, const char*) {
    __builtin_trap();
}
// The system clock: the runner's clock is set below.
#include "browser/framework/common/nq_timeutil.h"
uint32_t nq_timeutil_GetMilliseconds() {
    return 0;
}

namespace {

using nq_fuzz::check;

int32_t read(const char* key, char* out, int32_t room) {
    if (strstr(key, "password")) {
        snprintf(out, size_t(room), "%s", "SECRETWORD");
        return kMmcOk;
    }
    if (strcmp(key, "browser:psa.idletime") == 0) {
        snprintf(out, size_t(room), "%s", "120");
        return kMmcOk;
    }
    return kMmcKnownEmpty;
}
int32_t write(const char*, const char*) {
    return kMmcOk;
}
int32_t commit() {
    return kMmcOk;
}
const MmcStore kStore = {read, write, commit};
uint32_t clock_ms() {
    return 1000;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    MmcSetStore(&kStore);
    MmcSetClock(clock_ms);
    if (size && (data[0] & 1)) MmcReset(); // else the session of the last input goes on
    static MmcDocument doc;
    if (!MmcReadDocument(data, int32_t(size), &doc)) return 0;
    check(doc.count >= 0 && doc.count <= kMmcMaxCommands);
    static char small[64], large[65536];
    if (MmcRunDocument(&doc, large, int32_t(sizeof large)))
        check(memchr(large, 0, sizeof large) != nullptr);
    for (int32_t i = 0; i < doc.count; i++)
        check(!doc.elements[i].readHasValue || strcmp(doc.elements[i].readValue, "SECRETWORD"));
    MmcWriteXmlReply(&doc, MmcSessionId(), small, int32_t(sizeof small));
    check(memchr(small, 0, sizeof small) != nullptr);
    return 0;
}
