// A registry of factories under its own lock: registered last is asked first, and the first that
// answers with something wins. Views, layouts and inputers keep their factories in one.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_thread.h"

template <typename Factory, int32_t Capacity = 16> class NqFactoryList {
  public:
    // A full list keeps what it has and answers false.
    bool add(Factory factory) {
        if (!factory) return true;
        fLock.enter();
        bool room = fCount < Capacity;
        if (room) fFactories[fCount++] = factory;
        fLock.leave();
        return room;
    }
    // The newest registration of the factory goes.
    void remove(Factory factory) {
        fLock.enter();
        for (int32_t i = fCount - 1; i >= 0; i--)
            if (fFactories[i] == factory) {
                for (int32_t j = i; j + 1 < fCount; j++)
                    fFactories[j] = fFactories[j + 1];
                fCount--;
                break;
            }
        fLock.leave();
    }
    void clear() {
        fLock.enter();
        fCount = 0;
        fLock.leave();
    }
    // The first non-null answer of the factories, newest first, or null.
    template <typename... Args> auto ask(Args... args) {
        decltype(fFactories[0](args...)) made = nullptr;
        fLock.enter();
        for (int32_t i = fCount - 1; i >= 0 && !made; i--)
            made = fFactories[i](args...);
        fLock.leave();
        return made;
    }

  private:
    Factory fFactories[Capacity] = {};
    int32_t fCount = 0;
    NqCriticalSection fLock;
};
