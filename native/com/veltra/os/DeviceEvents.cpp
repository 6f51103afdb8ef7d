// The four device event objects of the Java side and the driver posts that wake them. Each
// record is static and lives for the system run; the Java object is made once by its class's
// createInstance (its constructor is not run) and its kernel monitor is what posts notify and
// Java waiters wait on. Posts run on the drivers' threads, never in interrupt handlers.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/util/javastring.h"
#include "native/os_entry.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/block/partition.h"
#include "ruda/port/mem/heap.h"

namespace {

// The handles live in the image's data, where the collector's conservative scan finds them;
// the Java side keeps each object in a static field too.
struct UsbRecord {
    ObjHandle* object;
    u32 state;
    char* mode;
    u8 configured;
    u8 suspended;
} usb;

struct StateRecord {
    ObjHandle* object;
    u32 state;
};
StateRecord irda, traffic, hd;

// createInstance: the class through the boot loader, a new object without its constructor.
ObjHandle* create(const char* class_name, ObjHandle** slot) {
    ObjHandle* clazz = vm_findClass(class_name, true, true, nullptr, true, nullptr);
    if (!clazz) return nullptr;
    ObjHandle* object = gc_newObject(clazz);
    // The waiters of the object being replaced would wait for ever: posts reach only the new one.
    // They are woken once, as by a post.
    if (ObjHandle* earlier = *slot) {
        mon_enter(object_monitor(earlier));
        mon_notify(object_monitor(earlier), 1);
        mon_exit(object_monitor(earlier));
    }
    *slot = object;
    if (!object && !vm_exceptionPending()) vm_throwOutOfMemoryError();
    return object;
}

void wake(ObjHandle* object) {
    mon_notify(object_monitor(object), 1);
    mon_exit(object_monitor(object));
}

} // namespace

void usbEvent_post(u32 code, const char* text) {
    ObjHandle* object = usb.object;
    if (!object) return;
    mon_enter(object_monitor(object));
    switch (code) {
    case 0: usb.state = 1; break;
    case 1:
    case 6:
        usb.state = 0;
        usb.configured = 0;
        break;
    case 4: {
        char* copy = nullptr;
        if (text) {
            u32 n = u32(strlen(text)) + 1;
            copy = static_cast<char*>(emalloc_nogc(n));
            if (is_error_ptr(copy))
                copy = nullptr;
            else
                memcpy(copy, text, n);
        }
        if (usb.mode) efree(usb.mode);
        usb.mode = copy;
        break;
    }
    case 7:
        usb.state = 2;
        usb.configured = 1;
        break;
    case 8: usb.suspended = 1; break;
    case 9: usb.suspended = 0; break;
    default: break; // 2, 3, 5 and unknown codes only wake the waiters
    }
    wake(object);
}

void irdaEvent_post(u32 state) {
    ObjHandle* object = irda.object;
    if (!object) return;
    mon_enter(object_monitor(object));
    if (irda.state != state) {
        irda.state = state;
        mon_notify(object_monitor(object), 1);
    }
    mon_exit(object_monitor(object));
}

void netTrafficEvent_post(u8 status) {
    ObjHandle* object = traffic.object;
    if (!object) return;
    mon_enter(object_monitor(object));
    traffic.state = status;
    wake(object);
}

void hdEvent_post(u32 state, BlockDevice*) {
    ObjHandle* object = hd.object;
    if (!object) {
        hd.state = state; // kept for the object made later
        return;
    }
    mon_enter(object_monitor(object));
    hd.state = state;
    wake(object);
}

NATIVE_METHOD("com/veltra/os/USB", "createInstance", "()Lcom/veltra/os/USB;", usb_createInstance) {
    return native_returnObject(p, create("com/veltra/os/USB", &usb.object));
}
NATIVE_METHOD("com/veltra/os/USB", "getState", "()I", usb_getState) {
    return native_return(p, usb.state);
}
NATIVE_METHOD("com/veltra/os/USB", "getModeName", "()Ljava/lang/String;", usb_getModeName) {
    const char* mode = usb.mode ? usb.mode : "Unknown";
    return native_returnObject(p, vm_newStringFromBytes(mode, u32(strlen(mode))));
}
NATIVE_METHOD("com/veltra/os/USB", "getConfigured", "()I", usb_getConfigured) {
    return native_return(p, usb.configured);
}
NATIVE_METHOD("com/veltra/os/USB", "getSuspended", "()I", usb_getSuspended) {
    return native_return(p, usb.suspended);
}

NATIVE_METHOD("com/veltra/os/IrDA", "createInstance", "()Lcom/veltra/os/IrDA;", irda_createInstance) {
    return native_returnObject(p, create("com/veltra/os/IrDA", &irda.object));
}
NATIVE_METHOD("com/veltra/os/IrDA", "getState", "()I", irda_getState) {
    return native_return(p, irda.state);
}

NATIVE_METHOD("com/veltra/os/NetworkTraffic", "createInstance",
              "()Lcom/veltra/os/NetworkTraffic;", traffic_createInstance) {
    return native_returnObject(p, create("com/veltra/os/NetworkTraffic", &traffic.object));
}
NATIVE_METHOD("com/veltra/os/NetworkTraffic", "getStatus", "()I", traffic_getStatus) {
    return native_return(p, traffic.state & 0xFF);
}

NATIVE_METHOD("com/veltra/os/HD", "createInstance", "()Lcom/veltra/os/HD;", hd_createInstance) {
    return native_returnObject(p, create("com/veltra/os/HD", &hd.object));
}
NATIVE_METHOD("com/veltra/os/HD", "getState", "()I", hd_getState) {
    return native_return(p, hd.state);
}
