// com.veltra.svc.bluetooth.UpStrChannel (stack convention): the channel's event queue and the
// pump that turns each queued event of the Bluetooth service into a Java event object.
#include <string.h>

#include "bluetooth/evq.h"
#include "bluetooth/profile.h"
#include "bluetooth/bt_request.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/svc/bluetooth/bt_natives.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"

using namespace btnat;

namespace {

constexpr u32 kQueueWord = 0; // the channel's first instance field

void free_block(u32 d) {
    if (d) efree(word_ptr<void>(d));
}

// The address record at the start of a block.
const BtAddr* block_addr(u32 d) {
    return word_ptr<BtAddr>(d);
}
u32 block_word(u32 d, u32 i) {
    return word_ptr<u32>(d)[i];
}

// Fetches the device's name into the name cache unless it holds one already.
void fetch_name(const BtAddr* a) {
    btname_lock();
    BtNameEntry* e = btname_find(a);
    bool known = e && e->name;
    btname_unlock();
    if (!known) bt_remote_name(a, nullptr);
}

ObjHandle* name_of(u32 text) {
    return text ? vm_newStringFromUtf8(word_ptr<const char>(text)) : nullptr;
}

// A NUL-terminated 8-bit text, widened; null for none.
ObjHandle* text_of(u32 text) {
    if (!text) return nullptr;
    const char* t = word_ptr<const char>(text);
    return vm_newStringFromBytes(t, u32(strlen(t)));
}

// The gateway's events: 0x4xxxx of the headset role, 0x5xxxx of the hands-free role.
ObjHandle* gateway_event(ObjHandle* ch, const BtEvent& e, char* sig, const char* ups) {
    const u32 t = e.code, d = e.d;
    const char* hs = "com/veltra/svc/bluetooth/event/HeadsetEvt";
    const char* hf = "com/veltra/svc/bluetooth/event/HandsfreeEvt";
    auto with = [&](const char* rest) {
        strcpy(sig, ups);
        strcat(sig, rest);
        return sig;
    };
    switch (t) {
    case 0x40001:
        return vm_newInstanceByName(nullptr, nullptr, hs, with("ILjava/lang/String;)"), ch, t, e.c,
                                    d ? address_text(block_addr(d)) : nullptr);
    case 0x40002:
    case 0x40003:
    case 0x40004:
        return vm_newInstanceByName(nullptr, nullptr, hs, with("I)"), ch, t, 0u);
    case 0x40005:
    case 0x40006:
        return vm_newInstanceByName(nullptr, nullptr, hs, with("I)"), ch, t, e.c);
    case 0x50001:
        return vm_newInstanceByName(nullptr, nullptr, hf, with("IILjava/lang/String;)"), ch, t, e.c,
                                    e.a, d ? address_text(block_addr(d)) : nullptr);
    case 0x50002:
    case 0x50003:
    case 0x50004:
    case 0x50005:
    case 0x50008:
    case 0x50009:
    case 0x50012:
        return vm_newInstanceByName(nullptr, nullptr, hf, with("I)"), ch, t, 0u);
    case 0x50006:
    case 0x50007:
    case 0x5000a:
    case 0x5000b:
    case 0x5000c:
        return vm_newInstanceByName(nullptr, nullptr, hf, with("II)"), ch, t, e.a, e.c);
    case 0x50010:
    case 0x50011:
    case 0x50013:
        return vm_newInstanceByName(nullptr, nullptr, hf, with("ILjava/lang/String;)"), ch, t, e.c,
                                    text_of(d));
    default:
        return nullptr;
    }
}

ObjHandle* event_of(ObjHandle* ch, const BtEvent& e) {
    ObjHandle* ep = word_ptr<ObjHandle>(e.b);
    const u32 t = e.code, d = e.d;
    const char* ups = "(Lcom/veltra/svc/bluetooth/UpStrChannel;I";
    char sig[200];
    auto with = [&](const char* rest) {
        strcpy(sig, ups);
        strcat(sig, rest);
        return sig;
    };
    switch (t) {
    case 1:
    case 2:
        return vm_newInstanceByName(nullptr, nullptr, "com/veltra/svc/bluetooth/event/SysEvt",
                                    with("Ljava/lang/String;)"), ch, t,
                                    d ? address_text(block_addr(d)) : nullptr);
    case 3:
    case 4: {
        if (!d) break;
        fetch_name(block_addr(d));
        ObjHandle* dev = remote_device(block_addr(d));
        if (t == 3)
            return vm_newInstanceByName(nullptr, nullptr,
                                        "com/veltra/svc/bluetooth/event/RemDevEvt",
                                        with("Ljavax/bluetooth/RemoteDevice;I)"), ch, t, dev, e.c);
        return vm_newInstanceByName(nullptr, nullptr, "com/veltra/svc/bluetooth/event/RemDevEvt",
                                    with("Ljavax/bluetooth/RemoteDevice;III)"), ch, t, dev, e.c,
                                    block_word(d, 2), block_word(d, 3));
    }
    case 5:
        return vm_newInstanceByName(
            nullptr, nullptr, "com/veltra/svc/bluetooth/event/RemDevEvt",
            with("Lcom/veltra/svc/bluetooth/USChAsyncEP;ILjavax/bluetooth/RemoteDevice;)"), ch, t,
            ep, e.c, d ? remote_device(block_addr(d)) : nullptr);
    case 6:
    case 8:
        return vm_newInstanceByName(
            nullptr, nullptr,
            t == 6 ? "com/veltra/svc/bluetooth/event/ConnListenerEvt"
                   : "com/veltra/svc/bluetooth/event/DevDiscEvt",
            with("Lcom/veltra/svc/bluetooth/USChAsyncEP;Ljava/lang/String;I)"), ch, t, ep,
            d ? address_text(block_addr(d)) : nullptr,
            t == 6 ? e.c
            : d    ? block_word(d, 4)
                   : 0);
    case 7:
        if (!d) break;
        return vm_newInstanceByName(
            nullptr, nullptr, "com/veltra/svc/bluetooth/event/DevDiscEvt",
            with("Lcom/veltra/svc/bluetooth/USChAsyncEP;Ljava/lang/String;Ljava/lang/String;"
                 "Ljavax/bluetooth/DeviceClass;I)"),
            ch, t, ep, address_text(block_addr(d)), name_of(block_word(d, 3)),
            device_class(block_word(d, 2)), block_word(d, 4));
    case 9:
        return vm_newInstanceByName(nullptr, nullptr, "com/veltra/svc/bluetooth/event/DevDiscEvt",
                                    with("Lcom/veltra/svc/bluetooth/USChAsyncEP;I)"), ch, t, ep,
                                    e.c);
    case 0x10001:
    case 0x10002: {
        ObjHandle* dev = t == 0x10001 && d ? remote_device(block_addr(d)) : nullptr;
        ObjHandle* cod = t == 0x10001 && d ? device_class(block_word(d, 2)) : nullptr;
        return vm_newInstanceByName(
            nullptr, nullptr, "com/veltra/svc/bluetooth/event/InqEvt",
            with("Lcom/veltra/svc/bluetooth/USChAsyncEP;Ljavax/bluetooth/RemoteDevice;"
                 "Ljavax/bluetooth/DeviceClass;I)"),
            ch, t, ep, dev, cod, t == 0x10001 ? 65535u : e.c);
    }
    case 0x10003:
    case 0x10004: {
        ObjHandle* bytes =
            t == 0x10003 && e.c && d ? new_bytes(word_ptr<const u8>(d), e.c) : nullptr;
        return vm_newInstanceByName(nullptr, nullptr, "com/veltra/svc/bluetooth/event/SDEvt",
                                    with("ILcom/veltra/svc/bluetooth/USChAsyncEP;[BI)"), ch, t, e.a,
                                    ep, bytes, e.c);
    }
    default:
        if (ObjHandle* g = gateway_event(ch, e, sig, ups)) return g;
        if (vm_exceptionPending()) return nullptr;
        break;
    }
    return vm_newInstanceByName(nullptr, nullptr, "com/veltra/svc/bluetooth/BluetoothEvent",
                                with(")"), ch, t);
}

// The blocks an event hands over: D, and for a found device its name text.
void free_event(const BtEvent& e) {
    if ((e.code == 7 || e.code == 8) && e.d) free_block(block_word(e.d, 3));
    free_block(e.d);
}

} // namespace

NATIVE_METHOD("com/veltra/svc/bluetooth/UpStrChannel", "openBluetoothQueue", "()I",
              upstr_openQueue) {
    return native_return(p, u32(bt_evq_create()));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/UpStrChannel", "closeBluetoothQueueInt", "()I",
              upstr_closeInt) {
    s32 id = s32(native_fields(native_object(p[0]))[kQueueWord]);
    evq_lock();
    bt_evq_destroy(id);
    evq_unlock();
    return native_return(p, 0);
}

NATIVE_METHOD("com/veltra/svc/bluetooth/UpStrChannel", "closeBluetoothQueue", "()V", upstr_close) {
    s32 id = s32(native_fields(native_object(p[0]))[kQueueWord]);
    evq_lock();
    bt_evq_destroy(id);
    evq_unlock();
    return p;
}

NATIVE_METHOD("com/veltra/svc/bluetooth/UpStrChannel", "nextBluetoothEvent",
              "(I)Lcom/veltra/svc/bluetooth/BluetoothEvent;", upstr_nextEvent) {
    ObjHandle* ch = native_object(p[0]);
    BtEvent e;
    if (!bt_evq_get(s32(p[1]), &e)) return native_returnObject(p, nullptr);
    ObjHandle* event = vm_exceptionPending() ? nullptr : event_of(ch, e);
    free_event(e);
    return native_returnObject(p, event);
}
