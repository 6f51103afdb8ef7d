// Access to device registers. Every device register is read and written through these helpers,
// at the virtual address at which its register block is mapped (the physical address while the
// memory-management unit is off).
#pragma once

#include "ruda/port/types.h"

extern "C" {
u8 reg_read8(u32 addr);
u16 reg_read16(u32 addr);
u32 reg_read32(u32 addr);
void reg_write8(u32 addr, u8 value);
void reg_write16(u32 addr, u16 value);
void reg_write32(u32 addr, u32 value);
}

inline void reg_set32(u32 addr, u32 bits) { reg_write32(addr, reg_read32(addr) | bits); }
inline void reg_clear32(u32 addr, u32 bits) { reg_write32(addr, reg_read32(addr) & ~bits); }
inline void reg_set16(u32 addr, u16 bits) { reg_write16(addr, u16(reg_read16(addr) | bits)); }
inline void reg_clear16(u32 addr, u16 bits) { reg_write16(addr, u16(reg_read16(addr) & ~bits)); }
