// The device layer's Java service objects and the bearer natives on a booted VM: the connection
// manager fetched once through the browser service and kept, a call of its going-down method
// read back from its fields, and the bearer names by index.
#include <string>
#include <vector>

#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/ip/netif.h"
#include "ruda/ip/tcp/tcp.h"
#include "ruda/ip/udp.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/event/nq_legacy_events.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/text/nq_string.h"
#include "ruda/klvn/devlayer/dev_attributes.h"
#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/port/threads/kthread.h"
#include "browser/engine/framework/net/nq_dns.h"
#include "browser/engine/framework/net/nq_sms.h"
#include "browser/framework/net/sms/nq_sms_service.h"
#include "ruda/klvn/apps/proxyapp/dev_proxy_apps.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "tests/native/wdp_fetch.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"
#include "tests/native/networked_vm.h"

extern "C" {
u8 klvn_native_getBearerCount(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_getBearerName(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_copyToArray(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_copyFromArray(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_storeBytes(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_storeAddress(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_bearerGoingDown(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_dnsAnswer(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_datagramArrived(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_smsArrived(ObjHandle*, VmMethod*, u32*, ExecEnv*);
}

namespace {

using Native = u8 (*)(ObjHandle*, VmMethod*, u32*, ExecEnv*);

// The engine's name queries: completions seen and the last one's outcome (answers come on the
// connection manager's threads).
volatile u32 g_dns_calls;
volatile bool g_dns_success;
void dns_done(DnsQuery*, bool success) {
    g_dns_success = success;
    g_dns_calls = g_dns_calls + 1;
}

u32 call(Native f, std::vector<u32> args) {
    args.push_back(0);
    f(nullptr, nullptr, args.data(), nullptr);
    return args[0];
}

std::string text_of(u32 string) {
    ObjHandle* s = word_ptr<ObjHandle>(string);
    if (!s) return "null";
    return vmtest::string_text(s);
}

u32 byte_array(std::vector<u8> b) {
    ObjHandle* a = gc_newArray(kTypeByte, u32(b.size()));
    KCHECK(a);
    for (size_t i = 0; i < b.size(); i++)
        object_data<u8>(a)[i] = b[i];
    return ptr_word(a);
}

std::vector<u8> bytes_of(u32 array) {
    ObjHandle* a = word_ptr<ObjHandle>(array);
    return std::vector<u8>(object_data<u8>(a), object_data<u8>(a) + handle_array_length(a));
}

// A NativeBuffer object made by the Java side's own factory.
u32 native_buffer(u32 handle, u32 size) {
    ObjHandle* c = vmtest::load_linked("com/veltra/svc/klvn/NativeBuffer", nullptr);
    u32 nb = vm_callStaticMethod(nullptr, c, "createInstance",
                                 "(II)Lcom/veltra/svc/klvn/NativeBuffer;", handle, size);
    KCHECK(nb && !vm_exceptionPending());
    return nb;
}

void expect(const char* what, const std::string& got, const std::string& want) {
    if (got != want) sim::testing::fail("%s: got '%s', want '%s'", what, got.c_str(), want.c_str());
}

} // namespace

TEST(KlvnServices, ConnectionManagerFetchedOnceAndCalled) {
    vmtest::run([] {
        ObjHandle* cm = DevGetConnectionManager();
        KCHECK(cm && DevGetConnectionManager() == cm);
        expect("class", class_name(instance_class(cm)), "com/veltra/svc/klvn/ConnectionManager");
        // The same object the Java side hands out.
        ObjHandle* svc = vmtest::load_linked("com/veltra/svc/klvn/WAPSvcProc", nullptr);
        u32 java_side = vm_callStaticMethod(nullptr, svc, "getConnectionManagerInstance",
                                            "()Lcom/veltra/svc/klvn/ConnectionManager;");
        KCHECK(word_ptr<ObjHandle>(java_side) == cm);
        ObjHandle* proc = DevGetWAPSvcProc();
        KCHECK(proc && DevGetWAPSvcProc() == proc);
        expect("service class", class_name(instance_class(proc)), "com/veltra/svc/klvn/WAPSvcProc");
        KCHECK(vm_callMethod(nullptr, cm, "goingDownEvents", "()I") == 0);
        vm_callMethod(nullptr, cm, "goingDownEventProcessed", "(II)V", 1, 7);
        vm_callMethod(nullptr, cm, "goingDownEventProcessed", "(II)V", 2, 9);
        KCHECK(vm_callMethod(nullptr, cm, "goingDownEvents", "()I") == 2);
        KCHECK(vm_callMethod(nullptr, cm, "lastGoingDownBearer", "()I") == 2);
        KCHECK(vm_callMethod(nullptr, cm, "lastGoingDownNap", "()I") == 9);
        expect("no exception", vmtest::take_exception(), "<none>");
    });
}

TEST(KlvnServices, BearerNatives) {
    vmtest::run([] {
        KCHECK(call(klvn_native_getBearerCount, {}) == 3);
        const char* names[] = {"GSM-GPRS", "GSM-CSD", "GSM-SMS"};
        for (u32 i = 0; i < 3; i++)
            expect(names[i], text_of(call(klvn_native_getBearerName, {i})), names[i]);
        for (s32 bad : {3, -1, 1000, s32(0x80000000)})
            expect("outside", text_of(call(klvn_native_getBearerName, {u32(bad)})), "null");
        expect("no exception", vmtest::take_exception(), "<none>");
    });
}

// Java reaches lent memory only through its handle, inside the buffer and the array: every bad
// range answers false and changes neither side; a returned handle stays dead after its slot is
// lent again.
TEST(KlvnServices, NativeBuffersCopyOnlyInsideTheLoan) {
    vmtest::run([] {
        static u8 memory[16];
        for (u32 i = 0; i < 16; i++)
            memory[i] = u8(0xA0 + i);
        const std::vector<u8> start(memory, memory + 16);
        u32 h = DevNativeBufferLend(memory, 16);
        KCHECK(h != 0);
        u32 nb = native_buffer(h, 16);
        u32 array = byte_array(std::vector<u8>(8, 0x11));
        KCHECK(call(klvn_native_copyToArray, {nb, array, 0, 4, 8}) == 1);
        KCHECK(bytes_of(array) == std::vector<u8>(memory + 4, memory + 12));
        struct Range {
            s32 array_offset, native_offset, length;
        } bad[] = {{0, 9, 8},          {1, 0, 8},         {-1, 0, 1}, {0, -1, 1},
                   {0, 0, -1},         {0, 16, 1},        {8, 0, 1},  {0x7FFFFFFF, 0, 2},
                   {0, 0x7FFFFFFF, 2}, {0, 0, 0x7FFFFFFF}};
        u32 other = byte_array({1, 2, 3, 4, 5, 6, 7, 8});
        for (const Range& r : bad) {
            u32 a = u32(r.array_offset), n = u32(r.native_offset), l = u32(r.length);
            KCHECK(call(klvn_native_copyToArray, {nb, other, a, n, l}) == 0);
            KCHECK(call(klvn_native_copyFromArray, {nb, other, a, n, l}) == 0);
            if (r.native_offset == 0)
                KCHECK(call(klvn_native_storeBytes, {nb, h, other, l, a}) == 0);
        }
        KCHECK(bytes_of(other) == std::vector<u8>({1, 2, 3, 4, 5, 6, 7, 8}));
        KCHECK(std::vector<u8>(memory, memory + 16) == start);
        // The empty range at either end is inside.
        KCHECK(call(klvn_native_copyToArray, {nb, other, 8, 16, 0}) == 1);
        KCHECK(call(klvn_native_copyFromArray, {nb, other, 2, 10, 6}) == 1);
        KCHECK(std::vector<u8>(memory + 10, memory + 16) == std::vector<u8>({3, 4, 5, 6, 7, 8}));
        KCHECK(call(klvn_native_storeBytes, {nb, h, other, 3, 5}) == 1);
        KCHECK(memory[0] == 6 && memory[1] == 7 && memory[2] == 8 && memory[3] == 0xA3);
        KCHECK(call(klvn_native_storeBytes, {nb, h, other, 9, 0}) == 0);
        u32 address = byte_array({10, 0, 0, 1});
        KCHECK(call(klvn_native_storeAddress, {nb, h, address, 0x12345678}) == 1);
        u32 value;
        memcpy(&value, memory + 4, 4);
        KCHECK(memory[0] == 10 && memory[3] == 1 && value == 0x12345678);
        // Not a byte[4], or not a byte array at all, or no array: refused.
        KCHECK(call(klvn_native_storeAddress, {nb, h, byte_array({1, 2, 3}), 5}) == 0);
        ObjHandle* ints = gc_newArray(kTypeInt, 4);
        KCHECK(call(klvn_native_storeAddress, {nb, h, ptr_word(ints), 5}) == 0);
        KCHECK(call(klvn_native_copyToArray, {nb, ptr_word(ints), 0, 0, 4}) == 0);
        KCHECK(call(klvn_native_copyToArray, {nb, 0, 0, 0, 4}) == 0);
        memcpy(&value, memory + 4, 4);
        KCHECK(value == 0x12345678);
        // A buffer of 7 bytes cannot take an address record.
        static u8 small[7];
        u32 hs = DevNativeBufferLend(small, 7);
        KCHECK(hs && call(klvn_native_storeAddress, {nb, hs, address, 1}) == 0);
        DevNativeBufferReturn(hs);
        // After the loan: the handle is dead, also once its slot is lent again.
        DevNativeBufferReturn(h);
        KCHECK(call(klvn_native_copyToArray, {nb, other, 0, 0, 1}) == 0);
        static u8 next[16];
        u32 h2 = DevNativeBufferLend(next, 16);
        KCHECK(h2 && h2 != h && (h2 & 0xFF) == (h & 0xFF));
        KCHECK(call(klvn_native_copyFromArray, {nb, other, 0, 0, 8}) == 0);
        KCHECK(call(klvn_native_storeBytes, {nb, h, other, 8, 0}) == 0);
        KCHECK(call(klvn_native_copyFromArray, {native_buffer(h2, 16), other, 0, 0, 8}) == 1);
        KCHECK(next[0] == 1 && next[7] == 8);
        DevNativeBufferReturn(h2);
        KCHECK(DevNativeBufferRange(h2, 0, 0) == nullptr &&
               DevNativeBufferRange(0, 0, 0) == nullptr);
        expect("no exception", vmtest::take_exception(), "<none>");
    });
}

namespace {

u32 static_call(const char* class_name, const char* method, const char* signature, u32 arg = 0) {
    ObjHandle* c = vmtest::load_linked(class_name, nullptr);
    u32 r = vm_callStaticMethod(nullptr, c, method, signature, arg);
    KCHECK(!vm_exceptionPending());
    return r;
}

ObjHandle* instance(const char* class_name, const char* signature) {
    return word_ptr<ObjHandle>(static_call(class_name, "getInstance", signature));
}

} // namespace

// The client id is fetched until the Java side has one, then kept; copies are cut to the
// capacity and say so in the length.
TEST(KlvnServices, ClientIdCachedAndCut) {
    vmtest::run([] {
        int32_t length = -5;
        uint8_t buffer[16] = {};
        KCHECK(DevGetClientId(buffer, 16, &length) == 0 && length == 0);
        const char* kAttrs = "com/veltra/svc/klvn/DeviceAttributes";
        static_call(kAttrs, "setClientId", "([B)V", byte_array({}));
        KCHECK(DevGetClientId(nullptr, 0, &length) == 0 && length == 0);
        static_call(kAttrs, "setClientId", "([B)V", byte_array({1, 2, 3, 4, 5, 6, 7, 8}));
        KCHECK(DevGetClientId(buffer, 4, &length) == 0 && length == 4);
        KCHECK(buffer[0] == 1 && buffer[3] == 4 && buffer[4] == 0);
        KCHECK(DevGetClientId(nullptr, 0, &length) == 0 && length == 8);
        // Kept: a later id of the Java side does not replace it.
        static_call(kAttrs, "setClientId", "([B)V", byte_array({9, 9}));
        KCHECK(DevGetClientId(buffer, 16, &length) == 0 && length == 8 && buffer[7] == 8);
        KCHECK(DevGetClientId(buffer, 0, &length) == 0 && length == 0);
        KCHECK(DevGetClientId(buffer, -3, &length) == 0 && length == 0);
        KCHECK(DevGetClientId(buffer, 16, nullptr) == 0);
    });
}

// Each state that differs from the last one is shown (1, 2) or hidden (0); others call nothing.
TEST(KlvnServices, SecurityIconSequence) {
    vmtest::run([] {
        const char* kController = "com/veltra/os/sysbar/SecurityController";
        struct Step {
            int16_t state;
            u32 changes; // the Java side's count after the step
            bool shown;
        } steps[] = {{0, 0, false}, {1, 1, true},  {2, 2, true},  {2, 2, true},
                     {5, 2, true},  {0, 3, false}, {0, 3, false}, {-1, 3, false},
                     {1, 4, true},  {-1, 4, true}, {1, 5, true}};
        for (const Step& s : steps) {
            DevShowSecurityIcon(s.state);
            KCHECK(static_call(kController, "changes", "()I") == s.changes);
            KCHECK((static_call(kController, "isShown", "()Z") != 0) == s.shown);
        }
    });
}

TEST(KlvnServices, PhoneBookAndTelephonyResults) {
    vmtest::run([] {
        DevAddrBookEntry ann{"+4930123", "Zo\xc3\xab"};
        KCHECK(DevAddrBookWrite(&ann) == -100); // not open
        KCHECK(DevAddrBookOpen() == 0);
        std::string long_name(41, 'n');
        struct Case {
            DevAddrBookEntry entry;
            int32_t result;
        } cases[] = {{ann, 0},
                     {{"", "x"}, -102},
                     {{"12a", "x"}, -102},
                     {{nullptr, "x"}, -102},
                     {{"555", long_name.c_str()}, -103},
                     {{"555", nullptr}, 0}};
        for (const Case& c : cases)
            KCHECK(DevAddrBookWrite(&c.entry) == c.result);
        KCHECK(DevAddrBookWrite(nullptr) == -1);
        ObjHandle* book =
            instance("com/veltra/svc/klvn/PBookSimple", "()Lcom/veltra/svc/klvn/PBookSimple;");
        KCHECK(vm_callMethod(nullptr, book, "size", "()I") == 2);
        expect("number",
               text_of(vm_callMethod(nullptr, book, "numberAt", "(I)Ljava/lang/String;", 0)),
               "+4930123");
        expect("name", text_of(vm_callMethod(nullptr, book, "nameAt", "(I)Ljava/lang/String;", 0)),
               "Zo\xc3\xab");
        DevAddrBookEntry more{"1", "m"};
        while (vm_callMethod(nullptr, book, "size", "()I") < 200)
            KCHECK(DevAddrBookWrite(&more) == 0);
        KCHECK(DevAddrBookWrite(&more) == -104); // full
        DevAddrBookClose();
        KCHECK(DevAddrBookWrite(&ann) == -100);

        ObjHandle* w = instance("com/veltra/svc/klvn/WTAI", "()Lcom/veltra/svc/klvn/WTAI;");
        KCHECK(DevWtaiSendDTMFTones("12#") == -108); // no call: the Java side answers 1
        KCHECK(DevWtaiSendDTMFTones(nullptr) == -1);
        KCHECK(DevWtaiMakeCall(nullptr) == 0);
        KCHECK(DevWtaiMakeCall("5551234") == 1);
        expect("call", text_of(vm_callMethod(nullptr, w, "call", "()Ljava/lang/String;")),
               "5551234");
        KCHECK(DevWtaiSendDTMFTones("12#") == 0);
        KCHECK(DevWtaiSendDTMFTones("12x") == -1); // the Java side answers 0
        KCHECK(DevWtaiSendDTMFTones("A*") == 0);
        expect("tones", text_of(vm_callMethod(nullptr, w, "tonesSent", "()Ljava/lang/String;")),
               "12#A*");
        expect("no exception", vmtest::take_exception(), "<none>");
    });
}

namespace {

constexpr u32 kEchoTcp = 7007, kEchoUdp = 7008, kNobody = 7009;
TcpSocket* g_listener;
UdpSocket* g_udp;

// The kernel's own TCP and UDP on loopback echo what the connection manager sends.
u32 tcp_echo(u32) {
    TcpSocket* c = tcp_accept(g_listener, 10000);
    if (!c || is_error_ptr(c)) return 0;
    char b[256];
    s32 n;
    while ((n = tcp_read(c, b, sizeof b, 10000)) > 0)
        tcp_write(c, b, n);
    tcp_close(c);
    return 0;
}

u32 udp_echo(u32) {
    char b[2048];
    u32 from, port;
    s32 n = udp_recvfrom(g_udp, b, sizeof b, &from, &port, 10000);
    if (n > 0) udp_sendto(g_udp, b, n, 0, from, port);
    return 0;
}

using nativetest::run_networked;

} // namespace

// TCP, names and datagrams through the connection manager on the Java network classes, to the
// kernel's own sockets on loopback.
TEST(KlvnServices, SocketsNamesAndDatagramsOnLoopback) {
    run_networked([] {
        g_listener = tcp_open();
        KCHECK(g_listener && !is_error_ptr(g_listener));
        KCHECK(tcp_bind(g_listener, kEchoTcp, 0) == 1 && tcp_listen(g_listener) == 1);
        kernel_thread_start(tcp_echo, 12);
        int16_t h = DevSocketTCPOpen(1, 0x7F00, 0x0001, kEchoTcp, 0);
        KCHECK(h > 0);
        const char message[] = "hello, suite";
        KCHECK(DevSocketWrite(h, message, 12) == 12);
        char back[64] = {};
        int32_t got = 0;
        while (got < 12) {
            int32_t n = DevSocketRead(h, back + got, int32_t(sizeof back) - got);
            KCHECK(n > 0);
            got += n;
        }
        KCHECK(got == 12 && memcmp(back, message, 12) == 0);
        DevSocketClose(h, 0);
        KCHECK(DevSocketRead(h, back, 4) == -1 && DevSocketWrite(h, "x", 1) == -1);
        KCHECK(DevSocketTCPOpen(1, 0x7F00, 0x0001, kNobody, 0) == -1);
        tcp_close(g_listener);
        // Names: resolved now, as many addresses as there is room for; a dotted quad as itself.
        uint32_t addresses[4] = {};
        uint8_t count = 4;
        int32_t id = -7;
        KCHECK(DevDnsGetAddressesByName("localhost", 0, &id, addresses, &count) == 3);
        KCHECK(count == 1 && addresses[0] == 0x7F000001 && id == -7);
        count = 2;
        KCHECK(DevDnsGetAddressesByName("10.1.2.3", 0, &id, addresses, &count) == 3);
        KCHECK(count == 1 && addresses[0] == 0x0A010203);
        count = 0;
        KCHECK(DevDnsGetAddressesByName("10.1.2.3", 0, &id, addresses, &count) == 3 && count == 0);
        KCHECK(DevDnsGetAddressesByName(nullptr, 0, &id, addresses, &count) == 0);
        // A name no server can answer (there is none): the engine's query pends with the
        // connection manager's id, then fails through its callback.
        DnsQuery query = {};
        query.fHostname = "nowhere.example";
        query.fCallback = dns_done;
        query.fNumAddrs = 4;
        g_dns_calls = 0;
        DnsQueryStart(&query);
        KCHECK(query.fState == 1 && s32(query.fHandle) > 0 && g_dns_calls == 0);
        for (u32 i = 0; i < 500 && !g_dns_calls; i++)
            sleep_ticks(ticks_from_ms(10));
        KCHECK(g_dns_calls == 1 && !g_dns_success && query.fNumAddrs == 0);
        KCHECK(DnsPendingCount() == 0);
        // One the engine answers itself and one the connection manager answers at once.
        DnsQuery literal = {nullptr, 0, 0, "10.9.8.7", dns_done, 0, 0, 2, {}};
        DnsQueryStart(&literal);
        KCHECK(g_dns_calls == 2 && g_dns_success && literal.fNumAddrs == 1);
        KCHECK(literal.fAddrs[0] == 0x0A090807);
        DnsQuery local = {nullptr, 0, 0, "localhost", dns_done, 0, 0, 2, {}};
        DnsQueryStart(&local);
        KCHECK(g_dns_calls == 3 && g_dns_success && local.fNumAddrs == 1);
        KCHECK(local.fAddrs[0] == 0x7F000001);
        // Datagrams: out to the kernel's echo; what comes back to the channel the adapter fetches
        // with its source (as the WAP sink's event 3004 has it do) for the stack on the port.
        g_udp = udp_open();
        KCHECK(g_udp && !is_error_ptr(g_udp) && udp_bind(g_udp, 0, kEchoUdp) == 0);
        const uint8_t loopback[4] = {127, 0, 0, 1};
        const char pdu[] = "wdp datagram";
        const char announced[] = "announced";
        struct Echo {
            const char* data;
            int32_t length;
        } echoes[] = {{pdu, 12}, {announced, 9}};
        WapStackInstance* stack = wdp_listen(1, 9201, loopback, kEchoUdp);
        KCHECK(stack);
        for (const Echo& echo : echoes) {
            kernel_thread_start(udp_echo, 12);
            const WdpFetched before = g_wdp_fetched;
            KCHECK(WapStackSendDown(stack->first, WNetFromBytes(0, echo.data, echo.length)) ==
                   kWapSuccess);
            WdpAdapterReceive(1, 0, 9201);
            const WdpFetched& after = g_wdp_fetched;
            KCHECK(after.count == before.count + 1);
            KCHECK(after.length == echo.length &&
                   memcmp(after.data, echo.data, size_t(echo.length)) == 0);
            KCHECK(memcmp(after.from.address, loopback, 4) == 0 &&
                   WdpAddrPort(&after.from) == kEchoUdp);
        }
        // Nothing waiting: a fetch answers -1 once the channel has waited, it never blocks the
        // caller for good; an announcement of nothing gives the stack nothing.
        uint8_t data[64], source[4] = {};
        uint32_t source_port = 0;
        int32_t length = sizeof data;
        KCHECK(DevReceivePDU(1, 9201, 0, source, &source_port, data, &length) == -1);
        const WdpFetched before = g_wdp_fetched;
        call(klvn_native_datagramArrived, {1, 9201, 0});
        WdpAdapterReceive(1, 0, 9201);
        KCHECK(g_wdp_fetched.count == before.count);
        KCHECK(DevSendPDU(1, 9201, 0, nullptr, kEchoUdp, pdu, 12) == -1);
        udp_close(g_udp);
        expect("no exception", vmtest::take_exception(), "<none>");
    });
}

// The answer of a pending query reaches the engine's query with its count cut to the array and
// the query's room: a count beyond them, a negative count and a null array are never read past.
TEST(KlvnServices, DnsAnswerCountsCutToTheArray) {
    vmtest::run([] {
        struct Case {
            std::vector<u32> array; // empty: null
            s32 count;
            std::vector<u32> want;
        } cases[] = {
            {{0x0A000001, 0x0A000002}, 5, {0x0A000001, 0x0A000002}},
            {{1, 2, 3, 4, 5, 6}, 6, {1, 2, 3, 4}}, // beyond the query's room
            {{}, 3, {}},
            {{0x0A000003, 0x0A000004, 0x0A000005}, -1, {}},
            {{0x0A000006, 0x0A000007, 0x0A000008}, 2, {0x0A000006, 0x0A000007}},
            {{0x0A000009}, 0, {}},
        };
        for (const Case& c : cases) {
            u32 array = 0;
            if (!c.array.empty()) {
                ObjHandle* a = gc_newArray(kTypeInt, u32(c.array.size()));
                KCHECK(a);
                for (size_t i = 0; i < c.array.size(); i++)
                    object_data<u32>(a)[i] = c.array[i];
                array = ptr_word(a);
            }
            // An engine query the connection manager holds pending; its own answer is called
            // off, so that the answer below is the only one.
            DnsQuery query = {nullptr, 0, 0, "nowhere.example", dns_done, 0, 0, 4, {}};
            DnsQueryStart(&query);
            KCHECK(query.fState == 1);
            DevDnsCancelResolve(s32(query.fHandle));
            u32 calls = g_dns_calls;
            call(klvn_native_dnsAnswer, {query.fHandle, array, u32(c.count)});
            KCHECK(g_dns_calls == calls + 1 && g_dns_success == !c.want.empty());
            KCHECK(query.fNumAddrs == c.want.size());
            for (size_t i = 0; i < c.want.size(); i++)
                KCHECK(query.fAddrs[i] == c.want[i]);
        }
        KCHECK(DnsPendingCount() == 0);
        expect("no exception", vmtest::take_exception(), "<none>");
    });
}

// Received SMS messages reach the SMS layer's listeners only while it runs (a repeated delivery
// reaches them once); a message sent in two PDUs is reported sent PDU by PDU, so the whole send
// ends, and the next message goes after it.
struct KernelSmsListener : NqSMSListener {
    KernelSmsListener() : NqSMSListener(50) {}
    bool receive(NqSMSGSM* sms, int32_t, int32_t, bool) override {
        taken++;
        const NqSMSFragment& f = sms->fragment(0);
        length = f.bodyLength < 8 ? f.bodyLength : 8;
        memcpy(text, sms->body() + f.bodyStart, size_t(length));
        return true;
    }
    u32 taken = 0;
    int32_t length = 0;
    char text[8] = {};
};

void kernel_sms_sent(NqSMSGSM*, int32_t index, int32_t status, void* arg) {
    u32* counts = static_cast<u32*>(arg);
    counts[status == 0 ? 0 : 1]++;
    counts[2] = u32(index);
}

TEST(KlvnServices, SmsArrivalsAndSends) {
    vmtest::run([] {
        if (NqInitObject::IsIdle()) NqInitObject::InitToLevel(NqInitObject::kMemoryManager);
        NqExceptions_Init();
        NqMemoryManager_Init(); // the fragment store's records
        // An SMS-DELIVER from 1234: "hi".
        u32 message = byte_array({0x04, 0x04, 0x81, 0x21, 0x43, 0x00, 0x00, 0x62, 0x10, 0x72,
                                  0x61, 0x92, 0x45, 0x40, 0x02, 0xE8, 0x34});
        KernelSmsListener listener;
        KCHECK(call(klvn_native_smsArrived, {message, 77}) == 1); // the layer is not running
        KCHECK(listener.taken == 0);
        NqSMSOpen();
        KCHECK(call(klvn_native_smsArrived, {message, 77}) == 3);
        KCHECK(listener.taken == 1 && listener.length == 2 && memcmp(listener.text, "hi", 2) == 0);
        KCHECK(call(klvn_native_smsArrived, {message, 77}) == 3); // the same again: answered once
        KCHECK(listener.taken == 1);
        KCHECK(call(klvn_native_smsArrived, {0, 78}) == 1); // no message: nothing handed on
        KCHECK(call(klvn_native_smsArrived, {byte_array({}), 79}) == 1);
        KCHECK(call(klvn_native_smsArrived, {byte_array({0x04, 0x04}), 79}) == 1); // cut short
        KCHECK(listener.taken == 1);
        // Two segments, then one: every PDU is reported sent.
        u32 counts[3] = {};
        NqSMSGSM* two = new NqSMSGSM(kSMSBodyText, false);
        NqSMSAddressSet(&two->meta().peer, "1234");
        char text[162];
        memset(text, 'a', 161);
        KCHECK(two->setBody(reinterpret_cast<const uint8_t*>(text), 161));
        NqSMSGSM* one = new NqSMSGSM(kSMSBodyText, false);
        NqSMSAddressSet(&one->meta().peer, "1234");
        KCHECK(one->setBody(reinterpret_cast<const uint8_t*>(text), 5));
        KCHECK(NqSMSSend(two, kernel_sms_sent, counts));
        KCHECK(NqSMSSend(one, kernel_sms_sent, counts));
        KCHECK(counts[0] == 3 && counts[1] == 0 && counts[2] == 0);
        KCHECK(NqSMSSendQueueLength() == 0);
        NqSMSClose();
        KCHECK(call(klvn_native_smsArrived, {message, 80}) == 1);
        NqMemoryManager_Term();
        expect("no exception", vmtest::take_exception(), "<none>");
    });
}

extern "C" {
u8 klvn_native_setLocale(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_setSymbolPickerText(ObjHandle*, VmMethod*, u32*, ExecEnv*);
}

// The Java side's locale selects the table's entry and becomes the locale text; the language's
// display name comes back from Java as UTF-8.
TEST(KlvnServices, LocaleFromJavaAndDisplayNames) {
    vmtest::run([] {
        // The suite's strings live in its heap.
        if (NqInitObject::IsIdle()) NqInitObject::InitToLevel(NqInitObject::kMemoryManager);
        NqExceptions_Init();
        NqMemoryManager_Init();
        u32 de = ptr_word(vm_newStringFromUtf8("de_DE"));
        call(klvn_native_setLocale, {de});
        KCHECK(DevLocaleGetCurrent(nullptr) == 1 && strcmp(DevLocaleText(), "de_DE") == 0);
        call(klvn_native_setLocale, {ptr_word(vm_newStringFromUtf8("en_GB_CN_LONGER_TEXT"))});
        KCHECK(DevLocaleGetCurrent(nullptr) == 1); // no entry of that name: unchanged
        KCHECK(strcmp(DevLocaleText(), "en_GB_CN_LONGER") == 0);
        KCHECK(DevLocaleChineseVariant() == -1);
        call(klvn_native_setLocale, {0});
        KCHECK(strcmp(DevLocaleText(), "en_GB_CN_LONGER") == 0);
        struct Name {
            int32_t id;
            bool found;
            const char* text;
        } names[] = {{1, true, "Deutsch"},
                     {10, true,
                      "Fran\xc3\xa7"
                      "ais"},
                     {58, true, "\xe4\xb8\xad\xe6\x96\x87"},
                     {3, true, "English"},
                     {2, false, "keep"},
                     {99, false, "keep"}};
        for (const Name& n : names) {
            NqString out("keep");
            KCHECK(DevLocaleGetDisplayName(n.id, &out) == n.found);
            expect("display name", out.text(), n.text);
        }
        // The symbol picker text is the first array's bytes.
        u32 first = byte_array({'!', '?', 0});
        call(klvn_native_setSymbolPickerText, {first});
        call(klvn_native_setSymbolPickerText, {byte_array({'#', 0})});
        KCHECK(strcmp(reinterpret_cast<const char*>(DevGetSymbolPickerText()), "!?") == 0);
        expect("no exception", vmtest::take_exception(), "<none>");
    });
}

namespace {

// The SMS/WDP sink of the test: the legacy events it gets, by code and value.
std::vector<std::pair<int, u32>> g_wdp_events;
class WdpSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() == kCustom_NqEvent)
            g_wdp_events.push_back({e->getFast16(), e->getFast32()});
        return true;
    }
};

u32 going_down_count(ObjHandle* cm, const char* what) {
    return vm_callMethod(nullptr, cm, what, "()I");
}

} // namespace

// A bearer going down reaches the suite as legacy event 45 (bearer | nap << 16) on the SMS/WDP
// receiver, and that receiver's procedure call tells the connection manager, with the bearer and
// the access point, once the loop dispatches it; with no SMS/WDP sink nothing is called, and
// below run level 0 nothing is posted at all.
TEST(KlvnServices, BearerGoingDownTellsTheConnectionManagerThroughTheWdpSink) {
    vmtest::run([] {
        if (NqInitObject::IsIdle()) NqInitObject::InitToLevel(1001);
        NqExceptions_Init();
        NqMemoryManager_Init();
        NqSetCurrAppCtx(0);
        NqEvent_Start();
        ObjHandle* cm = DevGetConnectionManager();
        KCHECK(cm != nullptr);
        u32 before = going_down_count(cm, "goingDownEvents");
        auto drain = [] {
            while (NqEvent_DispatchOne()) {
            }
        };
        gDevLegacyEventsEnabled = 0;
        call(klvn_native_bearerGoingDown, {2, 5});
        drain();
        KCHECK(going_down_count(cm, "goingDownEvents") == before); // refused: nothing posted
        gDevLegacyEventsEnabled = 1;
        call(klvn_native_bearerGoingDown, {2, 5}); // no SMS/WDP sink yet
        drain();
        KCHECK(going_down_count(cm, "goingDownEvents") == before);
        WdpSink* sink = new WdpSink;
        NqEvent::SetReceiver(kWdpSms_Receiver, sink->getSinkID());
        call(klvn_native_bearerGoingDown, {3, 0x1234});
        drain();
        KCHECK(going_down_count(cm, "goingDownEvents") == before + 1);
        KCHECK(going_down_count(cm, "lastGoingDownBearer") == 3);
        KCHECK(going_down_count(cm, "lastGoingDownNap") == 0x1234);
        KCHECK(g_wdp_events.size() == 1 && g_wdp_events[0].first == 45 &&
               g_wdp_events[0].second == (3u | 0x1234u << 16));
        expect("no exception", vmtest::take_exception(), "<none>");
        gDevLegacyEventsEnabled = 0;
        NqEvent::SetReceiver(kWdpSms_Receiver, 0);
        sink->Release();
        NqEvent_FlushSystemQueue();
        NqEvent_Stop();
    });
}

namespace {

std::string wdp_bytes(const uint8_t* a) {
    return std::string(reinterpret_cast<const char*>(a), kDevWdpAddressMax);
}

std::string wdp_ipv4(const char* four) {
    return std::string("\x04\x00\x00\x00", 4) + std::string(four, 4) + std::string(21, '\0');
}

} // namespace

// The bearers' state follows the stack's interfaces and the transactions the suite starts and
// ends; an IP bearer's own address is the first routable one of the stack's interfaces, the SMS
// bearer's the subscriber number, fetched once; the OS name is the platform's.
TEST(KlvnServices, BearerStateTransactionsAndOwnAddresses) {
    run_networked([] {
        // No interface with an address yet: IP bearers unavailable (1) and without an address;
        // SMS is always idle (4).
        uint8_t out[kDevWdpAddressMax];
        memset(out, 0xEE, sizeof out);
        KCHECK(DevGetInterfaceState(4, 0) == 4);
        KCHECK(DevGetInterfaceState(1, 0) == 1);
        KCHECK(DevGetIPAddress(0, 0, out) == -1 && out[0] == 0xEE);
        static NetworkIf extra;
        extra.name = ptr_word("test0");
        extra.address = 0x0A010203;
        extra.netmask = 0xFFFFFF00;
        netif_add(&extra);
        // Idle with an address, active during a transaction of its access point, and idle again
        // after its last end (an extra end changes nothing).
        KCHECK(DevGetInterfaceState(1, 0) == 4);
        DevStartTransaction(1, 0, 0);
        DevStartTransaction(1, 0, 0);
        KCHECK(DevGetInterfaceState(1, 0) == 3 && DevGetInterfaceState(1, 1) == 4);
        KCHECK(DevGetInterfaceState(2, 0) == 4);
        DevEndTransaction(1, 0, 0);
        KCHECK(DevGetInterfaceState(1, 0) == 3);
        DevEndTransaction(1, 0, 0);
        DevEndTransaction(1, 0, 0);
        KCHECK(DevGetInterfaceState(1, 0) == 4);
        DevStartTransaction(1, 0, 0);
        KCHECK(DevGetInterfaceState(1, 0) == 3);
        DevEndTransaction(1, 0, 0);
        // Two access points of one IP bearer conflict; the same one, two bearers, or SMS do not.
        struct Conflict {
            int32_t a, b, c, d;
            bool want;
        } conflicts[] = {{1, 0, 1, 1, true},
                         {1, 0, 1, 0, false},
                         {1, 0, 2, 1, false},
                         {4, 0, 4, 1, false},
                         {2, 3, 2, 0, true}};
        for (const Conflict& c : conflicts)
            KCHECK(DevGetNapConflicts(c.a, c.b, c.c, c.d) == c.want);
        // The interface's address is both IP bearers' own, in the WAP stack's form.
        for (int32_t index : {0, 1}) {
            memset(out, 0xEE, sizeof out);
            KCHECK(DevGetIPAddress(index, 0, out) == 0);
            KCHECK(wdp_bytes(out) == wdp_ipv4("\x0A\x01\x02\x03"));
        }
        netif_remove(&extra);
        KCHECK(DevGetInterfaceState(1, 0) == 1 && DevGetIPAddress(1, 0, out) == -1);
        // Java's answers beyond its four states (and below them) read as 0.
        ObjHandle* cm = DevGetConnectionManager();
        KCHECK(cm);
        struct Answer {
            s32 java, want;
        } answers[] = {{2, 1}, {3, 2}, {4, 3}, {5, 4},  {7, 0},
                       {6, 0}, {1, 0}, {0, 0}, {-1, 0}, {0x10003, 0}};
        for (const Answer& a : answers) {
            vm_callMethod(nullptr, cm, "overrideInterfaceState", "(ZI)V", 1, a.java);
            KCHECK(DevGetInterfaceState(1, 0) == a.want && DevGetInterfaceState(4, 0) == a.want);
        }
        vm_callMethod(nullptr, cm, "overrideInterfaceState", "(ZI)V", 0, 0);
        KCHECK(DevGetInterfaceState(1, 0) == 1 && DevGetInterfaceState(4, 0) == 4);
        // The SMS bearer's address is the subscriber number, fetched once.
        const char* kAttrs = "com/veltra/svc/klvn/DeviceAttributes";
        static_call(kAttrs, "setSubscriberNumber", "(Ljava/lang/String;)V",
                    ptr_word(vm_newStringFromUtf8("+4917012345")));
        memset(out, 0xEE, sizeof out);
        KCHECK(DevGetIPAddress(2, 0, out) == 0);
        const std::string sms("\x07\x03\x00\x00\x0A\x91\x94\x71\x10\x32\x54", 11);
        KCHECK(wdp_bytes(out) == sms + std::string(kDevWdpAddressMax - sms.size(), '\0'));
        static_call(kAttrs, "setSubscriberNumber", "(Ljava/lang/String;)V",
                    ptr_word(vm_newStringFromUtf8("12-34")));
        memset(out, 0, sizeof out);
        KCHECK(DevGetIPAddress(2, 0, out) == 0);
        KCHECK(wdp_bytes(out) == sms + std::string(kDevWdpAddressMax - sms.size(), '\0'));
        // Outside the table, or nowhere to write: -1 and nothing written.
        memset(out, 0xEE, sizeof out);
        KCHECK(DevGetIPAddress(3, 0, out) == -1 && DevGetIPAddress(-1, 0, out) == -1);
        KCHECK(out[0] == 0xEE && out[28] == 0xEE);
        KCHECK(DevGetIPAddress(0, 0, nullptr) == -1);
        // The OS name is the platform's own, kept.
        u32 key = ptr_word(vm_newStringFromUtf8("os.name"));
        std::string platform = text_of(static_call("java/lang/System", "getProperty",
                                                   "(Ljava/lang/String;)Ljava/lang/String;", key));
        const char* name = DevGetOSName();
        KCHECK(name && platform != "null" && platform == name && DevGetOSName() == name);
        expect("no exception", vmtest::take_exception(), "<none>");
    });
}

// An "rtsp:" URL reaches the browser service's Java side as it was given, once per hand-off;
// nil hands nothing.
TEST(KlvnServices, RtspURLsReachTheBrowserService) {
    vmtest::run([] {
        ObjHandle* svc = DevGetWAPSvcProc();
        KCHECK(svc != nullptr);
        u32 before = vm_callMethod(nullptr, svc, "rtspURLs", "()I");
        DevHandOffRtspURL("rtsp://media.test/clip.3gp");
        DevHandOffRtspURL(nullptr);
        DevHandOffRtspURL("rtsp://media.test/\xc3\xa9t\xc3\xa9");
        KCHECK(vm_callMethod(nullptr, svc, "rtspURLs", "()I") == before + 2);
        u32 last = vm_callMethod(nullptr, svc, "lastRTSPURL", "()Ljava/lang/String;");
        expect("last", text_of(last), "rtsp://media.test/\xc3\xa9t\xc3\xa9");
        expect("no exception", vmtest::take_exception(), "<none>");
    });
}

extern "C" {
u8 klvn_native_registerMimeType(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_unregisterMimeType(ObjHandle*, VmMethod*, u32*, ExecEnv*);
}

// MIME types the Java side registers reach the suite's services once, through the Java method
// and the native alike, and leave again; the root's quit and the cycle proxy's refresh reach
// their ends.
TEST(KlvnServices, MimeTypesQuitAndRefreshBetweenJavaAndTheSuite) {
    vmtest::run([] {
        if (NqInitObject::IsIdle()) NqInitObject::InitToLevel(NqInitObject::kMemoryManager);
        NqExceptions_Init();
        NqMemoryManager_Init();
        NqService_Start();
        ObjHandle* cls = vmtest::load_linked("com/veltra/svc/klvn/WAPSvcProc", nullptr);
        KCHECK(cls != nullptr);
        int32_t before = NqService::GetDevContentCount(), index = -1;
        u32 amr = ptr_word(vm_newStringFromUtf8("audio/amr"));
        vm_callStaticMethod(nullptr, cls, "registerMimeType", "(Ljava/lang/String;)V", amr);
        call(klvn_native_registerMimeType, {amr});
        KCHECK(NqService::GetDevContentCount() == before + 1);
        KCHECK(NqService::FindDevContent("audio/amr", &index));
        KCHECK(NqService::GetDevContentFlags(index) == 2048);
        call(klvn_native_registerMimeType, {0}); // null: nothing
        KCHECK(NqService::GetDevContentCount() == before + 1);
        vm_callStaticMethod(nullptr, cls, "unregisterMimeType", "(Ljava/lang/String;)V", amr);
        KCHECK(!NqService::FindDevContent("audio/amr", &index));
        KCHECK(NqService::GetDevContentCount() == before);
        call(klvn_native_unregisterMimeType, {amr}); // none left: nothing
        expect("console", DevPrintCaptured(), "");

        ObjHandle* svc = DevGetWAPSvcProc();
        KCHECK(svc != nullptr);
        u32 quits = vm_callMethod(nullptr, svc, "quitCommands", "()I");
        DevSendQuitCommand();
        KCHECK(vm_callMethod(nullptr, svc, "quitCommands", "()I") == quits + 1);

        KCHECK(!DevCycleProxyRefreshPending() && DevCycleProxy() == nullptr);
        vm_callStaticMethod(nullptr, cls, "refreshCycleProxy", "()V");
        KCHECK(DevCycleProxyRefreshPending());
        expect("no exception", vmtest::take_exception(), "<none>");
        NqService_Stop();
    });
}

// The content launcher on the Java side receives the hand-off as the suite made it: its URL and
// type, the header, the length, the bytes in order and the status; a launcher that refuses
// answers false, and a cancel is seen.
TEST(KlvnServices, ContentLaunchersReceiveTheHandOff) {
    vmtest::run([] {
        ObjHandle* cls =
            vmtest::load_linked("com/veltra/svc/klvn/ContentServiceAppLauncher", nullptr);
        KCHECK(cls != nullptr);
        DevContentLauncher* l =
            DevNewContentLauncher("http://media.test/\xc3\xa9.amr", "audio/amr");
        KCHECK(l != nullptr);
        ObjHandle* last = word_ptr<ObjHandle>(vm_callStaticMethod(
            nullptr, cls, "last", "()Lcom/veltra/svc/klvn/ContentServiceAppLauncher;"));
        KCHECK(last != nullptr);
        DevContentLauncherAddHeader(l, "Content-Type", "audio/amr");
        DevContentLauncherStart(l, 1500);
        std::vector<u8> sent(1500);
        for (size_t i = 0; i < sent.size(); i++)
            sent[i] = u8(i * 13 + 5);
        KCHECK(DevContentLauncherWrite(l, sent.data(), 1024));
        KCHECK(DevContentLauncherWrite(l, sent.data() + 1024, 476));
        KCHECK(!DevContentLauncherWrite(l, nullptr, 3)); // no data: refused before Java
        DevContentLauncherFinish(l, 0);
        expect("url", text_of(vm_callMethod(nullptr, last, "url", "()Ljava/lang/String;")),
               "http://media.test/\xc3\xa9.amr");
        expect("type", text_of(vm_callMethod(nullptr, last, "mimeType", "()Ljava/lang/String;")),
               "audio/amr");
        expect("headers", text_of(vm_callMethod(nullptr, last, "headers", "()Ljava/lang/String;")),
               "Content-Type: audio/amr\n");
        KCHECK(vm_callMethod(nullptr, last, "length", "()I") == 1500);
        KCHECK(vm_callMethod(nullptr, last, "writes", "()I") == 2);
        KCHECK(vm_callMethod(nullptr, last, "status", "()I") == 0);
        KCHECK(bytes_of(vm_callMethod(nullptr, last, "data", "()[B")) == sent);
        DevContentLauncherRelease(l);

        // A launcher that takes 10 bytes refuses the write that reaches them; a cancel is seen.
        vm_callStaticMethod(nullptr, cls, "setAcceptLimit", "(I)V", 10);
        l = DevNewContentLauncher("u", "t");
        last = word_ptr<ObjHandle>(vm_callStaticMethod(
            nullptr, cls, "last", "()Lcom/veltra/svc/klvn/ContentServiceAppLauncher;"));
        KCHECK(DevContentLauncherWrite(l, sent.data(), 4));
        KCHECK(!DevContentLauncherWrite(l, sent.data(), 6));
        DevContentLauncherCancel(l);
        KCHECK(vm_callMethod(nullptr, last, "cancelled", "()Z") == 1);
        KCHECK(vm_callMethod(nullptr, last, "status", "()I") == u32(-2));
        DevContentLauncherRelease(l);
        vm_callStaticMethod(nullptr, cls, "setAcceptLimit", "(I)V", u32(-1));
        expect("no exception", vmtest::take_exception(), "<none>");
    });
}
