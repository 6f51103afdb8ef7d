// The memory manager's diagnostic commands.
#include <cstdlib>
#include <cstring>

#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

void nq_reclaim_touch();

namespace {

bool number(const char* w, int32_t* v) {
    if (!w || !*w) return false;
    char* end = nullptr;
    long n = strtol(w, &end, 0);
    if (*end) return false;
    *v = int32_t(n);
    return true;
}

} // namespace

// Answers 1 when the command was known and its words fit, else 0.
int32_t NqMemDebugCommand(int32_t count, const char* const* words) {
    if (count < 1 || !words || !words[0]) return 0;
    const char* cmd = words[0];
    if (strcmp(cmd, "reclaim") == 0) {
        int32_t bytes, severity;
        if (count != 3 || !number(words[1], &bytes) || !number(words[2], &severity)) return 0;
        NqMemReclaim(bytes, severity);
        return 1;
    }
    if (strcmp(cmd, "reclaimers") == 0) {
        nq_reclaim_touch();
        return 1;
    }
    if (strcmp(cmd, "NqIHeapFree") == 0) {
        int32_t ignored;
        if (count > 2 || (count == 2 && !number(words[1], &ignored))) return 0;
        NqMemReclaimAll();
        return 1;
    }
    if (strcmp(cmd, "test") == 0) {
        int32_t size = 307200;
        if (count >= 2 && !number(words[1], &size)) return 0;
        if (size <= 0) return 0;
        uint32_t got = uint32_t(size);
        NqMidRegion* r = NqMidCreateDetachedRegion(&got);
        if (!r) return 0;
        NqMID* m = NqMidAllocInRegion(r, 100);
        NqMidDelete(m);
        NqMidAdoptRegion(r);
        return 1;
    }
    return 0;
}
