// The camera frame dispatcher: the software path's pictures are copied into one of two frame
// slots and a dispatch thread hands each, in turn, to the clients registered in 16 numbered
// client slots (slot 11: the recorder). The dispatcher turns streaming on for the first client
// that wants frames and off after the last, choosing the frame rate.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/omap/3.2/camera-crvl/camera.h"

struct Semaphore;

// A picture as a client receives it: valid only during the callback.
struct CamFrame {
    u32 format; // const CamSize*
    u32 extra;  // always 0: packed lines
    u32 size;   // bytes
    u32 pixels; // the dispatcher's copy
    u64 time;   // ms since the first frame after the start, a multiple of 125
};

struct CamAttachment {
    u32 first, second;
    u16 first_short, second_short;
};

using CamClientCallback = void (*)(CamDevice* camera, CamFrame* frame, u32 argument,
                                   CamAttachment* attachments, u32 count);

struct CamClient {
    u32 callback; // CamClientCallback, 0 when the slot is free
    u32 argument;
    u8 mask, active;
};

enum : u8 { CAM_SLOT_FREE = 0, CAM_SLOT_FULL = 1, CAM_SLOT_BUSY = 2 };
constexpr u32 CAM_CLIENTS = 16, CAM_RECORDER_SLOT = 11;

struct CamDispatch {
    LockWord lock;
    u32 frame_sem; // Semaphore
    CamClient clients[CAM_CLIENTS];
    CamFrame frames[2];
    u64 base_time, last_time;
    u32 client_count, active_count;
    u32 thread;      // KernelThread
    u32 attachments; // CamAttachment table
    s16 attachment_count;
    u8 selected, selection_flag, dispatching, streaming_started, hold, stop, thread_waiting;
    u8 recorder_changed, recorder_present, have_base, have_last, last_filled, next;
    u8 state[2];
};

u32 camdispatch_start(CamDevice* camera);
void camdispatch_stop(CamDevice* camera);
void camdispatch_add_client(CamDevice* camera, u32 slot, u32 active, CamClientCallback callback,
                            u32 argument, u32 mask);
void camdispatch_remove_client(CamDevice* camera, u32 slot);
void camdispatch_set_attachment_count(CamDevice* camera, s32 count);
void camdispatch_set_attachment(CamDevice* camera, s32 index, u32 first, u16 first_short,
                                u16 second_short, u32 second);
void camdispatch_select_attachments(CamDevice* camera, u32 flag, u32 mask);
u32 camdispatch_is_streaming(CamDevice* camera);
CamClientCallback camdispatch_client_callback(CamDevice* camera, u32 slot);
u32 camdispatch_client_argument(CamDevice* camera, u32 slot);
u32 camdispatch_client_active(CamDevice* camera, u32 slot);
u32 camdispatch_client_mask(CamDevice* camera, u32 slot);
void camdispatch_nop(CamDevice* camera, u32 value);
u32 camdispatch_attr_value(u32 value);

// Internal, also for tests.
void camdispatch_reset(CamDispatch* dispatcher);
void camdispatch_update(CamDevice* camera);
void camdispatch_stream_on(CamDevice* camera, u32 mode);
void camdispatch_stream_off(CamDevice* camera);
void camdispatch_frame_in(CamDevice* camera, CamImage* image);
void camdispatch_set_hold(CamDevice* camera, u32 hold);
u32 camdispatch_thread(u32 camera);
// The frame-rate index streaming asks for: the slowest rate above 14 frames per second, or the
// fastest when no other rate above 14 exists.
u32 camdispatch_choose_rate(const u16* rates, u32 count, u32 current);
