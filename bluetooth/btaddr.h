// The service's 8-byte device address and its 12-digit text form.
#pragma once

#include "ruda/port/types.h"

struct BtAddr {
    u32 lap; // lower 24 bits of the address
    u8 uap;
    u8 zero;
    u16 nap;
};
static_assert(sizeof(BtAddr) == 8);

void bt_addr_from_bytes(BtAddr* addr, const u8* bytes); // least significant byte first
void bt_addr_to_text(u32 lap_word, u32 nap_uap_word, char* text); // 13 bytes
void bt_addr_from_text(BtAddr* addr, const char* text);
bool bt_addr_equal(const BtAddr* a, const BtAddr* b);
BtAddr* bt_addr_dup_from_text(const char* text); // a kernel heap block, or null
// True when text is exactly 12 digits or upper-case letters A-F (a record file's name stem).
bool bt_addr_text_valid(const char* text, u32 length);
