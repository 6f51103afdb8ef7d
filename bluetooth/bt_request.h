// The service's requests to the stack for the local device and remote names: each waits for
// its confirm on its own semaphore (0 success, 8 failure or an interrupted wait).
#pragma once

#include "bluetooth/btaddr.h"

u32 bt_get_local_name(char* out); // at least 257 bytes
u32 bt_set_local_name(const char* name);
u32 bt_get_local_address(char* out); // 12 hexadecimal digits and a NUL
u32 bt_get_device_class(u32* out);
u32 bt_set_device_class(u32 cod);
// The device-under-test mode's three requests, sent in the order filter, setting, enable.
u32 bt_test_enable();
u32 bt_test_setting(u32 a, u32 b);
u32 bt_test_filter(u32 type, u32 condition, u32 value);
// A remote name through the stack; the name cache gets it. out may be null.
u32 bt_remote_name(const BtAddr* addr, char* out);
// 0 at once when the cache has a name for the address, else bt_remote_name without output.
u32 bt_fetch_name(const BtAddr* addr);

// The address as the stack's six bytes, least significant first, and back.
void bt_addr_to_bytes(const BtAddr* addr, u8* bytes);
