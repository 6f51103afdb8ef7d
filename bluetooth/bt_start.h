// Bluetooth start-up: the service's thread group, its start thread, the readiness check the Java
// side calls, the scan modes and the factory test.
#pragma once

#include "ruda/port/types.h"

struct ThreadGroup;
struct UartPort;

constexpr const char* BT_SETTINGS = "baud:345600 data:8 parity:e stop:1 flow:none hci:bcsp";
constexpr u32 BT_FAILED = 8;

void bt_start();
u32 bt_thread(u32 arg);
u32 bt_init_system();
u32 bt_set_modes(s32 connectable, s32 discoverable);
void bt_factory_test();
ThreadGroup* bt_thread_group();
UartPort* bt_uart();
void bt_update_power_level();
// State for tests and the console: bit 1 the stack was started, bit 0 bt_init_system ran.
u32 bt_state_flags();
s32 bt_connectable();
s32 bt_discoverable();
