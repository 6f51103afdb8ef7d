// The engine's frame/time interface, for a clip with video: the frame of a media time and the
// media time of a frame, per track. Operations in slot order: add a reference, release, query
// another interface, fill a track list, frame to time, time to frame. Times are milliseconds;
// the two mappings answer 1 on success.
#pragma once

#include "ruda/port/types.h"

struct KitUuid {
    u32 data1;
    u16 data2, data3;
    u8 data4[8];
};

// b8a4c3ad-4c08-4962-bb6b-0d623763bd22
constexpr KitUuid KIT_FRAME_TIME_UUID = {
    0xb8a4c3adu, 0x4c08, 0x4962, {0xbb, 0x6b, 0x0d, 0x62, 0x37, 0x63, 0xbd, 0x22}};

constexpr u32 KIT_TRACK_MIME_MAX = 32;

// One track of the clip as the interface describes it.
struct KitTrackInfo {
    char mime_type[KIT_TRACK_MIME_MAX]; // zero-terminated
    u32 track_id;
};

// The caller's storage for the track list: the interface fills at most capacity records.
struct KitTrackList {
    KitTrackInfo* tracks;
    u32 count;
    u32 capacity;
};

class KitFrameTime {
  public:
    virtual void AddRef() = 0;
    virtual void RemoveRef() = 0;
    virtual bool QueryInterface(const KitUuid& uuid, void** out) = 0;
    virtual void GetTrackList(KitTrackList* list) = 0;
    virtual s32 FrameToTime(const KitTrackInfo& track, u32 frame, u32* milliseconds) = 0;
    virtual s32 TimeToFrame(const KitTrackInfo& track, u32 milliseconds, u32* frame) = 0;

  protected:
    ~KitFrameTime() = default; // released, never deleted by its users
};
