// The natives of com.veltra.os.DeviceManager (stack convention, static): the kernel's device list
// read into a DeviceInfo object, device handles and their driver context, and the state locks and
// level changes that hold or move a device's power level.
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/mem/heap.h"

namespace {

// The words of a DeviceInfo object.
enum InfoWord : u32 {
    kOrder = 0,
    kId = 1,
    kLevel = 2,
    kName = 3,
    kLockCount = 4,
    kPendingLevel = 5,
    kHolders = 6,
    kIdleSeconds = 7,
};

constexpr u64 kTicksPerSecond = 6500000;
constexpr u32 kHolderBuffer = 100;

bool level_ok(s32 level) {
    if (level >= 0 && level <= 100) return true;
    vm_throwIllegalArgumentException("power level outside 0-100");
    return false;
}

// Fills the object from the device found by id or index; false (the object untouched) when there
// is none.
bool fill_info(u32 key, bool by_index, ObjHandle* object) {
    if (!object) {
        vm_throwNullPointerException(nullptr);
        return false;
    }
    DeviceInfo info;
    char small[256];
    if (!deviceReadInfo(key, by_index, &info, small, sizeof small)) return false;
    char* holders = small;
    u32 capacity = sizeof small;
    // More holders than the small buffer takes: read again into one of the size asked for (the
    // list may change between the reads).
    for (u32 tries = 0; info.lock_count && info.holders_length >= capacity && tries < 4; tries++) {
        if (holders != small) efree(holders);
        capacity = info.holders_length + 1;
        holders = static_cast<char*>(emalloc(capacity));
        if (is_error_ptr(holders)) {
            holders = nullptr;
            break;
        }
        if (!deviceReadInfo(key, by_index, &info, holders, capacity)) {
            efree(holders);
            return false;
        }
    }
    bool holders_read = holders && info.holders_length < capacity;
    ObjHandle* name = vm_newStringFromBytes(info.name, u32(__builtin_strlen(info.name)));
    if (!name) {
        if (holders && holders != small) efree(holders);
        return false;
    }
    u32* words = native_fields(object);
    words[kOrder] = info.order;
    words[kId] = info.id;
    words[kLevel] = u32(info.level);
    words[kName] = ptr_word(name);
    words[kLockCount] = info.lock_count;
    if (info.lock_count) {
        words[kPendingLevel] = u32(info.pending_level);
        if (!holders) {
            vm_throwOutOfMemoryError();
        } else if (holders_read && info.holders_length) {
            ObjHandle* text = vm_newStringFromBytes(holders, info.holders_length);
            if (text) native_fields(object)[kHolders] = ptr_word(text);
        }
    }
    if (holders && holders != small) efree(holders);
    native_fields(object)[kIdleSeconds] = u32((ticks_now() - info.last_activity) / kTicksPerSecond);
    return true;
}

} // namespace

NATIVE_METHOD("com/veltra/os/DeviceManager", "getDeviceInfo", "(ILcom/veltra/os/DeviceInfo;)Z",
              devicemanager_getDeviceInfo) {
    return native_return(p, fill_info(p[0], false, native_object(p[1])) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/os/DeviceManager", "getDeviceInfoAt", "(ILcom/veltra/os/DeviceInfo;)Z",
              devicemanager_getDeviceInfoAt) {
    return native_return(p, fill_info(p[0], true, native_object(p[1])) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/os/DeviceManager", "getDevice", "(I)I", devicemanager_getDevice) {
    return native_return(p, ptr_word(deviceLookup(p[0])));
}

NATIVE_METHOD("com/veltra/os/DeviceManager", "getDeviceContext", "(I)I",
              devicemanager_getDeviceContext) {
    return native_return(p, deviceContextOf(p[0]));
}

NATIVE_METHOD("com/veltra/os/DeviceManager", "getDeviceCount", "()I",
              devicemanager_getDeviceCount) {
    return native_return(p, deviceCount());
}

NATIVE_METHOD("com/veltra/os/DeviceManager", "lockDevice", "(IILjava/lang/String;)Z",
              devicemanager_lockDevice) {
    ObjHandle* holder = native_object(p[2]);
    if (!holder) {
        vm_throwNullPointerException("holder name");
        return native_return(p, 0);
    }
    if (!level_ok(s32(p[1]))) return native_return(p, 0);
    Device* device = deviceLookup(p[0]);
    if (!device) return native_return(p, 0);
    char name[kHolderBuffer];
    vm_stringToBytes(holder, name, sizeof name);
    return native_return(p, lockDeviceState(device, s32(p[1]), name) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/os/DeviceManager", "unlockDevice", "(I)Z", devicemanager_unlockDevice) {
    Device* device = deviceLookup(p[0]);
    return native_return(p, device && unlockDeviceState(device) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/os/DeviceManager", "changeDeviceLevel", "(II)Z",
              devicemanager_changeDeviceLevel) {
    if (!level_ok(s32(p[1]))) return native_return(p, 0);
    Device* device = deviceLookup(p[0]);
    if (!device) return native_return(p, 0);
    deviceChangeLevel(device, s32(p[1]));
    return native_return(p, 1);
}
