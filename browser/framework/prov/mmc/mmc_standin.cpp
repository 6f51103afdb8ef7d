// Stand-in for the management module's side of an exchange until the module runs its commands
// on the exchange's provisioning session: it counts the exchanges' calls it is given and
// answers 0 (or takes the data).
#include "browser/framework/prov/mmc/nq_mmc.h"

namespace {
int32_t g_taken, g_pending, g_content_ids;
int16_t g_abort;
} // namespace

bool NqMMCModuleTake(NqMMCProv*, NqMID* data) {
    if (!data) return false;
    g_taken++;
    return true;
}

void NqMMCRunPending(NqMMCProv*) {
    g_pending++;
}

void NqMMCAbortExchange(NqMMCProv*, int16_t code) {
    g_abort = code;
}

int32_t NqMMCNewContentId() {
    return ++g_content_ids;
}

int32_t nq_mmc_standin_exchange(int32_t* pendingRuns, int16_t* lastAbort) {
    if (pendingRuns) *pendingRuns = g_pending;
    if (lastAbort) *lastAbort = g_abort;
    return g_taken;
}

