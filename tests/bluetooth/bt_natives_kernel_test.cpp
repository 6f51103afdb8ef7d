// The Bluetooth natives called directly on a booted VM without the stack: the event pump turns
// each queued event into the Java object of its code (an empty search reply into a null array,
// a device without a name into a null name, the audio gateway's events into their classes with
// the values of each code, an unknown code into a plain event), closing the
// queue ends the pump; and the natives refuse what they must refuse before any service call:
// ranges outside the array, a PIN of 17 characters, answers nobody asked for, an unknown channel
// kind, the limited access code.
#include <cstring>
#include <string>
#include <vector>

#include "bluetooth/bt_start.h"
#include "bluetooth/btaddr.h"
#include "bluetooth/evq.h"
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"
#include "tests/jvm/classes_fixture.h"
#include "tests/jvm/vm_boot.h"

#define BT_NATIVES(X)                                                                              \
    X(upstr_openQueue)                                                                             \
    X(upstr_close)                                                                                 \
    X(upstr_nextEvent) X(bcc_profileFlag) X(bcc_setScanModes) X(bcc_setDiscoverable)               \
        X(bcc_setLocalName) X(bcc_replyPin) X(bcc_replyAuth) X(bcc_isChannelAuthorized)            \
            X(bcc_l2capSend) X(bcc_l2capReceive) X(bcc_l2capClose) X(bcc_rfcommReadRange)          \
                X(bcc_rfcommWriteRange) X(bcc_rfcommSkip) X(bcc_cancelSearch)                      \
                    X(bcc_newRemoteDevice)
#define DECLARE(f) u8 f(ObjHandle*, VmMethod*, u32*, ExecEnv*);
extern "C" {
BT_NATIVES(DECLARE)
}

using namespace classtest;

namespace {

using Native = u8 (*)(ObjHandle*, VmMethod*, u32*, ExecEnv*);

u32 call(Native f, std::vector<u32> args) {
    args.push_back(0);
    f(nullptr, nullptr, args.data(), nullptr);
    return args[0];
}

ObjHandle* cls(const char* name) {
    ObjHandle* c = vm_findClass(name, true, true, nullptr, true, nullptr);
    KCHECK(c);
    return c;
}

ObjHandle* instance(const char* name) {
    ObjHandle* o = gc_newObject(cls(name));
    KCHECK(o);
    return o;
}

// An instance field by the class that declares it.
u32 word(ObjHandle* o, const char* declaring, const char* name) {
    VmField* f = field(cls(declaring), name);
    KCHECK(f);
    return object_data(o)[f->position / 4];
}

std::string text(u32 string) {
    return string ? text_of(word_ptr<ObjHandle>(string)) : "null";
}

std::string bytes_of(u32 array) {
    if (!array) return "null";
    ObjHandle* a = word_ptr<ObjHandle>(array);
    std::string s;
    for (u32 i = 0; i < handle_array_length(a); i++)
        s += (i ? "," : "") + std::to_string(object_data<u8>(a)[i]);
    return s;
}

ObjHandle* bytes(std::vector<u8> b) {
    ObjHandle* a = gc_newArray(kTypeByte, u32(b.size()));
    KCHECK(a);
    if (!b.empty()) memcpy(object_data<u8>(a), b.data(), b.size());
    return a;
}

void expect(const std::string& what, const std::string& got, const std::string& want) {
    if (got != want)
        sim::testing::fail("%s: got %s, want %s", what.c_str(), got.c_str(), want.c_str());
}

constexpr const char* kPkg = "com/veltra/svc/bluetooth/";
const u8 kAddr[6] = {0x55, 0x44, 0x33, 0x22, 0x11, 0x00}; // 00:11:22:33:44:55

// A found-device block {address, class, name text or 0, 0, signal}.
u32 device_block(const char* name) {
    auto* b = static_cast<u32*>(emallocz(20));
    BtAddr a;
    bt_addr_from_bytes(&a, kAddr);
    memcpy(b, &a, sizeof a);
    b[2] = 0x1F00;
    if (name) {
        char* n = static_cast<char*>(emalloc(u32(strlen(name) + 1)));
        strcpy(n, name);
        b[3] = ptr_word(n);
    }
    b[4] = 0x7F;
    return ptr_word(b);
}

u32 address_block() {
    auto* b = static_cast<BtAddr*>(emallocz(sizeof(BtAddr)));
    bt_addr_from_bytes(b, kAddr);
    return ptr_word(b);
}

// An authorization block {address, channel word, service word}.
u32 authorization_block(u32 channel, u32 service) {
    auto* b = static_cast<u32*>(emallocz(16));
    BtAddr a;
    bt_addr_from_bytes(&a, kAddr);
    memcpy(b, &a, sizeof a);
    b[2] = channel;
    b[3] = service;
    return ptr_word(b);
}

u32 text_block(const char* t) {
    char* b = static_cast<char*>(emalloc(u32(strlen(t) + 1)));
    strcpy(b, t);
    return ptr_word(b);
}

u32 byte_block(std::vector<u8> b) {
    void* d = emalloc(u32(b.size()));
    memcpy(d, b.data(), b.size());
    return ptr_word(d);
}

// What an event object says: its class below the package, its code, then the fields of its kind.
std::string describe(ObjHandle* e, u32 endpoint) {
    if (!e) return "null";
    std::string c = class_name(instance_class(e));
    c = c.substr(strlen(kPkg));
    std::string s =
        c + " " + std::to_string(word(e, "com/veltra/svc/bluetooth/BluetoothEvent", "code"));
    std::string k = std::string(kPkg) + c;
    auto same = [&](const char*) {
        return word(e, k.c_str(), "endpoint") == endpoint ? " ep" : " other-ep";
    };
    if (c == "event/SDEvt") {
        s += same("") + std::string(" t=") + std::to_string(word(e, k.c_str(), "transaction")) +
             " bytes=" + bytes_of(word(e, k.c_str(), "bytes")) +
             " value=" + std::to_string(word(e, k.c_str(), "value"));
    } else if (c == "event/DevDiscEvt") {
        u32 dc = word(e, k.c_str(), "deviceClass");
        s += same("") + std::string(" ") + text(word(e, k.c_str(), "address")) +
             " name=" + text(word(e, k.c_str(), "name")) + " class=" +
             (dc ? std::to_string(
                       word(word_ptr<ObjHandle>(dc), "javax/bluetooth/DeviceClass", "record"))
                 : "null") +
             " value=" + std::to_string(word(e, k.c_str(), "value"));
    } else if (c == "event/InqEvt") {
        u32 dev = word(e, k.c_str(), "device");
        u32 dc = word(e, k.c_str(), "deviceClass");
        s += same("") + std::string(" ") +
             (dev ? text(word(word_ptr<ObjHandle>(dev), "javax/bluetooth/RemoteDevice", "address"))
                  : "null") +
             " class=" +
             (dc ? std::to_string(
                       word(word_ptr<ObjHandle>(dc), "javax/bluetooth/DeviceClass", "record"))
                 : "null") +
             " value=" + std::to_string(word(e, k.c_str(), "value"));
    } else if (c == "event/SysEvt") {
        s += " " + text(word(e, k.c_str(), "address"));
    } else if (c == "event/RemDevEvt") {
        u32 dev = word(e, k.c_str(), "device");
        s += (word(e, k.c_str(), "endpoint") == endpoint ? " ep " : " no-ep ") +
             (dev ? text(word(word_ptr<ObjHandle>(dev), "javax/bluetooth/RemoteDevice", "address"))
                  : "null") +
             " value=" + std::to_string(word(e, k.c_str(), "value")) +
             " words=" + std::to_string(word(e, k.c_str(), "channelWord")) + "," +
             std::to_string(word(e, k.c_str(), "serviceWord"));
    } else if (c == "event/HeadsetEvt") {
        s += " value=" + std::to_string(word(e, k.c_str(), "value")) +
             " address=" + text(word(e, k.c_str(), "address"));
    } else if (c == "event/HandsfreeEvt") {
        s += " record=" + std::to_string(word(e, k.c_str(), "record")) +
             " value=" + std::to_string(word(e, k.c_str(), "value")) +
             " text=" + text(word(e, k.c_str(), "text"));
    }
    return s;
}

} // namespace

TEST(BtNatives, PumpBuildsTheObjectOfEachEvent) {
    vmtest::run([] {
        s32 q = s32(call(upstr_openQueue, {}));
        KCHECK(q >= 0);
        ObjHandle* channel = instance("com/veltra/svc/bluetooth/UpStrChannel");
        object_data(channel)[0] = u32(q);
        ObjHandle* ep = instance("com/veltra/svc/bluetooth/USChAsyncEP");
        u32 e = ptr_word(ep);
        BtAddr a;
        bt_addr_from_bytes(&a, kAddr);
        auto* sys = static_cast<BtAddr*>(emallocz(12));
        *sys = a;
        struct Case {
            u32 t, a, c, d;
            const char* want;
        } cases[] = {
            {0x10003, 7, 0, 0, "event/SDEvt 65539 ep t=7 bytes=null value=0"},
            {0x10003, 7, 3, byte_block({1, 2, 3}), "event/SDEvt 65539 ep t=7 bytes=1,2,3 value=3"},
            {0x10004, 7, 4, 0, "event/SDEvt 65540 ep t=7 bytes=null value=4"},
            {0x4321, 0, 0, 0, "BluetoothEvent 17185"},
            {7, 0, 0, device_block(nullptr),
             "event/DevDiscEvt 7 ep 001122334455 name=null class=7936 value=127"},
            {7, 0, 0, device_block("Peer"),
             "event/DevDiscEvt 7 ep 001122334455 name=Peer class=7936 value=127"},
            {9, 0, 2, 0, "event/DevDiscEvt 9 ep null name=null class=null value=2"},
            {0x10001, 0, 0, device_block(nullptr),
             "event/InqEvt 65537 ep 001122334455 class=7936 value=65535"},
            {0x10002, 0, 5, 0, "event/InqEvt 65538 ep null class=null value=5"},
            {1, 0, 0, ptr_word(sys), "event/SysEvt 1 001122334455"},
            // PIN and authorization requests (the name fetch fails without the stack, and the
            // event comes all the same), and a pairing's end with its endpoint.
            {3, 0, 0, address_block(), "event/RemDevEvt 3 no-ep 001122334455 value=0 words=0,0"},
            {4, 0, 9, authorization_block(3, 1),
             "event/RemDevEvt 4 no-ep 001122334455 value=9 words=3,1"},
            {5, 0, 8, address_block(), "event/RemDevEvt 5 ep 001122334455 value=8 words=0,0"},
            // The audio gateway's events: the values each code carries, and no others.
            {0x40001, 3, 0, address_block(),
             "event/HeadsetEvt 262145 value=0 address=001122334455"},
            {0x40003, 3, 7, 0, "event/HeadsetEvt 262147 value=0 address=null"},
            {0x40005, 3, 9, 0, "event/HeadsetEvt 262149 value=9 address=null"},
            {0x40006, 3, 4, 0, "event/HeadsetEvt 262150 value=4 address=null"},
            {0x40007, 3, 4, 0, "BluetoothEvent 262151"},
            {0x50001, 4, 0, address_block(),
             "event/HandsfreeEvt 327681 record=4 value=0 text=001122334455"},
            {0x50009, 4, 5, 0, "event/HandsfreeEvt 327689 record=0 value=0 text=null"},
            {0x50007, 4, 6, 0, "event/HandsfreeEvt 327687 record=4 value=6 text=null"},
            {0x5000a, 4, '#', 0, "event/HandsfreeEvt 327690 record=4 value=35 text=null"},
            {0x50011, 4, 0, text_block("+49301234"),
             "event/HandsfreeEvt 327697 record=0 value=0 text=+49301234"},
            {0x50013, 4, 0, text_block(">12"),
             "event/HandsfreeEvt 327699 record=0 value=0 text=>12"},
            {0x5000d, 4, 1, 0, "BluetoothEvent 327693"},
        };
        for (const Case& c : cases) {
            KCHECK(bt_evq_post(q, c.t, c.a, e, c.c, c.d) == 1);
            ObjHandle* got =
                word_ptr<ObjHandle>(call(upstr_nextEvent, {ptr_word(channel), u32(q)}));
            expect(std::string("event ") + std::to_string(c.t), describe(got, e), c.want);
            expect("exception", take_exception(), "<none>");
        }
        // Closed, the queue gives null (and the events still queued go with it).
        KCHECK(bt_evq_post(q, 9, 0, e, 3, 0) == 1);
        call(upstr_close, {ptr_word(channel)});
        expect("pump after close",
               describe(word_ptr<ObjHandle>(call(upstr_nextEvent, {ptr_word(channel), u32(q)})), e),
               "null");
    });
}

TEST(BtNatives, RefusalsBeforeAnyServiceCall) {
    vmtest::run([] {
        ObjHandle* bcc = instance("com/veltra/svc/bluetooth/BCC");
        ObjHandle* ep = instance("com/veltra/svc/bluetooth/USChAsyncEP");
        u32 b = ptr_word(bcc), e = ptr_word(ep);
        ObjHandle* addr = bytes(std::vector<u8>(kAddr, kAddr + 6));
        auto status = [](u32 result) {
            KCHECK(result);
            return std::to_string(s32(word(word_ptr<ObjHandle>(result),
                                           "com/veltra/svc/bluetooth/BluetoothResult", "status")));
        };
        std::string flags;
        for (s32 i : {-1, 0, 1, 2, 3, 4, 5, 6})
            flags += std::to_string(s32(call(bcc_profileFlag, {b, u32(i)}))) + " ";
        expect("profile flags", flags, "-1 1 1 0 0 1 1 -1 ");

        s32 connectable = bt_connectable(), discoverable = bt_discoverable();
        expect("modes left alone", std::to_string(call(bcc_setScanModes, {b, u32(-1), u32(-1)})),
               "0");
        expect("mode 3", std::to_string(call(bcc_setScanModes, {b, 3, u32(-1)})), "8");
        expect("limited access code", status(call(bcc_setDiscoverable, {b, 0x9E8B00})), "8");
        KCHECK(bt_connectable() == connectable && bt_discoverable() == discoverable);
        expect("empty name",
               std::to_string(call(bcc_setLocalName, {b, ptr_word(vm_newStringFromUtf8(""))})),
               "0");
        expect("no name", std::to_string(call(bcc_setLocalName, {b, 0})), "0");

        ObjHandle* long_pin = vm_newStringFromUtf8("01234567890123456");
        ObjHandle* pin = vm_newStringFromUtf8("0000");
        expect("17-character PIN",
               std::to_string(call(bcc_replyPin, {b, 0, ptr_word(long_pin), ptr_word(addr), e})),
               "8");
        expect("PIN nobody asked for",
               std::to_string(call(bcc_replyPin, {b, 0, ptr_word(pin), ptr_word(addr), e})), "8");
        expect("short address",
               std::to_string(
                   call(bcc_replyPin, {b, 0, ptr_word(pin), ptr_word(bytes({1, 2, 3})), e})),
               "8");
        expect("authorization nobody asked for",
               std::to_string(call(bcc_replyAuth, {b, ptr_word(addr), 0, 1})), "8");
        for (u32 kind : {0u, 5u})
            expect("channel kind " + std::to_string(kind),
                   status(call(bcc_isChannelAuthorized, {b, 0, kind, ptr_word(addr), e})),
                   std::to_string(s32(0x7FFFFFFE)));

        // Ranges outside the array give the refusal, in range without a channel -2.
        ObjHandle* ten = bytes(std::vector<u8>(10, 0xEE));
        struct Range {
            Native f;
            s32 off, len;
            const char* want;
        } ranges[] = {
            {bcc_rfcommReadRange, 8, 3, "-3"},          {bcc_rfcommReadRange, -1, 2, "-3"},
            {bcc_rfcommReadRange, 2, 0x7FFFFFFF, "-3"}, {bcc_rfcommReadRange, 10, 0, "-2"},
            {bcc_rfcommWriteRange, 0, 11, "-3"},        {bcc_rfcommWriteRange, 5, -1, "-3"},
            {bcc_rfcommWriteRange, 0, 10, "-2"},
        };
        for (const Range& r : ranges)
            expect("range " + std::to_string(r.off) + "+" + std::to_string(r.len),
                   std::to_string(s32(call(r.f, {b, 0, ptr_word(ten), u32(r.off), u32(r.len), e}))),
                   r.want);
        expect("array untouched", bytes_of(ptr_word(ten)),
               "238,238,238,238,238,238,238,238,238,238");
        expect("l2cap send past the array",
               std::to_string(s32(call(bcc_l2capSend, {b, 0, ptr_word(ten), 11, e}))), "-3");
        expect("l2cap send negative",
               std::to_string(s32(call(bcc_l2capSend, {b, 0, ptr_word(ten), u32(-1), e}))), "-3");
        expect("l2cap send, no channel",
               std::to_string(s32(call(bcc_l2capSend, {b, 0, ptr_word(ten), 10, e}))), "-2");
        expect("l2cap receive, no channel",
               std::to_string(s32(call(bcc_l2capReceive, {b, 0, ptr_word(ten), e}))), "-2");
        expect("skip, no channel", std::to_string(s32(call(bcc_rfcommSkip, {b, 0, 4, e}))), "-2");
        expect("close of nothing", status(call(bcc_l2capClose, {b, 0, e})), "0");
        expect("cancel of no search", status(call(bcc_cancelSearch, {b, 0, 77})), "8");
        u32 dev = call(bcc_newRemoteDevice, {ptr_word(vm_newStringFromUtf8("0A1B2C3D4E5F"))});
        KCHECK(dev);
        expect("remote device",
               text(word(word_ptr<ObjHandle>(dev), "javax/bluetooth/RemoteDevice", "address")),
               "0A1B2C3D4E5F");
        expect("exception", take_exception(), "<none>");
    });
}
