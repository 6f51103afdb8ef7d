// Key input for the console (keys and screen taps from the system input queue), its character
// device, and the thread groups of drivers that print on it.
#include <cstring>

#include "ruda/arm/sched/group.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/console/lcdcon_state.h"
#include "ruda/omap/debug/dbgcon.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/input/input.h"
#include "ruda/port/lib/utf.h"

using lcdcon::g;

u32 con_getkey() {
    con_flush();
    InputQueue* q = input_system_queue;
    if (!q) return 0;
    for (;;) {
        InputEvent* e = input_queue_get(q);
        if (!e) return 0;
        u32 type = e->type, ch = e->character, x = e->x, y = e->y;
        input_event_free(q, e);
        if (type == INPUT_KEY_PRESS || type == INPUT_KEY_REPEAT) return ch;
        if (type != INPUT_POINTER_CLICK || !g.display) continue;
        u32 w = g.display->mode.width, h = g.display->mode.height;
        bool l = x<w / 4, rt = x> 3 * w / 4, t = y<h / 4, b = y> 3 * h / 4;
        if (u32(l) + rt + t + b != 1) continue;
        return l ? 0xE0B4 : rt ? 0xE0B5 : t ? 0xE0B2 : 0xE0B3;
    }
}

void con_flush_input() {
    InputQueue* q = input_system_queue;
    while (q && !msgq_is_empty(&q->events)) {
        InputEvent* e = input_queue_get(q);
        if (e) input_event_free(q, e);
    }
}

namespace {

// Key codes are 16 bits wide and the device moves bytes: each key travels as the UTF-8 sequence
// of its code, which the console's line input decodes again (console_getc). The bytes of a key
// that do not fit the reader's buffer wait for its next read.
u8 key_bytes[3];
u32 key_length, key_next;

u8 next_key_byte() {
    if (key_next == key_length) {
        key_length = u32(utf16_encode_char(key_bytes, u16(con_getkey())));
        key_next = 0;
    }
    return key_bytes[key_next++];
}

} // namespace

// The lists are (buffer, length) word pairs ended by a null buffer. Until the console has been
// opened (drivers start before it), its device passes everything on to the kernel debug
// channel's device, so that nothing printed early is lost.
s32 grl_console_transfer(CharDevice*, u32 op, IoVector* output, IoVector* input) {
    if (op != CHARDEV_TRANSFER) return 0;
    if (!g.chars && !g.ready && dbgcon_device.transfer)
        return chardev_transfer(&dbgcon_device, output, input);
    s32 moved = 0;
    if (output) {
        for (const u32* pair = &output->buffer; pair[0]; pair += 2) {
            con_write(word_ptr<const u8>(pair[0]), pair[1]);
            moved += s32(pair[1]);
        }
        con_flush();
    }
    if (input) {
        for (const u32* pair = &input->buffer; pair[0]; pair += 2) {
            u8* d = word_ptr<u8>(pair[0]);
            for (u32 i = 0; i < pair[1]; i++)
                d[i] = next_key_byte();
            moved += s32(pair[1]);
        }
    }
    return moved;
}

ThreadGroup* con_driver_group(const char* name) {
    if (!con_device.transfer) con_device.transfer = fn_word(grl_console_transfer);
    ThreadGroup* group = group_create(&group_init_record);
    if (is_error_ptr(group)) return group;
    u32 saved = group_record_open(group);
    group->name = ptr_word(name);
    group_set_std_device(group, 1, ptr_word(&con_device));
    group_set_std_device(group, 2, ptr_word(&con_device));
    group_record_close(saved);
    return group;
}

GrlSurface* con_surface() {
    return g.surface;
}
