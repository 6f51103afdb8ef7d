// The content layer's start and stop, and its lock.
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_content_internal.h"
#include "browser/framework/core/nq_thread.h"

namespace {
NqCriticalSection gContentLock;
} // namespace

void NqContentLock_Enter() {
    gContentLock.enter();
}

void NqContentLock_Leave() {
    gContentLock.leave();
}

// The content services and the audio reader start and stop with the modules that bring them.
void NqContent_Start() {}

void NqContent_Stop() {}
