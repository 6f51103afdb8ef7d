// The content layer's start and stop, and its lock.
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_content_internal.h"
#include "browser/framework/content/nq_content_service.h"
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

// The content service registers here; the audio reader starts and stops with its module.
void NqContent_Start() {
    NqContentService_Register();
}

void NqContent_Stop() {}
