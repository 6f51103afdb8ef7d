// The suite's locks, semaphores and thread-local storage over the device layer. The lock and
// semaphore classes may be static objects: their kernel objects are set up through the start-up
// queue (NqInitObject::DeferUntilInit), so a constructor that runs before the framework starts
// never touches the kernel.
#pragma once

#include <cstdint>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "ruda/klvn/devlayer/devlayer.h"

// A lightweight lock, not recursive: one atomic swap when free.
class NqCriticalSection {
  public:
    NqCriticalSection();
    ~NqCriticalSection() {}
    void enter() { DevLockAcquire(&fLock); }
    void leave() { DevLockRelease(&fLock); }
    NqCriticalSection(const NqCriticalSection&) = delete;
    NqCriticalSection& operator=(const NqCriticalSection&) = delete;

  private:
    volatile DevLock fLock = 0;
    NqInitDeferred fDeferred;
};

// A recursive lock.
class NqMutex {
  public:
    NqMutex();
    ~NqMutex();
    void lock() { DevMonitorEnter(&fMonitor); }
    void unlock() { DevMonitorExit(&fMonitor); }
    NqMutex(const NqMutex&) = delete;
    NqMutex& operator=(const NqMutex&) = delete;

  private:
    volatile DevMonitor fMonitor = 0;
    NqInitDeferred fDeferred;
};

class NqSemaphore {
  public:
    explicit NqSemaphore(int32_t count = 0);
    ~NqSemaphore();
    bool Wait() { return DevSemaphoreWait(fHandle) != 0; } // false: the first wait was interrupted
    void Signal() { DevSemaphoreSignal(fHandle); }
    NqSemaphore(const NqSemaphore&) = delete;
    NqSemaphore& operator=(const NqSemaphore&) = delete;

  private:
    static void Create(void* self);
    DevSemaphore fHandle = nullptr;
    int32_t fCount;
    NqInitDeferred fDeferred;
};

// Signals between two waits collapse into one.
class NqWakeSemaphore {
  public:
    explicit NqWakeSemaphore(bool signalled = false);
    ~NqWakeSemaphore();
    void Signal();
    void Wait();
    NqWakeSemaphore(const NqWakeSemaphore&) = delete;
    NqWakeSemaphore& operator=(const NqWakeSemaphore&) = delete;

  private:
    static void Create(void* self);
    DevSemaphore fHandle = nullptr;
    volatile int32_t fPending;
    NqInitDeferred fDeferred;
};

// Stack guards of a lock that the function takes and releases itself: on the normal path the
// destructor only unlinks; an exception that passes releases the lock (Cleanup).
class NqAutoCriticalSection : public NqStackCleanup {
  public:
    explicit NqAutoCriticalSection(NqCriticalSection* lock) : fLock(lock) {}
    void Cleanup() override;

  private:
    NqCriticalSection* fLock;
};

class NqAutoMutex : public NqStackCleanup {
  public:
    explicit NqAutoMutex(NqMutex* lock) : fLock(lock) {}
    void Cleanup() override;

  private:
    NqMutex* fLock;
};

// A guard that owns a temporary buffer (NqTempAlloc): freed at scope end or when an exception
// passes.
class NqAutoTempBuffer : public NqStackCleanup {
  public:
    explicit NqAutoTempBuffer(void* buffer = nullptr) : fBuffer(buffer) {}
    ~NqAutoTempBuffer() override;
    void* get() const { return fBuffer; }
    void Set(void* buffer) { fBuffer = buffer; }

  private:
    void* fBuffer;
};

using NqTLSKey = DevTLSKey;
inline NqTLSKey NqTLSAlloc() {
    return DevTLSAlloc();
}
inline void NqTLSFree(NqTLSKey key) {
    DevTLSFree(key);
}
inline uintptr_t NqTLSGetValue(NqTLSKey key) {
    return DevTLSGetValue(key);
}
inline void NqTLSSetValue(NqTLSKey key, uintptr_t value) {
    DevTLSSetValue(key, value);
}
inline DevThread NqThreadSelf() {
    return DevThreadSelf();
}

class NqThread {
  public:
    // True when the address lies on the calling thread's stack (at or above the caller's frame,
    // within the largest stack a thread has). Inline: every stack cleanup object asks.
    static bool AddrOnStack(const void* address) {
        volatile char here = 0;
        uintptr_t low = reinterpret_cast<uintptr_t>(&here);
        uintptr_t a = reinterpret_cast<uintptr_t>(address);
        return a >= low - 256 && a - low < kLargestStack;
    }

  private:
    static constexpr uintptr_t kLargestStack = 1u << 20;
};
