// WTAI URLs from any bytes: the first byte picks the function (make call, send tones, add an
// entry), the rest is the text after its prefix. A parse that holds gives values that pass the
// function's own checks and a result variable that is set and read back for each result code;
// a parse that fails leaves no handle behind. The parameter lists alone are decoded with one and
// two parameters.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/browser/wtai/wtai.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/framework/memory/nq_mid.h"
#include "tests/fuzz/nq_fuzz_core.h"

void NqAssertFailed(const char*, const char*, int32_t) {}

// The engine glue's handles on the suite's handles.
NqMID* GlueMemAlloc(int32_t size, int32_t) {
    NqMID* m = NqMidNew(size);
    memset(NqMidLock(m), 0, size_t(size));
    NqMidUnlock(m);
    return m;
}
void* GlueMemLock(NqMID* mid) {
    return NqMidLock(mid);
}
void GlueMemUnlock(NqMID* mid) {
    NqMidUnlock(mid);
}
void GlueMemRelease(NqMID* mid) {
    NqMidUnref(mid);
}
NqMID* GlueMemNewFromBytes(const void* bytes, int32_t count) {
    NqMID* m = NqMidNew(count);
    memcpy(NqMidLock(m), bytes, size_t(count));
    NqMidUnlock(m);
    return m;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    if (size < 1) return 0;
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    rest = rest.substr(0, rest.find('\0'));
    WtaiFunction function = WtaiFunction(data[0] % 3);
    WtaiRequest r;
    int32_t status = WtaiUrlParse(function, rest.c_str(), &r);
    nq_fuzz::check(status == kWtaiOk || status == kWtaiInvalid);
    if (status == kWtaiOk) {
        nq_fuzz::check(WtaiValuesValid(&r));
        nq_fuzz::check(strlen(r.resultVar) < sizeof r.resultVar);
        nq_fuzz::check(!strchr(r.value[function == kWtaiAddEntry ? 1 : 0], '!'));
        if (r.resultVar[0]) {
            NqMID* vars = nullptr;
            for (int32_t code : {0, -1, -108, -200}) {
                if (!WtaiSetResultVar(r.resultVar, code, &vars))
                    continue; // a name the list refuses
                const char* v = VarsFindValueAny(vars, r.resultVar);
                nq_fuzz::check(v && (code == 0 ? !*v : std::to_string(code) == v));
            }
            if (vars) NqMidUnref(vars);
        }
    }
    for (int32_t count = 1; count <= 2; count++) {
        NqMID* out[2];
        if (!WtaiParseParams(rest.c_str(), count, out)) {
            nq_fuzz::check(!out[0] && !out[1 % count]);
            continue;
        }
        for (int32_t i = 0; i < count; i++) {
            const char* text = static_cast<const char*>(NqMidLock(out[i]));
            nq_fuzz::check(strlen(text) < size_t(NqMidGetSize(out[i])));
            NqMidUnlock(out[i]);
            NqMidUnref(out[i]);
        }
    }
    return 0;
}
