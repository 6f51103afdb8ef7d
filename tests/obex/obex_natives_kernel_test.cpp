// The OBEX natives called directly on a booted kernel and VM: servers of unknown kinds, the
// outgoing connection without an address, client operations whose texts are missing or that
// cannot start, the store's answers with a name longer than its field, and the transports' start
// and stop with a handle that names no port.
#include <cstring>
#include <string>

#include "bluetooth/evq.h"
#include "bluetooth/obex/obex_java_store.h"
#include "bluetooth/obex/obex_serial.h"
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"
#include "tests/jvm/vm_boot.h"

extern "C" {
u8 obexCreateServer(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 obexPushConnect(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 obexAcceptClient(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 obexGetClientName(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 obexClientPut(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 obexClientSetPath(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 obexClientAbort(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 obexFsReply(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 obexFsReplyInfo(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 obexUsbStart(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 obexUsbStop(ObjHandle*, VmMethod*, u32*, ExecEnv*);
}

namespace {

using Native = u8 (*)(ObjHandle*, VmMethod*, u32*, ExecEnv*);
constexpr u32 kFailed = 0x07ffffff;

u32 call(Native f, std::initializer_list<u32> slots) {
    u32 args[10] = {};
    u32 i = 0;
    for (u32 w : slots)
        args[i++] = w;
    f(nullptr, nullptr, args, nullptr);
    return args[0];
}

u32 string(const std::string& s) {
    return ptr_word(vm_newStringFromUtf8(s.c_str()));
}

// Java's side of the store: each request is answered by the native the test chose.
s32 g_queue;
u32 g_name; // the String replyInfo passes
volatile u32 g_answered;

u32 java(u32) {
    BtEvent e;
    while (obex_evq_get(g_queue, &e)) {
        efree(word_ptr<void>(e.d));
        if (e.code == 0x50001) // open: not found
            call(obexFsReply, {0, 0, u32(-4), string("/ffs/x"), 5});
        else
            call(obexFsReplyInfo, {0, 0, u32(-2), 1234, 0, 0, 0, 0, g_name});
        g_answered++;
    }
    return 0;
}

} // namespace

TEST(ObexNatives, ServersConnectsOperationsAndStoreReplies) {
    sim::testing::RunResult r = sim::testing::run_kernel([] {
        vmtest::boot_vm(true);
        KCHECK(InitializeExecEnv(&vmtest::test_env, 0));
        KCHECK(obex_start() == 0);
        // Kinds other than 2 to 4 make nothing; a USB server is served by Java.
        KCHECK(call(obexCreateServer, {0, 5, OBEX_TRANSPORT_USB}) == 0);
        KCHECK(obex_server_count == 0);
        KCHECK(call(obexCreateServer, {0, OBEX_KIND_PUSH, OBEX_TRANSPORT_USB}) == 0);
        lock_acquire(&obex_service_lock);
        ObexServer* s = obex_server_find(OBEX_KIND_PUSH, OBEX_TRANSPORT_USB);
        KCHECK(s && s->java_served == 1 && obex_server_count == 1);
        ObexClient* c = obex_client_new(s);
        c->op_queue = 7;
        c->endpoint = 0x99;
        u32 cookie = obex_cookie(s, c);
        lock_release(&obex_service_lock);

        // Over Bluetooth an empty or missing address fails before any connection is tried.
        KCHECK(call(obexPushConnect, {0, 3, OBEX_TRANSPORT_BT, string("")}) == kFailed);
        KCHECK(call(obexPushConnect, {0, 3, OBEX_TRANSPORT_BT, 0}) == kFailed);
        KCHECK(obex_client_count == 1);
        // A USB client has no name; an unknown cookie is no client.
        KCHECK(call(obexGetClientName, {0, cookie}) == 0);
        KCHECK(call(obexAcceptClient, {0, 3, cookie + 1}) == kFailed);

        // A missing or empty text: failed, the operation queue and endpoint left alone.
        const u32 name = string("n.vcf"), type = string("text/x-vcard"), file = string("/f");
        struct {
            u32 name, type, file;
        } bad[] = {{name, 0, file},
                   {0, type, file},
                   {name, type, 0},
                   {name, string(""), file},
                   {name, type, string(std::string(255, 'x'))}};
        for (const auto& b : bad) {
            KCHECK(call(obexClientPut, {0, cookie, b.name, b.type, b.file, 3, 0x55}) == kFailed);
            KCHECK(c->op_queue == 7 && c->endpoint == 0x99);
        }
        KCHECK(call(obexClientSetPath, {0, cookie, 1, 0, 3, 0x55}) == kFailed);
        KCHECK(c->op_queue == 7 && c->endpoint == 0x99);
        // Texts in order but no session to run it: failed, and nobody is told of it.
        KCHECK(call(obexClientPut, {0, cookie, name, type, file, 3, 0x55}) == kFailed);
        KCHECK(c->op_queue == -1 && c->endpoint == 0);
        KCHECK(call(obexClientAbort, {0, cookie + 1}) == kFailed);

        // The store's answers: not found reaches the open as such; a name of more than 254
        // bytes passes the whole characters of its first 254 (127 two-byte ones would be 254,
        // so 126 and then a three-byte one that no longer fits).
        g_queue = obex_evq_create();
        obex_set_kind_queue(OBEX_KIND_FT, g_queue);
        std::string two;
        for (int i = 0; i < 126; i++)
            two += "\xC3\xA9";
        g_name = string(two + "\xE2\x82\xAC" + "tail");
        KernelThread* j = thr_create(nullptr, java, 0);
        thr_set_priority(j, 12);
        u32 object = 0;
        KCHECK(obex_java_store_ops.open(nullptr, "[J]/service/ft/a", obex::STORE_READ, &object) ==
               obex::STORE_NOT_FOUND);
        obex::StoreInfo info;
        KCHECK(obex_java_store_ops.info(nullptr, "[J]/service/ft/a", &info) == obex::STORE_OK);
        KCHECK(info.size == 1234 && std::string(info.name) == two);
        g_name = 0; // no name: empty
        KCHECK(obex_java_store_ops.info(nullptr, "[J]/service/ft/a", &info) == obex::STORE_OK);
        KCHECK(info.name[0] == 0 && g_answered == 3);

        // A handle that names no USB port starts and stops nothing.
        call(obexUsbStart, {0x1234});
        KCHECK(!obex_usb_running());
        call(obexUsbStop, {0x1234});
        KCHECK(!obex_usb_running());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
