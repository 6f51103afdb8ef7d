// com.veltra.comm.ModemControlConnector natives (stack convention): a host's serial port relayed
// to a GSM data channel by the modem controller. The host port's class picks the controller's
// kind and the event and byte-count calls; slot 0 of the connector is the kind, which the class
// library sets after a successful connect. Of the host port classes only the USB ACM port
// exists here: the IrCOMM and Bluetooth dial-up ports wait for their stacks.
#include <cstring>

#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/comm/serial_natives.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/omap/3.2/gsm-ctrl/modemctl.h"
#include "ruda/omap/usb/serial/usbserial.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

using namespace serialnat;

namespace {

// The settings text the controller keeps: the previous one is freed once a connect has
// handed it the next.
char* g_settings;
LockWord g_lock;

const char* instance_class_name(u32 object) {
    ObjHandle* h = native_object(object);
    return h && !handle_is_array(h) ? class_name(instance_class(h)) : "";
}

char* heap_text(u32 string) {
    ObjHandle* s = native_object(string);
    u32 count = 0;
    const u16* chars = s ? vm_stringChars(s, &count) : nullptr;
    auto* t = static_cast<char*>(emalloc(count + 1));
    if (!t || is_error_ptr(t)) return nullptr;
    for (u32 i = 0; i < count; i++)
        t[i] = char(chars[i]);
    t[count] = 0;
    return t;
}

u32 acm_event(void* port, SerialEvent* out) {
    return usbacm_get_event(static_cast<UsbSerialPort*>(port), out);
}

u32 acm_available(void* port) {
    return usbacm_rxcount(static_cast<UsbSerialPort*>(port));
}

} // namespace

NATIVE_METHOD("com/veltra/comm/ModemControlConnector", "connect",
              "(Ljava/lang/Object;Ljava/lang/Object;Ljava/lang/String;)Z", mcc_connect) {
    void* host = nullptr;
    u32 kind = 0;
    if (!strcmp(instance_class_name(p[1]), "com/veltra/comm/USBACMPort")) {
        host = word_ptr<void>(slots(p[1])[kPortRecord]);
        if (host) {
            usbacm_events_enable(static_cast<UsbSerialPort*>(host),
                                 SERIAL_EVENT_QUEUE | 1u << SERIAL_DATA_AVAILABLE |
                                     1u << SERIAL_DSR);
            kprintf("ModemControlConnector: found USBACM uart=%p\n", host);
        }
        kind = MODEMCTL_USBACM;
    }
    GsmPort* gsm = nullptr;
    if (!strcmp(instance_class_name(p[2]), "com/veltra/comm/MailboxPort")) {
        gsm = word_ptr<GsmPort>(slots(p[2])[kPortRecord]);
        if (gsm) kprintf("ModemControlConnector: found GSM mailbox=%p\n", gsm);
    }
    if (!host || !gsm) {
        vm_throwInternalError("unsupported serial port type");
        return native_return(p, 0);
    }
    char* settings = heap_text(p[3]);
    if (!settings) return native_return(p, 0);
    u32 r = modemctl_connect(host, gsm, kind, settings, acm_event, acm_available);
    lock_acquire(&g_lock);
    char* old = g_settings;
    g_settings = settings;
    lock_release(&g_lock);
    if (old) efree(old);
    return native_return(p, r & 0xFF);
}

NATIVE_METHOD("com/veltra/comm/ModemControlConnector", "run", "()Z", mcc_run) {
    return native_return(p, modemctl_run() ? 1 : 0);
}

NATIVE_METHOD("com/veltra/comm/ModemControlConnector", "stop", "()Z", mcc_stop) {
    modemctl_stop();
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/comm/ModemControlConnector", "setEscape", "(Ljava/lang/String;I)Z",
              mcc_setEscape) {
    char* text = heap_text(p[1]);
    if (!text) return native_return(p, 0);
    u32 r = modemctl_set_escape(text, p[2]);
    efree(text); // the controller keeps a copy of its own
    return native_return(p, r ? 1 : 0);
}

NATIVE_METHOD("com/veltra/comm/ModemControlConnector", "assertCarrier", "(Z)Z", mcc_assertCarrier) {
    kprintf("ModemControlConnector: Asserting DCD %d\n", int(p[1] != 0));
    if (slots(p[0])[0] == MODEMCTL_USBACM) usbacm_set_carrier(p[1] ? 3 : 0);
    return native_return(p, 1);
}
