// Device addresses and their text.
#include "bluetooth/btaddr.h"

#include "ruda/port/mem/heap.h"

namespace {

u8 digit_value(char c) {
    return u8(c >= 'A' ? c - 0x37 : c - 0x30);
}

} // namespace

void bt_addr_from_bytes(BtAddr* a, const u8* b) {
    a->lap = u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16;
    a->uap = b[3];
    a->zero = 0;
    a->nap = u16(b[4] | b[5] << 8);
}

void bt_addr_to_text(u32 lap_word, u32 nap_uap_word, char* text) {
    static const char kDigits[] = "0123456789ABCDEF";
    u8 bytes[6] = {u8(nap_uap_word >> 24), u8(nap_uap_word >> 16), u8(nap_uap_word),
                   u8(lap_word >> 16),     u8(lap_word >> 8),      u8(lap_word)};
    for (int i = 0; i < 6; i++) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    text[12] = 0;
}

void bt_addr_from_text(BtAddr* a, const char* t) {
    u8 b[6];
    for (int i = 0; i < 6; i++)
        b[i] = u8(digit_value(t[2 * i]) << 4 | (digit_value(t[2 * i + 1]) & 15));
    a->nap = u16(b[0] << 8 | b[1]);
    a->uap = b[2];
    a->zero = 0;
    a->lap = u32(b[3]) << 16 | u32(b[4]) << 8 | b[5];
}

bool bt_addr_equal(const BtAddr* a, const BtAddr* b) {
    return a->lap == b->lap && a->uap == b->uap && a->nap == b->nap;
}

BtAddr* bt_addr_dup_from_text(const char* text) {
    auto* a = static_cast<BtAddr*>(emalloc(sizeof(BtAddr)));
    if (!a || is_error_ptr(a)) return nullptr;
    bt_addr_from_text(a, text);
    return a;
}

bool bt_addr_text_valid(const char* text, u32 length) {
    if (length != 12) return false;
    for (u32 i = 0; i < 12; i++) {
        char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}
