// com.veltra.svc.obex.UpStrChannel (stack convention): the channel's OBEX event queue and the
// pump that turns each event the OBEX service queued into a Java event object.
#include <cstring>

#include "bluetooth/btaddr.h"
#include "bluetooth/evq.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/vmclass.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr u32 kQueueWord = 0; // the channel's first instance field
constexpr u32 kTextField = 256;
constexpr u32 kRequestWord = 3 * kTextField; // the number after the request's three texts

#define OBEX_CLASS(name) "com/veltra/svc/obex/" name
#define UPS "(Lcom/veltra/svc/obex/UpStrChannel;I"
#define EP "Lcom/veltra/svc/obex/USChAsyncEP;"

void free_block(u32 d) {
    if (d) efree(word_ptr<void>(d));
}

u32 block_word(u32 d, u32 i) {
    return word_ptr<u32>(d)[i];
}

// A new byte array of the bytes, or null (with OutOfMemoryError pending when none was made).
ObjHandle* new_bytes(u32 data, u32 n) {
    if (!data || !n) return nullptr;
    ObjHandle* a = gc_newArray(kTypeByte, n);
    if (!a) {
        if (!vm_exceptionPending()) vm_throwOutOfMemoryError();
        return nullptr;
    }
    memcpy(object_data<u8>(a), word_ptr<const u8>(data), n);
    return a;
}

// One 256-byte text field of a store request, cut at its end if it holds no NUL.
ObjHandle* field_text(u32 d, u32 field) {
    char text[kTextField];
    memcpy(text, word_ptr<const char>(d + field * kTextField), kTextField);
    text[kTextField - 1] = 0;
    return vm_newStringFromUtf8(text);
}

ObjHandle* utf8_text(u32 text) {
    return text ? vm_newStringFromUtf8(word_ptr<const char>(text)) : nullptr;
}

ObjHandle* byte_text(u32 text) {
    if (!text) return nullptr;
    const char* t = word_ptr<const char>(text);
    return vm_newStringFromBytes(t, u32(strlen(t)));
}

// The device whose address record starts the block, or null.
ObjHandle* remote_device(u32 d) {
    if (!d) return nullptr;
    u32 words[2];
    memcpy(words, word_ptr<const void>(d), sizeof words);
    char text[13];
    bt_addr_to_text(words[0], words[1], text);
    ObjHandle* address = vm_newStringFromBytes(text, 12);
    if (!address) return nullptr;
    return vm_newInstanceByName(kSkipAccessChecks, nullptr, "javax/bluetooth/RemoteDevice",
                                "(Ljava/lang/String;)", address);
}

// The object store's requests, each with its request block in D.
bool is_request(u32 t) {
    switch (t) {
    case 0x50001:
    case 0x50004:
    case 0x50005:
    case 0x50006:
    case 0x50007:
    case 0x50008:
    case 0x50009:
    case 0x50010:
    case 0x50011:
        return true;
    default:
        return false;
    }
}

ObjHandle* event_of(ObjHandle* ch, const BtEvent& e) {
    ObjHandle* ep = word_ptr<ObjHandle>(e.b);
    const u32 t = e.code, a = e.a, c = e.c, d = e.d;
    switch (t) {
    case 0x10001:
        return vm_newInstanceByName(nullptr, nullptr, OBEX_CLASS("event/TPEvt"),
                                    UPS "I" EP "Ljavax/bluetooth/RemoteDevice;I)", ch, t, a, ep,
                                    remote_device(d), c);
    case 0x10003:
    case 0x10004:
    case 0x10005:
    case 0x10006: // the stack's buffers are plain heap blocks of C bytes here
        return vm_newInstanceByName(nullptr, nullptr, OBEX_CLASS("event/OpEvt"), UPS "I[B" EP "I)",
                                    ch, t, a, new_bytes(d, c), ep, c);
    case 0x20001:
    case 0x20002:
        return vm_newInstanceByName(nullptr, nullptr, OBEX_CLASS("event/ObjectPushEvt"), UPS "I)",
                                    ch, t, a);
    case 0x20003:
    case 0x20005: {
        ObjHandle* name = d ? utf8_text(block_word(d, 0)) : nullptr;
        ObjHandle* type = d ? byte_text(block_word(d, 3)) : nullptr;
        return vm_newInstanceByName(nullptr, nullptr, OBEX_CLASS("event/ObjectPushEvt"),
                                    UPS "ILjava/lang/String;Ljava/lang/String;I)", ch, t, a, name,
                                    type, d ? block_word(d, 4) : u32(-1));
    }
    case 0x20004:
    case 0x20006:
    case 0x20007:
    case 0x20008:
        return vm_newInstanceByName(nullptr, nullptr, OBEX_CLASS("event/ObjectPushEvt"),
                                    UPS "II" EP ")", ch, t, a, c, ep);
    case 0x20009:
        return vm_newInstanceByName(nullptr, nullptr, OBEX_CLASS("event/ObjectPushEvt"),
                                    UPS "III" EP ")", ch, t, a, c, d, ep);
    case 0x30001:
    case 0x30002:
        return vm_newInstanceByName(nullptr, nullptr, OBEX_CLASS("event/FileTransferEvt"), UPS "I)",
                                    ch, t, a);
    case 0x40001:
    case 0x40002:
        return vm_newInstanceByName(nullptr, nullptr, OBEX_CLASS("event/SyncEvt"), UPS "I)", ch, t,
                                    a);
    default:
        break;
    }
    if (is_request(t) && !d) return nullptr; // the service never posts one without its block
    switch (t) {
    case 0x50001:
    case 0x50006:
    case 0x50007: // with its create flag: a Java store cannot tell a SetPath that creates else
    case 0x50008:
        return vm_newInstanceByName(nullptr, nullptr, OBEX_CLASS("event/FSEvt"),
                                    UPS "ILjava/lang/String;I)", ch, t, a, field_text(d, 0),
                                    *word_ptr<u32>(d + kRequestWord));
    case 0x50004:
    case 0x50005:
        return vm_newInstanceByName(nullptr, nullptr, OBEX_CLASS("event/FSEvt"),
                                    UPS "ILjava/lang/String;)", ch, t, a, field_text(d, 0));
    case 0x50009:
    case 0x50010:
        return vm_newInstanceByName(nullptr, nullptr, OBEX_CLASS("event/FSEvt"), UPS "II)", ch, t,
                                    a, *word_ptr<u32>(d + kRequestWord));
    case 0x50011:
        return vm_newInstanceByName(nullptr, nullptr, OBEX_CLASS("event/FSEvt"),
                                    UPS "ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)",
                                    ch, t, a, field_text(d, 0), field_text(d, 1), field_text(d, 2));
    default:
        break;
    }
    return vm_newInstanceByName(nullptr, nullptr, OBEX_CLASS("ObexEvent"), UPS ")", ch, 1u);
}

// The heap blocks an event hands over: D, and for an offered object its two texts.
void free_event(const BtEvent& e) {
    const u32 t = e.code;
    if ((t == 0x20003 || t == 0x20005) && e.d) {
        free_block(block_word(e.d, 0));
        free_block(block_word(e.d, 3));
    }
    bool owned = t == 0x10001 || t == 0x20003 || t == 0x20005 ||
                 ((t == 0x10003 || t == 0x10004 || t == 0x10005 || t == 0x10006) && e.c) ||
                 is_request(t);
    if (owned) free_block(e.d);
}

s32 queue_of(u32* p) {
    return s32(native_fields(native_object(p[0]))[kQueueWord]);
}

void close_queue(u32* p) {
    evq_lock();
    obex_evq_destroy(queue_of(p));
    evq_unlock();
}

} // namespace

NATIVE_METHOD("com/veltra/svc/obex/UpStrChannel", "openObexQueue", "()I", obexups_openQueue) {
    return native_return(p, u32(obex_evq_create()));
}

NATIVE_METHOD("com/veltra/svc/obex/UpStrChannel", "closeObexQueueInt", "()I", obexups_closeInt) {
    close_queue(p);
    return native_return(p, 0);
}

NATIVE_METHOD("com/veltra/svc/obex/UpStrChannel", "closeObexQueue", "()V", obexups_close) {
    close_queue(p);
    return p;
}

// Waits for the next event; null once the queue is gone or the wait was interrupted, and for
// the "no object" event 0x10007.
NATIVE_METHOD("com/veltra/svc/obex/UpStrChannel", "nextObexEvent",
              "(I)Lcom/veltra/svc/obex/ObexEvent;", obexups_nextEvent) {
    ObjHandle* ch = native_object(p[0]);
    BtEvent e;
    if (!obex_evq_get(s32(p[1]), &e)) return native_returnObject(p, nullptr);
    ObjHandle* event = e.code == 0x10007 || vm_exceptionPending() ? nullptr : event_of(ch, e);
    free_event(e);
    return native_returnObject(p, event);
}
