// The markup bridge: a management document the device port was handed (its markup, as the Java
// side received it) compiled and given to the management module as a compiled document.
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/mmc/mmc.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/mmc/nq_mmc.h"
#include "ruda/arm/cpu.h"

namespace {
constexpr uint8_t kTypeMmcWbxml = 3; // a compiled management document
} // namespace

int32_t NqMMCRunDocument(const uint8_t* document, int32_t length) {
    if (!document || length <= 0) return -1;
    NqMID* copy = NqMidFromBytes(document, length, 0);
    if (!copy) return -1;
    // Markup the compiler cuts at its limit would run only some of its commands: refused whole.
    int32_t leftOut = 0;
    bool taken = false;
    if (CompileMarkup(0, copy, &leftOut) == 0 && leftOut == 0) {
        RequestResult result{};
        result.entityMID = ptr_word(copy);
        result.type = kTypeMmcWbxml;
        taken = MmcStartRequest(&result);
    }
    NqMidUnref(copy);
    return taken ? 0 : -1;
}
