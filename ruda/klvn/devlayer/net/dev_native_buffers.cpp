// The buffers lent to the Java side: 16 slots under a lock word; a handle is the slot's
// generation (never 0) above its number, so a returned handle never names the next loan.
#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

constexpr uint32_t kSlots = 16;

struct Loan {
    uint8_t* data;
    uint32_t size;
    uint32_t generation; // odd while lent
};

Loan g_loans[kSlots];
volatile DevLock g_lock;
bool g_lock_ready;

struct Held {
    Held() {
        if (!g_lock_ready) {
            DevLockInit(&g_lock);
            g_lock_ready = true;
        }
        DevLockAcquire(&g_lock);
    }
    ~Held() { DevLockRelease(&g_lock); }
};

Loan* loan_of(uint32_t handle) {
    uint32_t slot = (handle & 0xFF) - 1;
    if (slot >= kSlots) return nullptr;
    Loan* l = &g_loans[slot];
    return (l->generation & 1) && l->generation == handle >> 8 ? l : nullptr;
}

} // namespace

uint32_t DevNativeBufferLend(void* data, uint32_t size) {
    if (!data && size) return 0;
    Held held;
    for (uint32_t i = 0; i < kSlots; i++) {
        Loan& l = g_loans[i];
        if (l.generation & 1) continue;
        l.generation = (l.generation + 1) & 0xFFFFFF;
        if (!(l.generation & 1)) l.generation = 1;
        l.data = static_cast<uint8_t*>(data);
        l.size = size;
        return l.generation << 8 | (i + 1);
    }
    return 0;
}

void DevNativeBufferReturn(uint32_t handle) {
    Held held;
    if (Loan* l = loan_of(handle)) {
        l->generation++; // even: free
        l->data = nullptr;
        l->size = 0;
    }
}

uint8_t* DevNativeBufferRange(uint32_t handle, int32_t offset, int32_t length) {
    if (offset < 0 || length < 0) return nullptr;
    Held held;
    Loan* l = loan_of(handle);
    if (!l || uint64_t(offset) + uint64_t(length) > l->size) return nullptr;
    return l->data + offset;
}
