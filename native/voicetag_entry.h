// What the kernel's start calls in the voice-tag natives: the init routine that starts the
// recogniser thread. Images without the natives take the kernel's empty stand-in.
#pragma once

void voicetag_thread_init();
