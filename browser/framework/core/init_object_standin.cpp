// Stand-in for the initialisation system until the life cycle exists: the start-up queue only.
// InitToLevel runs the queued work once, in order, and from then on work runs at once.
#include "browser/framework/core/init_object.h"

#include "browser/framework/core/nq_assert.h"

namespace {
constexpr int kQueued = 128;
struct Deferred {
    NqInitObject::DeferredProc proc;
    void* argument;
};
Deferred g_queue[kQueued];
int g_count;
bool g_running;
} // namespace

void NqInitObject::DeferUntilInit(DeferredProc proc, void* argument) {
    if (g_running) {
        proc(argument);
        return;
    }
    if (!NQ_CHECK_MSG(g_count < kQueued, "start-up queue full")) {
        proc(argument);
        return;
    }
    g_queue[g_count++] = {proc, argument};
}

void NqInitObject::InitToLevel(int32_t) {
    if (g_running) return;
    g_running = true;
    for (int i = 0; i < g_count; i++)
        g_queue[i].proc(g_queue[i].argument);
    g_count = 0;
}

bool NqInitObject::Running() {
    return g_running;
}
