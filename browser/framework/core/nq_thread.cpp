#include "browser/framework/core/nq_thread.h"

#include "browser/framework/core/init_object.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

void init_lock(void* word) {
    DevLockInit(static_cast<volatile DevLock*>(word));
}
void init_monitor(void* word) {
    DevMonitorInit(static_cast<volatile DevMonitor*>(word));
}
} // namespace

NqCriticalSection::NqCriticalSection() {
    NqInitObject::DeferUntilInit(&fDeferred, init_lock, const_cast<DevLock*>(&fLock));
}

NqMutex::NqMutex() {
    NqInitObject::DeferUntilInit(&fDeferred, init_monitor, const_cast<DevMonitor*>(&fMonitor));
}

NqMutex::~NqMutex() {
    DevMonitorDestroy(&fMonitor);
}

NqSemaphore::NqSemaphore(int32_t count) : fCount(count) {
    NqInitObject::DeferUntilInit(&fDeferred, Create, this);
}

void NqSemaphore::Create(void* self) {
    NqSemaphore* s = static_cast<NqSemaphore*>(self);
    DevSemaphoreCreate(&s->fHandle, s->fCount);
}

NqSemaphore::~NqSemaphore() {
    DevSemaphoreDestroy(fHandle);
}

NqWakeSemaphore::NqWakeSemaphore(bool signalled) : fPending(signalled ? 1 : 0) {
    NqInitObject::DeferUntilInit(&fDeferred, Create, this);
}

void NqWakeSemaphore::Create(void* self) {
    NqWakeSemaphore* s = static_cast<NqWakeSemaphore*>(self);
    DevSemaphoreCreate(&s->fHandle, s->fPending);
}

NqWakeSemaphore::~NqWakeSemaphore() {
    DevSemaphoreDestroy(fHandle);
}

void NqWakeSemaphore::Signal() {
    if (DevAtomicAdd(&fPending, 1) == 1) DevSemaphoreSignal(fHandle);
}

void NqWakeSemaphore::Wait() {
    DevSemaphoreWait(fHandle);
    DevAtomicSwap(&fPending, 0);
}

void NqAutoCriticalSection::Cleanup() {
    fLock->leave();
    NqStackCleanup::Cleanup();
}

void NqAutoMutex::Cleanup() {
    fLock->unlock();
    NqStackCleanup::Cleanup();
}

NqAutoTempBuffer::~NqAutoTempBuffer() {
    if (fBuffer) NqTempFree(fBuffer);
}

