// The voice-tag natives' shared state: the tag list, the recogniser's platform callbacks, the
// listening request and the recogniser thread's run.
#pragma once

#include "kits/voicetag/voicetag.h"

struct VoiceTagRecord {
    char* name;
    u8* template_block; // VT_TEMPLATE_BYTES
    VoiceTagRecord* next;
};

// Newest first.
extern VoiceTagRecord* voicetag_list;
// The recogniser's callbacks.
extern const VtPlatform voicetag_platform;

struct VoiceListening {
    u32 seconds;
    VtRequest request;
    s32 status; // 0 done, 1 too soft, 2 too soon, 3 too noisy, 4 too long, 5 error; -1 closed
};
extern VoiceListening voicetag_listening;
extern u8 voicetag_alternate;

// One listening run on the recogniser thread; the caller waits for it.
void voicetag_run_listening();
// The status of a listening run's result code.
s32 voicetag_status_of(u32 result);
// The trained template the recogniser handed over last.
extern u8 voicetag_trained[VT_TEMPLATE_BYTES];
// A tag's name: the first record of that name, or null.
VoiceTagRecord* voicetag_find(const char* name);
// PCM capture on the capture route, and the route given back once the capture has ended.
s32 voicetag_capture_start();
void voicetag_capture_done();
