// Small handset values kept as NV configuration records: a calibration byte, the Bluetooth
// device address, the serial number and a charger byte. Setters write only when the stored
// value differs.
#pragma once

#include "ruda/port/types.h"

u8 nv_get_cal();
// Whether the calibration byte was ever written (nv_get_cal reads 1 when it was not).
bool nv_cal_stored();
void nv_set_cal(u8 value);
u64 nv_get_btaddr();
void nv_set_btaddr(u64 value);
bool nv_get_sernum(char* buffer, u32 size);
void nv_set_sernum(const char* text, u32 n);
u8 nv_get_charger();
void nv_set_charger(u8 value);
