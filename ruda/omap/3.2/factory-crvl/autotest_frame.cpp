// The factory station's frames and hex digits.
#include "ruda/omap/3.2/factory-crvl/autotest_frame.h"

u8 autotest_hex_value(u8 digit) {
    if (digit >= '0' && digit <= '9') return u8(digit - '0');
    if (digit >= 'a' && digit <= 'f') return u8(digit - 'a' + 10);
    if (digit >= 'A' && digit <= 'F') return u8(digit - 'A' + 10);
    return 0;
}

u8 autotest_hex_digit(u8 nibble) {
    nibble &= 0xF;
    return u8(nibble < 10 ? '0' + nibble : 'a' + nibble - 10);
}

s32 autotest_read_frame(AutotestByteSource source, void* context, AutotestFrame* frame) {
    s32 b;
    do {
        b = source(context);
        if (b < 0) return -1;
    } while (b != AUTOTEST_REQUEST);
    u32 sum = AUTOTEST_REQUEST;
    s32 command = source(context);
    if (command < 0) return -1;
    s32 count = source(context);
    if (count < 0) return -1;
    frame->command = u8(command);
    frame->count = u8(count);
    sum += u32(command) + u32(count);
    for (u32 i = 0; i < frame->count; i++) {
        b = source(context);
        if (b < 0) return -1;
        frame->data[i] = u8(b);
        sum += u32(b);
    }
    b = source(context);
    if (b < 0) return -1;
    frame->checksum = u8(b);
    frame->sum = u8(sum);
    return frame->checksum == frame->sum ? 1 : 0;
}

u32 autotest_reply_frame(u8 command, const u8* data, u32 n, u8* out) {
    if (n > AUTOTEST_MAX_DATA) n = AUTOTEST_MAX_DATA;
    out[0] = AUTOTEST_REPLY;
    out[1] = command;
    out[2] = u8(n);
    u32 sum = AUTOTEST_REPLY + command + n;
    for (u32 i = 0; i < n; i++) {
        out[3 + i] = data[i];
        sum += data[i];
    }
    out[3 + n] = u8(sum);
    return n + 4;
}

u8 autotest_key_letter(u32 key) {
    if ((key >= '0' && key <= '9') || key == '*' || key == '#') return u8(key);
    static const struct {
        u16 key;
        u8 letter;
    } kLetters[] = {
        {0xE072, '-'}, {0xE073, '+'}, {0xE0A0, 'C'}, {0xE0A5, 'E'}, {0xE0A6, 'A'},
        {0xE0A7, 'B'}, {0xE0AF, 'P'}, {0xE0B2, 'U'}, {0xE0B3, 'D'}, {0xE0B4, 'L'},
        {0xE0B5, 'R'}, {0xE0C1, 'H'}, {0xE0C4, 'X'},
    };
    for (const auto& l : kLetters)
        if (l.key == key) return l.letter;
    return ' ';
}

s32 autotest_fixed_reply(u8 command, u8* reply) {
    switch (command) {
    case 0x10:
    case 0x55:
    case 0x56:
        reply[0] = reply[1] = 0;
        return 2;
    case 0x11:
    case 0x31:
    case 0x32:
        for (u32 i = 0; i < 5; i++)
            reply[i] = 0;
        return 5;
    case 0x30:
        reply[0] = 2;
        return 1;
    case 0x50:
        reply[0] = reply[1] = reply[2] = 0;
        return 3;
    case 0x93:
        for (u32 i = 0; i < 7; i++)
            reply[i] = 0;
        return 7;
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x40:
    case 0x41:
    case 0x52:
    case 0x54:
    case 0x70:
    case 0x72:
    case 0x75:
    case 0x76:
    case 0x77:
    case 0x80:
    case 0x82:
    case 0x83:
    case 0x91:
    case 0x92:
    case 0xB1:
    case 0xB2:
        return -1;
    default: // the commands without an action, 0x94 among them, and every unknown one
        reply[0] = 0;
        return 1;
    }
}
