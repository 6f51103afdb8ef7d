// The phone library of fuzzed scripts: every call, tone string and phone-book entry is refused
// at once, as when the user says no (the script resumes with the refusal).
#include "browser/engine/browser/wtai/wtai.h"

int32_t WtaiScriptRequest(WtaiFunction function, const char*, const char*, uint32_t user,
                          WtaiDone done) {
    WtaiRequest r{};
    r.function = function;
    if (done) done(user, &r, kWtaiFailed);
    return kWtaiOk;
}
