// The content layer's start and stop.
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_content_service.h"

// The content service registers here; the audio reader starts and stops with its module.
void NqContent_Start() {
    NqContentService_Register();
}

void NqContent_Stop() {}
