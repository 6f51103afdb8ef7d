// The device manager (see devicemgr.h).
#include "ruda/port/dev/devicemgr.h"

#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/power/policymgr.h"
#include "ruda/port/power/power_monitor.h"
#include "ruda/port/power/resume_timing.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u64 kMinimumAwakeTicks = 16250000; // 2.5 s
constexpr s32 kOpenActivityLevel = 30;

// The device list: circular, in registration order. Devices registered while a walk runs wait on
// the side list and join the device list when the walk ends.
u32 list_head;
u32 list_count;
LockWord list_lock;
u32 side_head;
LockWord side_lock;
volatile u32 walk_state;

struct WakeupModule {
    u32 check; // WakeupCheck
    u32 argument;
};
WakeupModule wakeup_table[kWakeupModules];
u8 wakeup_count;
u8 wakeup_ids[kWakeupDeviceIds];
u8 wakeup_id_count;

Device* audio_device;

Device* dev(u32 w) {
    return word_ptr<Device>(w);
}

void link_tail(u32* head, Device* d) {
    if (!*head) {
        d->next = d->prev = ptr_word(d);
        *head = ptr_word(d);
        return;
    }
    Device* first = dev(*head);
    Device* last = dev(first->prev);
    d->next = ptr_word(first);
    d->prev = ptr_word(last);
    last->next = ptr_word(d);
    first->prev = ptr_word(d);
}

void unlink(u32* head, Device* d) {
    if (d->next == ptr_word(d)) {
        *head = 0;
    } else {
        dev(d->prev)->next = d->next;
        dev(d->next)->prev = d->prev;
        if (*head == ptr_word(d)) *head = d->next;
    }
    d->next = d->prev = 0;
}

void free_device(Device* d) {
    for (u32 w = d->state_locks; w;) {
        auto* l = word_ptr<DeviceStateLock>(w);
        w = l->next;
        efree(l);
    }
    if (audio_device == d) audio_device = nullptr;
    efree(d);
}

template <typename F> F* hook(u32 word) {
    return word_fn<F>(word);
}

// Resumes a device (its lock held) that still has a resume hook and was not unregistered:
// success marks it running, failure tells the parent.
void resume_device(Device* d) {
    const DeviceDescriptor* desc = device_descriptor(d);
    if (d->removal == kRemovedDuringWalk || !desc->resume) return;
    u32 r = hook<u32(u32)>(desc->resume)(d->context);
    if (!is_error(r)) {
        d->suspend_state = kDeviceRunning;
        return;
    }
    Device* parent = dev(d->parent);
    if (parent && device_descriptor(parent)->child_resume_failed)
        hook<u32(u32)>(device_descriptor(parent)->child_resume_failed)(d->context);
}

// After a wake-up inside the system device's suspend: true when the system is to stay awake.
bool wakeup_check(Device* sleeper) {
    for (u32 i = 0; i < wakeup_id_count; i++) {
        Device* d = deviceLookup(wakeup_ids[i]);
        if (!d || d == sleeper) continue;
        lock_acquire(&d->lock);
        resume_device(d);
        lock_release(&d->lock);
    }
    for (u32 i = 0; i < wakeup_count; i++)
        if (hook<u32(u32, u32)>(wakeup_table[i].check)(0, 1) & 0xFF) return true;
    kprintf("Woke up due to RTC interrupt\n");
    for (u32 i = 0; i < wakeup_id_count; i++) {
        Device* d = deviceLookup(wakeup_ids[i]);
        if (!d || d == sleeper) continue;
        lock_acquire(&d->lock);
        if (device_descriptor(d)->suspend)
            hook<u32(u32)>(device_descriptor(d)->suspend)(d->context);
        d->suspend_state = kDeviceSuspended;
        lock_release(&d->lock);
    }
    return false;
}

void system_suspend() {
    if (!suspend_allowed(kMinimumAwakeTicks)) return;
    for (u32 i = 0; i < wakeup_count; i++)
        hook<u32(u32, u32)>(wakeup_table[i].check)(0, 0);

    lock_acquire(&list_lock);
    walk_state = kWalkSuspend;
    Device* stop = nullptr;
    if (list_head) {
        Device* d = dev(dev(list_head)->prev);
        for (u32 n = list_count; n; n--, d = dev(d->prev)) {
            const DeviceDescriptor* desc = device_descriptor(d);
            lock_acquire(&d->lock);
            d->suspend_state = kDeviceSuspended;
            if (desc->suspend) {
                bool system = desc->klass == kSystemClass;
                if (system) walk_state = kWalkSystemSuspend;
                auto suspend = hook<u32(u32)>(desc->suspend);
                u32 r = suspend(d->context);
                if (r != 0) {
                    lock_release(&d->lock);
                    stop = d;
                    break;
                }
                if (system) {
                    battery_monitor_poke();
                    while (!wakeup_check(d))
                        if (suspend(d->context) != 0) break;
                }
            }
            lock_release(&d->lock);
        }
    }

    walk_state = kWalkResume;
    if (list_head) {
        Device* d = stop ? dev(stop->next) : dev(list_head);
        bool at_head = stop && stop->next == list_head; // the tail refused: nothing to resume
        for (; !at_head; d = dev(d->next)) {
            lock_acquire(&d->lock);
            if (d->suspend_state == kDeviceSuspended) resume_device(d);
            lock_release(&d->lock);
            if (d->next == list_head) break;
        }
    }

    // Drop what was unregistered during the walk, then take in what was registered.
    if (list_head) {
        Device* d = dev(list_head);
        for (u32 n = list_count; n; n--) {
            Device* next = dev(d->next);
            if (d->removal == kRemovedDuringWalk) {
                unlink(&list_head, d);
                list_count--;
                free_device(d);
            }
            d = next;
        }
    }
    lock_acquire(&side_lock);
    while (side_head) {
        Device* d = dev(side_head);
        unlink(&side_head, d);
        if (d->removal == kRemovedDuringWalk) {
            free_device(d);
            continue;
        }
        link_tail(&list_head, d);
        list_count++;
    }
    lock_release(&side_lock);
    walk_state = kWalkIdle;
    lock_release(&list_lock);
    resume_recorded();
}

const char kSystemName[] = "System";
DeviceDescriptor system_descriptor;

} // namespace

Device* deviceRegister(const DeviceDescriptor* descriptor, u32 context, s32 level, Device* parent) {
    auto* d = static_cast<Device*>(emallocz(sizeof(Device)));
    if (is_error_ptr(d)) panic(__FILE__, __LINE__, "deviceRegister: malloc failed\n");
    d->descriptor = ptr_word(descriptor);
    d->context = context;
    d->parent = parent ? ptr_word(parent) : 0;
    d->level = d->target_level = level;
    d->suspend_state = kDeviceRunning;
    d->last_activity = ticks_now();
    if (walk_state != kWalkIdle) {
        lock_acquire(&side_lock);
        link_tail(&side_head, d);
        lock_release(&side_lock);
    } else {
        lock_acquire(&list_lock);
        link_tail(&list_head, d);
        list_count++;
        lock_release(&list_lock);
    }
    pmBindDevice(d);
    if (descriptor->id == kAudioDeviceId) audio_device = d;
    return d;
}

void deviceUnregister(Device* d) {
    if (!d) return;
    pmUnbindDevice(d);
    if (walk_state != kWalkIdle) {
        __atomic_store_n(&d->removal, kRemovedDuringWalk, __ATOMIC_RELEASE);
        return;
    }
    lock_acquire(&list_lock);
    unlink(&list_head, d);
    list_count--;
    lock_release(&list_lock);
    free_device(d);
}

void deviceOpen(Device* d) {
    if (!d) panic(__FILE__, __LINE__, "deviceOpen: devHandle null!\n");
    const DeviceDescriptor* desc = device_descriptor(d);
    if (!desc->open) panic(__FILE__, __LINE__, "deviceOpen: device does not define open\n");
    lock_acquire(&d->lock);
    if (d->open_count == 0) hook<u32(u32)>(desc->open)(d->context);
    d->open_count++;
    lock_release(&d->lock);
    deviceActivity(d, kOpenActivityLevel);
}

void deviceClose(Device* d) {
    if (!d) return;
    lock_acquire(&d->lock);
    if (d->open_count == 0) {
        lock_release(&d->lock);
        kprintf("deviceClose: useCount already zero. Redundant close??\n");
        return;
    }
    if (--d->open_count == 0 && device_descriptor(d)->close)
        hook<u32(u32)>(device_descriptor(d)->close)(d->context);
    lock_release(&d->lock);
}

void deviceChangeLevel(Device* d, s32 level) {
    if (!d) return;
    if (level == d->level) {
        pmLevelNotify(d);
        return;
    }
    if (d->state_lock_count) return;
    Device* parent = dev(d->parent);
    if (parent && device_descriptor(parent)->child_level_change)
        hook<u32(u32, s32)>(device_descriptor(parent)->child_level_change)(d->context, level);
    if (device_descriptor(d)->level_change)
        hook<u32(u32, s32)>(device_descriptor(d)->level_change)(d->context, level);
}

void deviceLevelChanged(Device* d, s32 level) {
    if (!d || level == d->level) return;
    d->level = level;
    pmLevelNotify(d);
}

void deviceActivity(Device* d, s32 level) {
    if (!d) return;
    lock_acquire(&d->lock);
    d->last_activity = ticks_now();
    if (d->level < level)
        deviceChangeLevel(d, level);
    else if (d->idle_fired)
        pmLevelNotify(d);
    lock_release(&d->lock);
}

u32 lockDeviceState(Device* d, s32 level, const char* name) {
    deviceActivity(d, level);
    auto* l = static_cast<DeviceStateLock*>(emallocz(sizeof(DeviceStateLock)));
    if (is_error_ptr(l)) panic(__FILE__, __LINE__, "lockDeviceState: malloc failed\n");
    l->level = level;
    if (name) strncpy(l->name, name, sizeof l->name - 1);
    lock_acquire(&d->lock);
    l->next = d->state_locks;
    d->state_locks = ptr_word(l);
    d->state_lock_count++;
    lock_release(&d->lock);
    return 1;
}

u32 unlockDeviceState(Device* d) {
    lock_acquire(&d->lock);
    if (d->state_lock_count == 0) {
        lock_release(&d->lock);
        return 0;
    }
    auto* l = word_ptr<DeviceStateLock>(d->state_locks);
    d->state_locks = l->next;
    d->state_lock_count--;
    efree(l);
    if (d->state_lock_count == 0 && d->level > d->target_level)
        deviceChangeLevel(d, d->target_level);
    lock_release(&d->lock);
    return 1;
}

Device* deviceLookup(u32 id) {
    Device* d = dev(list_head);
    for (u32 n = list_count; d && n; n--, d = dev(d->next))
        if (device_descriptor(d)->id == id) return d;
    return nullptr;
}

Device* deviceAt(u32 index) {
    if (index >= list_count) return nullptr;
    Device* d = dev(list_head);
    while (d && index--)
        d = dev(d->next);
    return d;
}

namespace {

void copy_info(const Device* d, DeviceInfo* info, char* holders, u32 size) {
    const DeviceDescriptor* desc = device_descriptor(d);
    info->order = desc->klass;
    info->id = desc->id;
    info->level = d->level;
    info->pending_level = d->target_level;
    info->lock_count = d->state_lock_count;
    info->last_activity = d->last_activity;
    info->name[0] = 0;
    if (desc->name) strncpy(info->name, word_ptr<const char>(desc->name), sizeof info->name - 1);
    info->name[sizeof info->name - 1] = 0;
    u32 length = 0;
    for (u32 w = d->state_locks; w; w = word_ptr<DeviceStateLock>(w)->next)
        length += u32(strnlen(word_ptr<DeviceStateLock>(w)->name, 63)) + (length ? 1 : 0);
    info->holders_length = length;
    if (!holders || length >= size) return;
    char* out = holders;
    for (u32 w = d->state_locks; w; w = word_ptr<DeviceStateLock>(w)->next) {
        if (out != holders) *out++ = ' ';
        const char* name = word_ptr<DeviceStateLock>(w)->name;
        u32 n = u32(strnlen(name, 63));
        memcpy(out, name, n);
        out += n;
    }
    *out = 0;
}

} // namespace

bool deviceReadInfo(u32 key, bool by_index, DeviceInfo* info, char* holders, u32 size) {
    lock_acquire(&list_lock);
    Device* d = by_index ? deviceAt(key) : deviceLookup(key);
    if (d && d->removal == kRemovedDuringWalk) d = nullptr;
    if (d) {
        lock_acquire(&d->lock);
        copy_info(d, info, holders, size);
        lock_release(&d->lock);
    }
    lock_release(&list_lock);
    return d != nullptr;
}

u32 deviceContextOf(u32 handle) {
    if (!handle) return 0;
    u32 context = 0;
    lock_acquire(&list_lock);
    Device* d = dev(list_head);
    for (u32 n = list_count; d && n; n--, d = dev(d->next))
        if (ptr_word(d) == handle) {
            context = d->context;
            break;
        }
    lock_release(&list_lock);
    return context;
}

u32 deviceCountByClass(u32 klass) {
    u32 count = 0;
    Device* d = dev(list_head);
    for (u32 n = list_count; d && n; n--, d = dev(d->next))
        if (device_descriptor(d)->klass == klass) count++;
    return count;
}

u32 deviceCount() {
    return list_count;
}

DeviceWalk device_walk_state() {
    return DeviceWalk(walk_state);
}

void devicePowerOffAll() {
    if (!list_head) return;
    Device* d = dev(dev(list_head)->prev);
    for (u32 n = list_count; n; n--, d = dev(d->prev)) {
        const DeviceDescriptor* desc = device_descriptor(d);
        if (!desc->power_off) continue;
        if (desc->klass == kSystemClass) walk_state = kWalkSystemSuspend;
        hook<u32(u32)>(desc->power_off)(d->context);
    }
}

void deviceReboot() {
    if (list_head) {
        Device* d = dev(dev(list_head)->prev);
        for (u32 n = list_count; n; n--, d = dev(d->prev)) {
            if (!device_descriptor(d)->reboot) continue;
            hook<u32(u32)>(device_descriptor(d)->reboot)(d->context);
            return;
        }
    }
    panic(__FILE__, __LINE__, "powerdown should reboot\n");
}

u32 systemStateChange(u32, s32 state) {
    if (state != kSystemSuspendLevel)
        panic(__FILE__, __LINE__, "systemStateChange: unknown state\n");
    system_suspend();
    return 0;
}

void audioDeviceOpen() {
    deviceOpen(audio_device);
}
void audioDeviceClose() {
    deviceClose(audio_device);
}

void devicemgr_init() {
    memset(wakeup_table, 0, sizeof wakeup_table);
    memset(wakeup_ids, 0, sizeof wakeup_ids);
    wakeup_count = wakeup_id_count = 0;
    system_descriptor = DeviceDescriptor{};
    system_descriptor.id = kSystemDeviceId;
    system_descriptor.name = ptr_word(kSystemName);
    system_descriptor.klass = kSystemClass;
    system_descriptor.level_change = fn_word(systemStateChange);
    deviceRegister(&system_descriptor, 0, 100, nullptr);
}

void wakeupModuleRegister(WakeupCheck check, u32 argument, const u8* ids, u32 count) {
    for (u32 i = 0; i < wakeup_count; i++)
        if (wakeup_table[i].check == fn_word(check)) return;
    if (wakeup_count >= kWakeupModules) {
        kprintf("%s:ERROR wakeupModuleCount has exceeded limit\n", "wakeupModuleRegister");
        return;
    }
    wakeup_table[wakeup_count] = WakeupModule{fn_word(check), argument};
    if (count && !ids) return;
    for (u32 i = 0; i < count; i++) {
        bool listed = false;
        for (u32 j = 0; j < wakeup_id_count; j++)
            listed |= wakeup_ids[j] == ids[i];
        if (listed) continue;
        if (wakeup_id_count >= kWakeupDeviceIds) return;
        wakeup_ids[wakeup_id_count++] = ids[i];
    }
    wakeup_count++;
}

u32 wakeup_module_count() {
    return wakeup_count;
}
u32 wakeup_device_id_count() {
    return wakeup_id_count;
}
u8 wakeup_device_id(u32 index) {
    return index < wakeup_id_count ? wakeup_ids[index] : 0;
}
