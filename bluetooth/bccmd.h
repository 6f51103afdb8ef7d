// Chip commands (BCCMD) on BCSP channel 2: variables and persistent-store keys.
#pragma once

#include "ruda/port/types.h"

struct StackBuf;

enum : u16 { BCCMD_GET = 0, BCCMD_SET = 2 };
constexpr u16 BCCMD_SEQ = 0x4567;
constexpr u16 BCCMD_VARID_PS = 0x7003;
constexpr u16 BCCMD_VARID_WARM_RESET = 0x4002;
constexpr u16 BCCMD_VARID_STOP = 0x4014;
constexpr u32 BCCMD_FAILED = 8;
constexpr u32 BCCMD_REPLY_MS = 3000; // the longest wait for the chip's answer

void bccmd_init();
void bccmd_receive(StackBuf* chain);
u32 bccmd_send(u16 type, u16 varid, void* payload, u32 length, u32 wait);
u32 bccmd_get32(u16 varid, u32* out);
u32 bccmd_get16(u16 varid, u16* out);
u32 bccmd_set32(u16 varid, u32 value);
u32 bccmd_set16(u16 varid, u16 value);
u32 bccmd_set(u16 varid, u32 wait);

u32 ps_get(u16 key, void* buffer, u32 length);
u32 ps_set(u16 key, const void* data, u32 length);
u32 ps_get32(u16 key, u32* out);
u32 ps_get16(u16 key, u16* out);
u32 ps_set32(u16 key, u32 value);
u32 ps_set16(u16 key, u16 value);

void bt_uart_set_rate(u32 rate);
