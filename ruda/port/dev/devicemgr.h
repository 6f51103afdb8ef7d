// The device manager: the registry of power-managed devices, their open counts, power levels
// (0-100, 100 = full power) and state locks, the system suspend walk and the wake-up modules.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/types.h"

// Hooks receive the driver context given to deviceRegister.
using DeviceHook = u32 (*)(u32 context);
using DeviceLevelHook = u32 (*)(u32 context, s32 level);

// A driver's static description of its device: twelve words; absent hooks are 0.
struct DeviceDescriptor {
    u32 id;
    u32 name;  // text
    u32 klass; // parent or class number; 10 = the system class
    u32 open;  // DeviceHook, required for deviceOpen
    u32 close;
    u32 suspend; // 0 when suspended, anything else refuses
    u32 resume;  // a result or an ErrorCode
    u32 power_off;
    u32 reboot;
    u32 level_change;        // DeviceLevelHook (context, level)
    u32 child_level_change;  // DeviceLevelHook (child's context, level)
    u32 child_resume_failed; // DeviceHook (child's context)
};
static_assert(sizeof(DeviceDescriptor) == 48);

constexpr u32 kSystemClass = 10;
constexpr u32 kSystemDeviceId = 10;
constexpr s32 kSystemSuspendLevel = 10;
constexpr u32 kAudioDeviceId = 60;
constexpr u32 kDeviceRunning = 100;
constexpr u32 kDeviceSuspended = 5;
constexpr u32 kRemovedDuringWalk = 0xFFFFFFFFu;

struct DeviceStateLock {
    s32 level;
    char name[64];
    u32 next; // DeviceStateLock
};

struct Device {
    u32 next, prev; // Device, on the device list
    LockWord lock;
    u32 removal;    // kRemovedDuringWalk when unregistered during a walk
    u32 descriptor; // DeviceDescriptor
    u32 context;
    u32 parent; // Device or 0
    s32 level;
    u32 suspend_state;
    s32 target_level;
    u32 state_locks; // DeviceStateLock chain, newest first
    u32 state_lock_count;
    u32 open_count;
    u64 last_activity; // ticks
    u8 idle_fired;
    u8 new_level;
};

enum DeviceWalk : u32 { kWalkIdle = 0, kWalkSuspend = 1, kWalkSystemSuspend = 2, kWalkResume = 3 };

Device* deviceRegister(const DeviceDescriptor* descriptor, u32 context, s32 level, Device* parent);
void deviceUnregister(Device* device);
void deviceOpen(Device* device);
void deviceClose(Device* device);
void deviceChangeLevel(Device* device, s32 level);
void deviceLevelChanged(Device* device, s32 level);
void deviceActivity(Device* device, s32 level);
u32 lockDeviceState(Device* device, s32 level, const char* name);
u32 unlockDeviceState(Device* device);
Device* deviceLookup(u32 id);
Device* deviceAt(u32 index);
u32 deviceCountByClass(u32 klass);

// What a reader outside the kernel sees of one device, copied under the list's lock so that a
// device removed meanwhile is never read through its freed record.
struct DeviceInfo {
    u32 order; // the descriptor's third word (parent or class)
    u32 id;
    s32 level;
    s32 pending_level;
    u32 lock_count;
    u64 last_activity; // ticks
    char name[64];
    // The state-lock holders, newest first, joined by single blanks and ended by a 0; holders_length
    // is the text's length without the 0, also when the buffer was too short to take it (then
    // nothing was written to it).
    u32 holders_length;
};
// Finds the device with the id (by_index false) or at that position of the device list, and copies
// its information, the holders' names into holders (size bytes); false when there is none.
bool deviceReadInfo(u32 key, bool by_index, DeviceInfo* info, char* holders, u32 size);
// The driver context of a device record given by its address: 0 unless the record is on the
// device list (an address from outside the kernel is never read unchecked).
u32 deviceContextOf(u32 handle);
u32 deviceCount();
void devicePowerOffAll();
void deviceReboot();
u32 systemStateChange(u32 context, s32 state);
void audioDeviceOpen();
void audioDeviceClose();
void devicemgr_init();
DeviceWalk device_walk_state();

inline const DeviceDescriptor* device_descriptor(const Device* d) {
    return word_ptr<const DeviceDescriptor>(d->descriptor);
}

// Wake-up modules: check(0, 0) arms before a suspend, check(0, 1) after a wake-up, where a
// non-zero low byte keeps the system awake.
using WakeupCheck = u32 (*)(u32 a, u32 b);
constexpr u32 kWakeupModules = 25;
constexpr u32 kWakeupDeviceIds = 49;
void wakeupModuleRegister(WakeupCheck check, u32 argument, const u8* ids, u32 count);
u32 wakeup_module_count();
u32 wakeup_device_id_count();
u8 wakeup_device_id(u32 index);
