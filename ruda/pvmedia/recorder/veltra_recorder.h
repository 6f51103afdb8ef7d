// The recorder handle: one per Java recorder object. Every operation runs on the calling Java
// thread, posts numbered requests to the handle's engine thread and blocks until each is
// answered. What the engine learns on its own (recording started, paused, the size limit
// reached, an engine error) is queued as an event that one Java event thread fetches with
// veltra_recorder_next_event.
#pragma once

#include "ruda/port/types.h"

struct MediaObject;
struct VeltraRecorder;

// Operation results.
enum : s32 {
    RECORDER_OK = 0,
    RECORDER_NO_THREAD = 1,   // the engine thread could not be created or the engine built
    RECORDER_NO_EVENTS = 2,   // no memory for the event pool
    RECORDER_BAD_STATE = 3,   // not allowed in the current state
    RECORDER_FAILED = 4,      // a request failed
    RECORDER_INTERRUPTED = 5, // the wait for a reply was interrupted
};

// Public states as Java sees them.
enum : s32 {
    RECORDER_PUBLIC_OPENED = 1,
    RECORDER_PUBLIC_PREPARED = 2,
    RECORDER_PUBLIC_RECORDING = 4,
    RECORDER_PUBLIC_PAUSED = 5,
    RECORDER_PUBLIC_CLOSED = 8,
};

// Event codes; values are milliseconds (a duration or the wall-clock time).
enum : s32 {
    RECORDER_EVENT_END = 2,        // the engine closed or the events ended
    RECORDER_EVENT_SIZE_LIMIT = 6, // stopped because the file reached its maximum size
    RECORDER_EVENT_ERROR = 7,
    RECORDER_EVENT_INFO = 8,
    RECORDER_EVENT_STARTED = 9,        // started or resumed, with the recorded duration
    RECORDER_EVENT_PAUSED = 10,        // with the recorded duration
    RECORDER_EVENT_FAILED_STATE = 203, // a request answered status 2, with the duration
    RECORDER_EVENT_FAILED = 205,       // any other failed request, with the duration
};

constexpr u32 RECORDER_EVENT_RECORDS = 128;
constexpr s32 RECORDER_NO_MAX_SIZE = -1, RECORDER_MAX_SIZE_OFF = 0x7FFFFFFF;
constexpr u32 RECORDER_OUTPUT_MAX = 1024;    // UTF-16 units of the output name
constexpr s32 RECORDER_METADATA_STRINGS = 6; // indexes 0-5; the seventh is the extra string

struct RecorderEvent {
    s32 code;
    s64 value;
};

// Null when memory is short. The owner keys the engine thread's registration.
VeltraRecorder* veltra_recorder_create(MediaObject* owner);
// Runs the deleting destructor; waits until the engine thread has ended. Null is ignored.
void veltra_recorder_destroy(VeltraRecorder* s);

s32 veltra_recorder_set_video_bitrate(VeltraRecorder* s, s32 bps); // 0: the default
s32 veltra_recorder_open(VeltraRecorder* s, bool audio, bool video);
s32 veltra_recorder_start_engine(VeltraRecorder* s, bool audio, bool video);
s32 veltra_recorder_open_engine(VeltraRecorder* s);
// The output file name in UTF-16.
s32 veltra_recorder_set_output(VeltraRecorder* s, const u16* chars, u32 length);
s32 veltra_recorder_set_max_size(VeltraRecorder* s, s32 bytes);
// Clip strings 0-5; other indexes are ignored.
void veltra_recorder_set_metadata(VeltraRecorder* s, s32 index, const u16* chars, u32 length);
void veltra_recorder_set_extra_metadata(VeltraRecorder* s, const u16* chars, u32 length);
s32 veltra_recorder_prepare(VeltraRecorder* s);
s32 veltra_recorder_start(VeltraRecorder* s); // also resumes a paused recording
s32 veltra_recorder_pause(VeltraRecorder* s);
s32 veltra_recorder_stop(VeltraRecorder* s);
s32 veltra_recorder_reset(VeltraRecorder* s);
s32 veltra_recorder_close(VeltraRecorder* s);        // always 0
s32 veltra_recorder_close_status(VeltraRecorder* s); // closes; the last reply status
// Blocks for the next event; {2 or 7, wall-clock ms} when the wait is interrupted.
RecorderEvent veltra_recorder_next_event(VeltraRecorder* s);
void veltra_recorder_end_events(VeltraRecorder* s);  // queues event 2 with the wall-clock time
s64 veltra_recorder_get_duration(VeltraRecorder* s); // ms; 0 without an engine
s32 veltra_recorder_public_state(const VeltraRecorder* s);

// Engine-thread side.
void veltra_recorder_complete(VeltraRecorder* s, s32 code, s32 status, s32 v0, s32 v1, s32 v2,
                              s32 v3);
void veltra_recorder_queue_event(VeltraRecorder* s, s32 code, s64 value);
// Adjusts the state for the event, then queues the events Java is told of.
void veltra_recorder_engine_event(VeltraRecorder* s, s32 code, s64 value);
