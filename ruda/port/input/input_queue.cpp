// Input queues: event records from the zone "InputEvent", the modifier and lock keys, the
// digit-remapping and compose modes, pointer press, release, click, move and drag with click
// counting, and the remap table.
#include <cstring>

#include "ruda/port/board/keytone.h"
#include "ruda/port/board/power.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/input/input.h"
#include "ruda/port/lib/mnemonic.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/mem/zone.h"

InputQueue* input_system_queue;

namespace {

Zone* g_zone;
LockWord g_zone_lock, g_system_lock;
bool g_digit_remap, g_compose;
char g_compose_buf[16];
u32 g_compose_len;

constexpr u32 kLockable = 0x430;
constexpr u32 kNoMemory = 0x80114000u;

u16 digit_remapped(u16 c) {
    if (c == '-') return 0xE04B;
    if (c == '0') return 0xE04A;
    if (c >= '1' && c <= '9') return u16(0xE041 + (c - '1'));
    if (c == '=') return 0xE04C;
    return c;
}

void queue_event(InputQueue* q, u32 type, u32 key_code, u32 character) {
    InputEvent* e = input_event_alloc(q);
    if (is_error_ptr(e)) return;
    e->type = u16(type);
    e->key_code = u16(key_code);
    e->character = u16(character);
    input_queue_put(q, e);
}

// Under the queue lock: one pointer event with the caller's time.
bool pointer_event(InputQueue* q, u32 type, u32 button, u8 clicks, u64 time) {
    if (!g_zone) return false;
    auto* e = static_cast<InputEvent*>(zone_alloc(g_zone));
    if (is_error_ptr(e)) return false;
    e->state = q->state;
    e->x = u16(q->position);
    e->y = u16(q->position >> 16);
    e->type = u16(type);
    e->key_code = u16(button);
    e->click_count = clicks;
    e->time = time ? time : ticks_now();
    if (msgq_put(&q->events, e)) zone_free(g_zone, e);
    return true;
}

} // namespace

InputQueue* input_queue_create(u32 capacity) {
    lock_acquire(&g_zone_lock);
    if (!g_zone) {
        Zone* z = zone_create(sizeof(InputEvent), "InputEvent");
        if (!is_error_ptr(z)) g_zone = z;
    }
    lock_release(&g_zone_lock);
    if (!g_zone) return reinterpret_cast<InputQueue*>(uptr(kNoMemory));
    auto* q = static_cast<InputQueue*>(emalloc(sizeof(InputQueue)));
    if (!q) return reinterpret_cast<InputQueue*>(uptr(kNoMemory));
    memset(q, 0, sizeof *q);
    q->lockable = kLockable;
    q->click_interval = 3250000;
    u32 rc = msgq_init(&q->events, capacity ? capacity : 256);
    if (rc) {
        efree(q);
        return reinterpret_cast<InputQueue*>(uptr(rc));
    }
    return q;
}

void input_queue_destroy(InputQueue* q) {
    msgq_close(&q->events, [](void* item) { zone_free(g_zone, item); });
    efree(q);
}

void input_system_queue_init() {
    lock_acquire(&g_system_lock);
    if (!input_system_queue) {
        InputQueue* q = input_queue_create(256);
        if (!is_error_ptr(q)) input_system_queue = q;
    }
    lock_release(&g_system_lock);
}

InputEvent* input_event_alloc(InputQueue* q) {
    auto* e = static_cast<InputEvent*>(zone_alloc(g_zone));
    if (is_error_ptr(e)) return e;
    e->state = q->state;
    e->x = u16(q->position);
    e->y = u16(q->position >> 16);
    return e;
}

void input_event_free(InputQueue*, InputEvent* e) {
    zone_free(g_zone, e);
}

void input_queue_put(InputQueue* q, InputEvent* e) {
    if (!e->time) e->time = ticks_now();
    if (msgq_put(&q->events, e)) zone_free(g_zone, e);
}

InputEvent* input_queue_get(InputQueue* q) {
    return static_cast<InputEvent*>(msgq_get(&q->events));
}

void input_post_mmgr_event(u32 code) {
    input_system_queue_init();
    InputQueue* q = input_system_queue;
    if (!q) return;
    InputEvent* e = input_event_alloc(q);
    if (is_error_ptr(e)) return;
    e->type = INPUT_MMGR;
    e->key_code = u16(code);
    e->time = ticks_now();
    if (msgq_put_head(&q->events, e)) zone_free(g_zone, e);
}

void input_post_key(InputQueue* q, u32 type, u32 key_code, u32 character) {
    if (type != INPUT_KEY_PRESS && type != INPUT_KEY_RELEASE && type != INPUT_KEY_REPEAT) return;
    if (!key_code) key_code = character;
    if (key_code >= 0xE000 && key_code <= 0xE014) {
        u32 bit = 1u << (key_code - 0xE000);
        lock_acquire(&q->lock);
        if (type != INPUT_KEY_RELEASE) {
            if ((q->lockable & bit) && (q->state & bit))
                q->state &= ~bit;
            else
                q->state |= bit;
        } else if (!(q->lockable & bit)) {
            q->state &= ~bit;
        }
        lock_release(&q->lock);
        character = 0xFFFF;
    } else {
        eac_keytone(type != INPUT_KEY_RELEASE, character);
    }
    if (key_code == 0xE06B) {
        if (type == INPUT_KEY_PRESS) g_digit_remap = true;
        return;
    }
    if (key_code == 0xE06F) {
        if (type == INPUT_KEY_PRESS) {
            g_compose = true;
            g_compose_len = 0;
        }
        return;
    }
    if (g_digit_remap) {
        u16 c = digit_remapped(u16(character));
        if (c != character) {
            character = c;
            key_code = 0;
        }
    }
    if (g_compose && type == INPUT_KEY_PRESS && character != 0xFFFF) {
        u8 utf[4];
        int n = utf16_encode_char(utf, u16(character));
        if (g_compose_len + u32(n) > sizeof g_compose_buf) g_compose_len = 0;
        memcpy(g_compose_buf + g_compose_len, utf, u32(n));
        g_compose_len += u32(n);
        int c = mnemonic_lookup(g_compose_buf, g_compose_len);
        if (c < -1) return; // more characters needed
        g_compose = false;
        g_compose_len = 0;
        if (c == -1) {
            key_code = 0;
        } else {
            queue_event(q, INPUT_KEY_PRESS, u32(c), u32(c));
            queue_event(q, INPUT_KEY_RELEASE, u32(c), u32(c));
            return;
        }
    }
    if (board_key_filter(key_code ? key_code : character)) return;
    queue_event(q, type, key_code, character);
}

void input_post_pointer(InputQueue* q, u32 buttons, u32 position, u64 time) {
    lock_acquire(&q->lock);
    bool ok = true;
    if (position != q->position) {
        q->position = position;
        bool held = q->state & (0xFu << 17);
        ok = pointer_event(q, held ? INPUT_POINTER_DRAG : INPUT_POINTER_MOVE, q->last_button, 0, time);
        q->click_count = 0;
        q->moved = 0xFu << 17;
    }
    for (u32 i = 1; ok && i <= 4; i++) {
        u32 bit = 1u << (16 + i);
        if ((buttons & bit) == (q->state & bit)) continue;
        q->state ^= bit;
        u32 code = 0xE010 + i;
        if (q->state & bit) {
            u64 now = time ? time : ticks_now();
            if (q->press_time[i - 1] && now - q->press_time[i - 1] < q->click_interval)
                q->click_count++;
            else
                q->click_count = 1;
            q->press_time[i - 1] = now;
            q->last_button = u16(code);
            q->moved &= ~bit;
            ok = pointer_event(q, INPUT_POINTER_PRESS, code, q->click_count, time);
        } else {
            ok = pointer_event(q, INPUT_POINTER_RELEASE, code, 0, time);
            q->last_button = 0;
            if (ok && !(q->moved & bit)) ok = pointer_event(q, INPUT_POINTER_CLICK, code, q->click_count, time);
        }
    }
    lock_release(&q->lock);
}

void input_set_remap(InputQueue* q, const u16* pairs) {
    u32 n = 0;
    while (pairs[n])
        n++;
    q->remap = pairs;
    q->remap_length = n;
}

void input_apply_remap(InputQueue* q, InputEvent* e, const u16* pairs, u32 count) {
    if (!pairs) {
        pairs = q->remap;
        count = q->remap_length / 2;
    }
    u16 c = e->character;
    for (u32 i = 0; pairs && i < count; i++)
        if (c == pairs[2 * i]) {
            c = pairs[2 * i + 1];
            e->key_code = c;
        }
    e->character = c;
    if (!e->key_code) e->type = INPUT_MMGR;
}
