// Stand-in for remote management until its module lands: it counts the documents it is given
// and answers 0.
#include "browser/framework/prov/mmc/nq_mmc.h"

namespace {
int32_t g_documents, g_last_length;
} // namespace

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
