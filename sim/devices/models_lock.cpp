// The lock shared by the models that raise interrupts: a register access on the processor's
// thread and a timed event on the clock thread never interleave inside them.
#include <mutex>

#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {
std::recursive_mutex g_models;
}

std::recursive_mutex& models_mutex() {
    return g_models;
}

void models_lock() {
    g_models.lock();
}
void models_unlock() {
    g_models.unlock();
}

} // namespace sim
