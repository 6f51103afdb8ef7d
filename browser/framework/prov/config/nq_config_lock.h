// A configuration lock held for a scope: taken by the constructor, given back by the destructor
// or by an exception that passes (the guard is a stack cleanup object).
#pragma once

#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_thread.h"

class NqConfigLockGuard : public NqStackCleanup {
  public:
    explicit NqConfigLockGuard(NqCriticalSection* lock) : fLock(lock) { fLock->enter(); }
    ~NqConfigLockGuard() override { fLock->leave(); }

  private:
    NqCriticalSection* fLock;
};
