// Bluetooth start-up: the service's thread group, its start thread, the readiness check the Java
// side calls, the scan modes and the factory test.
#pragma once

#include "ruda/port/types.h"

struct ThreadGroup;
struct UartPort;
struct Semaphore;

constexpr const char* BT_SETTINGS = "baud:345600 data:8 parity:e stop:1 flow:none hci:bcsp";
constexpr u32 BT_FAILED = 8;

void bt_start();
u32 bt_thread(u32 arg);
u32 bt_init_system();
u32 bt_set_modes(s32 connectable, s32 discoverable);
void bt_factory_test();
ThreadGroup* bt_thread_group();
UartPort* bt_uart();
bool bt_running();          // the start thread ran
bool bt_stack_up();         // the start thread brought the stack up
Semaphore* bt_start_done(); // signalled once the stack is up
// The console inquiry test: one inquiry (at most 30 s), its answers on the LCD console; the
// number of devices that answered.
u32 bt_inquiry_test();
// The HCI bridge's byte counts: chip to host, and host to chip in *to_chip.
u32 bt_hci_bridge_counts(u32* to_chip);
void bt_update_power_level();
// State for tests and the console: bit 1 the stack was started, bit 0 bt_init_system ran.
u32 bt_state_flags();
s32 bt_connectable();
s32 bt_discoverable();
