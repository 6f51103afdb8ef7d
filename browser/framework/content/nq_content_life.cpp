// The content layer's start and stop.
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_content_service.h"
#include "browser/framework/memory/nq_heap.h"

// The content service registers here (in the framework's heap: a start without the core
// registers nothing); the audio reader starts and stops with its module.
void NqContent_Start() {
    if (NqMemoryManager_Running()) NqContentService_Register();
}

void NqContent_Stop() {}
