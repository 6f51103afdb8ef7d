// The GSM 7-bit default alphabet and its extension table: UTF-8 to septets packed least
// significant bits first from any bit offset, and back.
#include "browser/framework/net/sms/nq_sms_gsm.h"
#include "ruda/klvn/devlayer/dev_net.h"

namespace {

constexpr uint16_t kEscape = 0x1B;

const uint16_t kBasic[128] = {
    0x0040, 0x00A3, 0x0024, 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC, 0x00F2, 0x00C7, 0x000A,
    0x00D8, 0x00F8, 0x000D, 0x00C5, 0x00E5, 0x0394, 0x005F, 0x03A6, 0x0393, 0x039B, 0x03A9,
    0x03A0, 0x03A8, 0x03A3, 0x0398, 0x039E, 0x00A0, 0x00C6, 0x00E6, 0x00DF, 0x00C9, 0x0020,
    0x0021, 0x0022, 0x0023, 0x00A4, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B,
    0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036,
    0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x00A1, 0x0041,
    0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C,
    0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7, 0x00BF, 0x0061, 0x0062,
    0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D,
    0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078,
    0x0079, 0x007A, 0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0,
};

struct Ext {
    uint8_t septet;
    uint16_t code;
};
const Ext kExtension[] = {{0x0A, 0x000C}, {0x14, 0x005E}, {0x28, 0x007B}, {0x29, 0x007D},
                          {0x2F, 0x005C}, {0x3C, 0x005B}, {0x3D, 0x007E}, {0x3E, 0x005D},
                          {0x40, 0x007C}, {0x65, 0x20AC}};

// Greek capitals U+0391..U+03A9: those the alphabet lacks are written with the Latin capital
// of the same shape (0xFF: none, U+03A2 is unassigned).
const uint8_t kGreek[25] = {'A',  'B',  0x13, 0x10, 'E',  'Z',  'H',  0x19, 'I',
                            'K',  0x14, 'M',  'N',  0x1A, 'O',  0x16, 'P',  0xFF,
                            0x18, 'T',  'Y',  0x12, 'X',  0x17, 0x15};

// 1: a basic septet, 2: an extension septet, 0: none.
int32_t map_char(uint32_t c, uint8_t* septet) {
    if (c >= 0x391 && c <= 0x3A9) {
        if (kGreek[c - 0x391] == 0xFF) return 0;
        *septet = kGreek[c - 0x391];
        return 1;
    }
    if (c != 0xA0) // the escape's own reading is not a character to write
        for (uint8_t i = 0; i < 128; i++)
            if (kBasic[i] == c) {
                *septet = i;
                return 1;
            }
    for (const Ext& e : kExtension)
        if (e.code == c) {
            *septet = e.septet;
            return 2;
        }
    return 0;
}

// Next code point of UTF-8 text; a malformed byte reads as itself (Latin-1).
uint32_t next_utf8(const uint8_t* s, int32_t length, int32_t* i) {
    uint8_t b = s[*i];
    int32_t n = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC0 && b < 0xE0 ? 1 : 0;
    if (n == 0 || *i + n >= length) {
        (*i)++;
        return b;
    }
    uint32_t c = b & (0x3F >> n);
    for (int32_t k = 1; k <= n; k++) {
        if ((s[*i + k] & 0xC0) != 0x80) {
            (*i)++;
            return b;
        }
        c = c << 6 | (s[*i + k] & 0x3F);
    }
    *i += n + 1;
    return c;
}

int32_t put_utf8(uint32_t c, char* out, int32_t at, int32_t room) {
    char tmp[4];
    int32_t n;
    if (c < 0x80) tmp[0] = char(c), n = 1;
    else if (c < 0x800) tmp[0] = char(0xC0 | c >> 6), tmp[1] = char(0x80 | (c & 0x3F)), n = 2;
    else if (c < 0x10000) {
        tmp[0] = char(0xE0 | c >> 12), tmp[1] = char(0x80 | ((c >> 6) & 0x3F));
        tmp[2] = char(0x80 | (c & 0x3F)), n = 3;
    } else {
        tmp[0] = char(0xF0 | (c >> 18 & 7)), tmp[1] = char(0x80 | ((c >> 12) & 0x3F));
        tmp[2] = char(0x80 | ((c >> 6) & 0x3F)), tmp[3] = char(0x80 | (c & 0x3F)), n = 4;
    }
    if (at + n > room - 1) return at;
    for (int32_t k = 0; k < n; k++) out[at + k] = tmp[k];
    return at + n;
}

void put_septet(uint8_t* buffer, int32_t bit, uint8_t septet) {
    int32_t byte = bit / 8, shift = bit % 8;
    buffer[byte] = uint8_t((buffer[byte] & ((1 << shift) - 1)) | (septet << shift));
    if (shift > 1) buffer[byte + 1] = uint8_t(septet >> (8 - shift));
}

uint8_t get_septet(const uint8_t* bytes, int32_t bit) {
    int32_t byte = bit / 8, shift = bit % 8;
    uint32_t v = bytes[byte] >> shift;
    if (shift > 1) v |= uint32_t(bytes[byte + 1]) << (8 - shift);
    return uint8_t(v & 0x7F);
}

} // namespace

int32_t NqSMSGSMFillBits(int32_t n) {
    return (7 - ((8 * n) % 7)) % 7;
}

uint32_t NqSMSNextCodePoint(const uint8_t* s, int32_t length, int32_t* i) {
    return next_utf8(s, length, i);
}

int32_t NqSMSPutUtf8(uint32_t c, char* out, int32_t at, int32_t room) {
    return put_utf8(c, out, at, room);
}

bool NqSMSGSMEncode7(const char* text, int32_t length, uint8_t* buffer, int32_t size,
                     int32_t startBit, int32_t* consumed, int32_t* septets, bool optimise) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    int32_t i = 0, count = 0, bit = startBit;
    bool ok = true;
    while (i < length) {
        int32_t at = i;
        uint32_t c = next_utf8(s, length, &i);
        uint8_t septet = 0;
        int32_t kind = map_char(c, &septet);
        if (!kind && optimise) {
            int32_t answer = DevSMSOptimizeChar(int32_t(c), 0);
            if (answer == 1 || answer == 2) { // then it names the septet of that table
                kind = answer;
                septet = uint8_t(DevSMSOptimizeChar(int32_t(c), answer) & 0x7F);
            }
        }
        if (!kind) {
            i = at;
            ok = false;
            break;
        }
        int32_t need = kind == 2 ? 14 : 7;
        if ((bit + need + 7) / 8 > size) { // the last septet's octet must fit
            i = at;
            ok = false;
            break;
        }
        if (buffer) {
            if (kind == 2) put_septet(buffer, bit, uint8_t(kEscape)), bit += 7;
            put_septet(buffer, bit, septet);
            bit += 7;
        } else {
            bit += need;
        }
        count += kind;
    }
    if (consumed) *consumed = i;
    if (septets) *septets = count;
    return ok;
}

int32_t NqSMSGSMDecode7(const uint8_t* bytes, int32_t septets, int32_t startBit, char* out,
                        int32_t room) {
    int32_t at = 0;
    for (int32_t k = 0; k < septets; k++) {
        uint8_t v = get_septet(bytes, startBit + 7 * k);
        if (v != kEscape) {
            at = put_utf8(kBasic[v], out, at, room);
            continue;
        }
        if (k + 1 == septets) {
            at = put_utf8(0xA0, out, at, room);
            break;
        }
        uint8_t w = get_septet(bytes, startBit + 7 * ++k);
        uint32_t c = 0;
        for (const Ext& e : kExtension)
            if (e.septet == w) c = e.code;
        if (c) {
            at = put_utf8(c, out, at, room);
        } else {
            at = put_utf8(0xA0, out, at, room);
            at = put_utf8(kBasic[w], out, at, room);
        }
    }
    if (room > 0) out[at] = 0;
    return at;
}
