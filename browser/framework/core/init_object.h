// The initialisation system's start-up queue, as the framework core uses it: work that needs
// the kernel runs at once once initialisation runs, and is queued until the first InitToLevel
// before. (The life cycle's classes complete this interface.)
#pragma once

#include <cstdint>

class NqInitObject {
  public:
    using DeferredProc = void (*)(void* argument);
    static void DeferUntilInit(DeferredProc proc, void* argument);
    static void InitToLevel(int32_t level);
    static bool Running();
};
