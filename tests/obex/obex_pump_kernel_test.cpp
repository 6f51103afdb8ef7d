// The OBEX event pump called directly on a booted VM: each queued event becomes the Java object
// of its code with the values the service put in it (an offer without its block or type, a
// request whose text fills its whole field, a reply without bytes, an unknown code), the event
// without an object gives null and leaves the queue open, and a closed queue or an interrupted
// pump thread ends the pump with its queue.
#include <cstring>
#include <string>
#include <vector>

#include "bluetooth/btaddr.h"
#include "bluetooth/evq.h"
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/port/mem/heap.h"
#include "tests/jvm/classes_fixture.h"
#include "tests/jvm/vm_boot.h"

extern "C" {
u8 obexups_openQueue(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 obexups_close(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 obexups_closeInt(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 obexups_nextEvent(ObjHandle*, VmMethod*, u32*, ExecEnv*);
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

constexpr const char* kPkg = "com/veltra/svc/obex/";

u32 word(ObjHandle* o, const std::string& declaring, const char* name) {
    VmField* f = field(cls(declaring.c_str()), name);
    KCHECK(f);
    return object_data(o)[f->position / 4];
}

std::string text(u32 string) {
    return string ? text_of(word_ptr<ObjHandle>(string)) : "null";
}

std::string num(u32 v) {
    return std::to_string(s32(v));
}

std::string bytes_of(u32 array) {
    if (!array) return "null";
    ObjHandle* a = word_ptr<ObjHandle>(array);
    std::string s;
    for (u32 i = 0; i < handle_array_length(a); i++)
        s += (i ? "," : "") + std::to_string(object_data<u8>(a)[i]);
    return s;
}

char* heap_text(const char* t) {
    auto* c = static_cast<char*>(emalloc(u32(strlen(t) + 1)));
    strcpy(c, t);
    return c;
}

// An offered object's block {name, -, -, type, length}.
u32 offer(const char* name, const char* type, u32 length) {
    auto* b = static_cast<u32*>(emallocz(20));
    if (name) b[0] = ptr_word(heap_text(name));
    if (type) b[3] = ptr_word(heap_text(type));
    b[4] = length;
    return ptr_word(b);
}

// A store request: three 256-byte texts and a number.
u32 request(const std::string& t1, const std::string& t2, const std::string& t3, u32 n) {
    auto* b = static_cast<u8*>(emallocz(776));
    memcpy(b, t1.data(), t1.size());
    memcpy(b + 256, t2.data(), t2.size());
    memcpy(b + 512, t3.data(), t3.size());
    memcpy(b + 768, &n, 4);
    return ptr_word(b);
}

u32 bytes_block(std::vector<u8> b) {
    void* d = emalloc(u32(b.size()));
    memcpy(d, b.data(), b.size());
    return ptr_word(d);
}

u32 address_block() {
    const u8 raw[6] = {0x55, 0x44, 0x33, 0x22, 0x11, 0x00}; // 00:11:22:33:44:55
    auto* a = static_cast<BtAddr*>(emallocz(sizeof(BtAddr)));
    bt_addr_from_bytes(a, raw);
    return ptr_word(a);
}

// What an event object says: its class below the package, its code, then its fields.
std::string describe(ObjHandle* e, ObjHandle* channel, u32 endpoint) {
    if (!e) return "null";
    std::string c = class_name(instance_class(e));
    std::string k = c;
    c = c.substr(strlen(kPkg));
    std::string base = std::string(kPkg) + "ObexEvent";
    std::string s = c + " " + std::to_string(word(e, base, "code"));
    if (word(e, base, "channel") != ptr_word(channel)) s += " other-channel";
    auto ep = [&] { return word(e, k, "endpoint") == endpoint ? " ep" : " no-ep"; };
    if (c == "event/ObjectPushEvt") {
        s += " cookie=" + num(word(e, k, "cookie")) + " name=" + text(word(e, k, "name")) +
             " type=" + text(word(e, k, "type")) + " length=" + num(word(e, k, "length")) +
             " result=" + num(word(e, k, "result")) + " total=" + num(word(e, k, "total")) + ep();
    } else if (c == "event/FSEvt") {
        std::string path = text(word(e, k, "path"));
        if (path.size() > 40) path = std::to_string(path.size()) + " chars";
        s += " request=" + num(word(e, k, "request")) + " path=" + path +
             " second=" + text(word(e, k, "second")) + " third=" + text(word(e, k, "third")) +
             " value=" + num(word(e, k, "value"));
    } else if (c == "event/OpEvt") {
        s += " cookie=" + num(word(e, k, "cookie")) + " bytes=" + bytes_of(word(e, k, "bytes")) +
             " count=" + num(word(e, k, "count")) + ep();
    } else if (c == "event/TPEvt") {
        u32 dev = word(e, k, "device");
        s += " cookie=" + num(word(e, k, "cookie")) + " device=" +
             (dev ? text(word(word_ptr<ObjHandle>(dev), "javax/bluetooth/RemoteDevice", "address"))
                  : "null") +
             " value=" + num(word(e, k, "value")) + ep();
    } else if (c == "event/FileTransferEvt" || c == "event/SyncEvt") {
        s += " cookie=" + num(word(e, k, "cookie"));
    }
    return s;
}

// A pump thread's one wait: its answer, kWaiting until it returns.
constexpr u32 kWaiting = 0xFFFFFFFF;
ObjHandle* g_channel;
s32 g_queue;
volatile u32 g_pumped = kWaiting;

u32 pump_once(u32) {
    g_pumped = call(obexups_nextEvent, {ptr_word(g_channel), u32(g_queue)});
    return 0;
}

void expect(const std::string& what, const std::string& got, const std::string& want) {
    if (got != want)
        sim::testing::fail("%s: got %s, want %s", what.c_str(), got.c_str(), want.c_str());
}

} // namespace

TEST(ObexPump, BuildsTheObjectOfEachEvent) {
    vmtest::run([] {
        obex_evq_reset();
        s32 q = s32(call(obexups_openQueue, {}));
        KCHECK(q == 0);
        ObjHandle* channel = instance("com/veltra/svc/obex/UpStrChannel");
        object_data(channel)[0] = u32(q);
        ObjHandle* endpoint = instance("com/veltra/svc/obex/USChAsyncEP");
        const u32 ep = ptr_word(endpoint);
        const u32 cookie = 0x10002;
        const std::string full(300, 'p'); // fills the whole field, without its NUL
        struct Case {
            u32 t, a, c, d;
            const char* want;
        } cases[] = {
            {0x20001, cookie, 0, 0,
             "event/ObjectPushEvt 131073 cookie=65538 name=null type=null length=-1 result=0 "
             "total=0 no-ep"},
            {0x20003, cookie, 0, offer("card.vcf", "text/x-vcard", 120),
             "event/ObjectPushEvt 131075 cookie=65538 name=card.vcf type=text/x-vcard "
             "length=120 result=0 total=0 no-ep"},
            {0x20003, cookie, 0, offer("n\xC3\xA9.vcf", nullptr, u32(-1)),
             "event/ObjectPushEvt 131075 cookie=65538 name=n\xC3\xA9.vcf type=null length=-1 "
             "result=0 total=0 no-ep"},
            {0x20005, cookie, 0, 0,
             "event/ObjectPushEvt 131077 cookie=65538 name=null type=null length=-1 result=0 "
             "total=0 no-ep"},
            {0x20006, cookie, 2, 0,
             "event/ObjectPushEvt 131078 cookie=65538 name=null type=null length=-1 result=2 "
             "total=0 ep"},
            {0x20009, cookie, 300, 1000,
             "event/ObjectPushEvt 131081 cookie=65538 name=null type=null length=-1 result=300 "
             "total=1000 ep"},
            {0x30001, cookie, 0, 0, "event/FileTransferEvt 196609 cookie=65538"},
            {0x40002, cookie, 0, 0, "event/SyncEvt 262146 cookie=65538"},
            {0x50001, 0, 0, request("[J]/service/op/card.vcf", "", "", 2),
             "event/FSEvt 327681 request=0 path=[J]/service/op/card.vcf second=null third=null "
             "value=2"},
            {0x50001, 0, 0, request(full, "", "", 1),
             "event/FSEvt 327681 request=0 path=255 chars second=null third=null value=1"},
            {0x50004, 0, 0, request("[J]/service/op/card.vcf", "", "", 9),
             "event/FSEvt 327684 request=0 path=[J]/service/op/card.vcf second=null third=null "
             "value=0"},
            {0x50007, 0, 0, request("[J]/service/ft/sub", "", "", 1), // create
             "event/FSEvt 327687 request=0 path=[J]/service/ft/sub second=null third=null "
             "value=1"},
            {0x50009, 0, 0, request("", "", "", 7),
             "event/FSEvt 327689 request=0 path=null second=null third=null value=7"},
            {0x50011, 0, 0, request("one", "two", "three", 0),
             "event/FSEvt 327697 request=0 path=one second=two third=three value=0"},
            {0x10003, cookie, 0, 0, "event/OpEvt 65539 cookie=65538 bytes=null count=0 ep"},
            {0x10003, cookie, 3, bytes_block({1, 2, 3}),
             "event/OpEvt 65539 cookie=65538 bytes=1,2,3 count=3 ep"},
            {0x10001, cookie, 4, address_block(),
             "event/TPEvt 65537 cookie=65538 device=001122334455 value=4 ep"},
            {0x10002, cookie, 0, 0, "ObexEvent 1"},
            {0x12345, cookie, 0, 0, "ObexEvent 1"},
            {0x50002, cookie, 0, 0, "ObexEvent 1"}, // among the requests' codes, but none
            {0x10007, cookie, 0, 0, "null"},
            {0x20002, cookie, 0, 0, // after the null, the queue still gives events
             "event/ObjectPushEvt 131074 cookie=65538 name=null type=null length=-1 result=0 "
             "total=0 no-ep"},
        };
        for (const Case& c : cases) {
            KCHECK(obex_evq_post(q, c.t, c.a, ep, c.c, c.d) == 1);
            ObjHandle* got =
                word_ptr<ObjHandle>(call(obexups_nextEvent, {ptr_word(channel), u32(q)}));
            expect("event " + std::to_string(c.t), describe(got, channel, ep), c.want);
            expect("exception", take_exception(), "<none>");
        }
        // Closed, the queue gives null, its queued events dropped with it; the int form too.
        KCHECK(obex_evq_post(q, 0x20001, cookie, 0, 0, 0) == 1);
        call(obexups_close, {ptr_word(channel)});
        expect("pump after close",
               describe(word_ptr<ObjHandle>(call(obexups_nextEvent, {ptr_word(channel), u32(q)})),
                        channel, ep),
               "null");
        s32 q2 = s32(call(obexups_openQueue, {}));
        KCHECK(q2 >= 0 && q2 != q);
        object_data(channel)[0] = u32(q2);
        KCHECK(call(obexups_closeInt, {ptr_word(channel)}) == 0);
        KCHECK(obex_evq_post(q2, 0x20001, cookie, 0, 0, 0) == 0);
        take_exception();
    });
}

TEST(ObexPump, AnInterruptedPumpEndsWithItsQueue) {
    vmtest::run([] {
        obex_evq_reset();
        g_queue = s32(call(obexups_openQueue, {}));
        s32 other = s32(call(obexups_openQueue, {}));
        g_channel = instance("com/veltra/svc/obex/UpStrChannel");
        object_data(g_channel)[0] = u32(g_queue);
        KernelThread* t = thr_create(nullptr, pump_once, 0);
        KCHECK(!is_error_ptr(t) && thr_joinable(t) == 0);
        thr_set_priority(t, 12); // starts it
        thr_yield(); // it runs until it waits
        KCHECK(g_pumped == kWaiting); // nothing queued: it waits
        thr_interrupt(t);
        thr_join(t);
        KCHECK(g_pumped == 0);
        // Its queue is gone (a post is refused); the other stays.
        KCHECK(obex_evq_post(g_queue, 0x20001, 1, 0, 0, 0) == 0);
        KCHECK(obex_evq_post(other, 0x20001, 1, 0, 0, 0) == 1);
        expect("exception", take_exception(), "<none>");
    });
}
