// The content layer's lock.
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
