// Console line input: one line buffer for the system, filled with simple editing (backspace,
// delete, control-U) and handed out unit by unit.
#include "ruda/port/dev/console.h"

#include "ruda/arm/sched/group.h"
#include "ruda/port/dev/chardev.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/print/print.h"

namespace {

u16 line[CONSOLE_LINE_UNITS];
u32 line_fill, line_read;
// Bytes read after a broken sequence, handed out before the device is read again.
u8 pending[3];
u32 pending_count;

int read_byte(CharDevice* device) {
    if (pending_count) {
        int b = pending[0];
        for (u32 i = 1; i < pending_count; i++)
            pending[i - 1] = pending[i];
        pending_count--;
        return b;
    }
    u8 b;
    IoVector in = {ptr_word(&b), 1, 0};
    return chardev_transfer(device, nullptr, &in) == 1 ? b : -1;
}

void erase_one() {
    line_fill--;
    stdio_printf("\b \b");
}

} // namespace

int console_getc() {
    auto* device = word_ptr<CharDevice>(group_std_device(0));
    if (!device) return -1;
    u8 bytes[4] = {};
    u32 n = 0;
    do {
        int b = read_byte(device);
        if (b < 0) return -1;
        bytes[n++] = u8(b);
    } while (n < 3 && !utf8_sequence_complete(bytes, n));
    u16 unit;
    u32 used = u32(utf8_decode_char(&unit, bytes));
    // A byte that broke the sequence belongs to the next character.
    for (u32 i = used; i < n; i++)
        pending[pending_count++] = bytes[i];
    return unit;
}

int console_getline_char() {
    if (line_read < line_fill) return line[line_read++];
    line_fill = line_read = 0;
    for (;;) {
        int c = console_getc();
        if (c < 0 || c == 0 || c == 0x04) break;
        if (c == 0x08 || c == 0x7F) {
            if (line_fill) erase_one();
        } else if (c == 0x15) {
            while (line_fill)
                erase_one();
        } else if (c == '\n' || c == '\r') {
            stdio_printf("\n");
            line[line_fill++] = '\n';
            break;
        } else if (line_fill < CONSOLE_LINE_UNITS - 1) {
            u8 text[4];
            text[utf16_encode_char(text, u16(c))] = 0;
            stdio_printf("%s", text);
            line[line_fill++] = u16(c);
        }
    }
    if (line_fill == 0) return -1;
    return line[line_read++];
}

char* console_gets(char* buffer, int size) {
    if (!buffer || size <= 0) return nullptr;
    int n = 0;
    bool failed = false;
    while (n < size - 1) {
        int c = console_getline_char();
        if (c < 0) {
            failed = true;
            break;
        }
        if (c == '\n') break;
        buffer[n++] = char(c);
    }
    buffer[n] = 0;
    return n == 0 && failed ? nullptr : buffer;
}
