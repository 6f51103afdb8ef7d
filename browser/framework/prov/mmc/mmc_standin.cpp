// Stand-in for remote management until its module lands: it counts the documents and the
// exchanges' calls it is given and answers 0 (or takes the data).
#include "browser/framework/prov/mmc/nq_mmc.h"

namespace {
int32_t g_documents, g_last_length, g_taken, g_pending, g_content_ids;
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

int32_t NqMMCRunDocument(const uint8_t* document, int32_t length) {
    if (!document || length <= 0) return -1;
    g_documents++;
    g_last_length = length;
    return 0;
}

int32_t nq_mmc_standin_documents(int32_t* lastLength) {
    if (lastLength) *lastLength = g_last_length;
    return g_documents;
}
