// Key and pointer input: the 32-byte event record, the input queues with their modifier,
// remap and pointer state, the one system input queue, and the key layer above it that adds
// auto-repeat and long-press codes.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/queue/msgq.h"
#include "ruda/port/types.h"

enum : u16 {
    INPUT_MMGR = 0, INPUT_KEY_PRESS = 401, INPUT_KEY_RELEASE = 402, INPUT_KEY_REPEAT = 403,
    INPUT_POINTER_CLICK = 500, INPUT_POINTER_PRESS = 501, INPUT_POINTER_RELEASE = 502,
    INPUT_POINTER_MOVE = 503, INPUT_POINTER_DRAG = 506,
};

struct InputEvent {
    u32 links[2]; // the message queue's
    u64 time;     // ticks; 0: stamped when queued
    u16 type;
    u8 reserved;
    u8 click_count;
    u32 state;
    u16 key_code;
    u16 character;
    u16 x, y;
};
static_assert(sizeof(InputEvent) == 32);

struct InputQueue {
    LockWord lock;
    const u16* remap;
    u32 remap_length; // in 16-bit units
    u32 state;
    u32 lockable;
    u32 moved;
    u32 position; // x low, y high
    u64 click_interval;
    u64 press_time[4];
    u8 click_count;
    u16 last_button;
    MsgQueue events;
};

extern InputQueue* input_system_queue;

InputQueue* input_queue_create(u32 capacity); // or an ErrorCode
void input_queue_destroy(InputQueue* q);
void input_system_queue_init();
InputEvent* input_event_alloc(InputQueue* q); // or an ErrorCode
void input_event_free(InputQueue* q, InputEvent* e);
void input_queue_put(InputQueue* q, InputEvent* e);
InputEvent* input_queue_get(InputQueue* q); // blocks; null when interrupted or closed
void input_post_mmgr_event(u32 code);
void input_post_key(InputQueue* q, u32 type, u32 key_code, u32 character);
void input_post_pointer(InputQueue* q, u32 buttons, u32 position, u64 time);
void input_set_remap(InputQueue* q, const u16* pairs);
void input_apply_remap(InputQueue* q, InputEvent* e, const u16* pairs, u32 count);

// The key layer.
struct KeyRepeatConfig {
    InputQueue* queue;
    u64 repeat_delay, repeat_interval, long_press, second_long_press;
};
extern KeyRepeatConfig key_repeat_config;
extern u8 key_repeat_off; // set by the Java side: no repeat events
void key_repeat_start();
void key_repeat_stop();
void key_event(u32 type, u32 key_code, u32 character, u32 long_code, u32 second_code, u32 key_id,
               u32 press_at_once);
u32 keycode_by_index(u32 index);
u32 keycode_index(u32 code);

