// Java requests through the suite's HTTP layer on a booted VM with the class library: what the
// natives issue (read by a server on the kernel's own TCP), the notifications as the Java object
// records them, the body provider, and cancellation.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_proxy.h"
#include "browser/framework/prov/config/nq_config.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/ip/netif.h"
#include "ruda/ip/tcp/tcp.h"
#include "ruda/klvn/devlayer/entry/dev_java_http.h"
#include "ruda/port/threads/kthread.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"
#include "tests/native/native_call.h"
#include "tests/native/networked_vm.h"
#include "tests/native/suite_flash.h"

extern "C" {
u8 klvn_native_startRequest(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_cancelRequest(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_abortRequest(ObjHandle*, VmMethod*, u32*, ExecEnv*);
}

namespace {

using namespace nativetest;

// A handle holding the text's bytes (one reference, the callee's).
NqMID* mid(const std::string& text) {
    NqMID* m = NqMidNew(int32_t(text.size()));
    KCHECK(m);
    memcpy(NqMidLock(m), text.data(), text.size());
    NqMidUnlock(m);
    return m;
}

u32 bytes(const std::string& b) {
    ObjHandle* a = gc_newArray(kTypeByte, u32(b.size()));
    KCHECK(a);
    memcpy(object_data<u8>(a), b.data(), b.size());
    return ptr_word(a);
}

std::string bytes_of(u32 array) {
    ObjHandle* a = word_ptr<ObjHandle>(array);
    if (!a) return "null";
    return std::string(reinterpret_cast<const char*>(object_data<u8>(a)), handle_array_length(a));
}

u32 strings(std::vector<const char*> texts) {
    ObjHandle* c = vm_findClass("java/lang/String", true, true, nullptr, true, nullptr);
    ObjHandle* a = gc_newObjectArray(c, s32(texts.size()));
    KCHECK(a);
    for (size_t i = 0; i < texts.size(); i++)
        object_data<u32>(a)[i] = str(texts[i]);
    return ptr_word(a);
}

ObjHandle* request(const char* url, int cache, const char* body, const char* proxy) {
    ObjHandle* c = vmtest::load_linked("com/veltra/svc/klvn/WSPRequest", nullptr);
    ObjHandle* o = gc_newObject(c);
    KCHECK(o);
    vm_callMethod(nullptr, o, "<init>", "(Ljava/lang/String;I[BLjava/lang/String;)V", str(url),
                  cache, body ? bytes(body) : 0, str(proxy));
    KCHECK(!vm_exceptionPending());
    return o;
}

u32 id_of(ObjHandle* o) {
    return vm_callMethod(nullptr, o, "nativeRequest", "()I");
}

} // namespace

namespace {

constexpr u32 kServerPort = 7080;
TcpSocket* g_listener;
std::vector<std::string> g_requests; // as the server read them
const char kReply[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";

// A server on the kernel's own TCP: each connection's request (the head, then as many bytes as
// its Content-Length says) is kept, and the reply above sent.
u32 serve(u32) {
    for (;;) {
        TcpSocket* c = tcp_accept(g_listener, 20000);
        if (!c || is_error_ptr(c)) return 0;
        std::string got;
        char b[512];
        s32 n;
        size_t want = std::string::npos;
        while (got.size() < want && (n = tcp_read(c, b, sizeof b, 10000)) > 0) {
            got.append(b, size_t(n));
            size_t end = got.find("\r\n\r\n");
            if (end != std::string::npos && want == std::string::npos) {
                size_t at = got.find("Content-Length: ");
                want = end + 4 + (at < end ? size_t(atoi(got.c_str() + at + 16)) : 0);
            }
        }
        g_requests.push_back(got);
        tcp_write(c, kReply, s32(sizeof kReply - 1));
        tcp_close(c);
    }
}

// The kernel's own TCP server on loopback, answering each request with kReply.
void start_server() {
    g_listener = tcp_open();
    KCHECK(g_listener && !is_error_ptr(g_listener));
    KCHECK(tcp_bind(g_listener, kServerPort, 0) == 1 && tcp_listen(g_listener) == 1);
    kernel_thread_start(serve, 12);
}

} // namespace

// What the natives issue, as the kernel's own TCP server on loopback reads it through the
// connection manager's sockets: method, target, headers (repeated ones joined, unknown ones
// dropped), the body (an untyped one sent as application/octet-stream); the cache option from
// the flag, the proxy by name; the reply as the Java object records it.
TEST(KlvnHttp, RequestsIssuedAsTheJavaSideAsked) {
    run_networked([] {
        start_server();
        // The proxies' configuration, with the suite's heap and the handset's flash under it.
        suite_flash_start();
        if (NqInitObject::IsIdle()) NqInitObject::InitToLevel(NqInitObject::kMemoryManager);
        NqExceptions_Init();
        NqMemoryManager_Init();
        NqConfigAdminStart();
        KCHECK(NqConfigSetString("net:proxy.wap.gateway", "127.0.0.1:7080"));
        ObjHandle* get = request("http://a.example/page#top", 0, nullptr, "wap.gateway");
        KCHECK(call(klvn_native_startRequest,
                    {ptr_word(get), str("GET"), strings({"Accept", "accept", "X-Unknown"}),
                     strings({"text/html", "image/png", "x"})}) == 1);
        NqJavaHTTPRequest* r = NqJavaHTTPRequest::FromId(id_of(get));
        KCHECK(r && r->issued() && r->useCache() && r->proxy() == ProxyFindByName("wap.gateway"));
        KCHECK(g_requests.size() == 1);
        expect("through the proxy", g_requests[0].c_str(),
               "GET http://a.example/page HTTP/1.1\r\nHost: a.example\r\n"
               "Accept: text/html, image/png\r\nConnection: close\r\n\r\n");
        KCHECK(vm_callMethod(nullptr, get, "status", "()I") == 200);
        expect("reply headers",
               text_of(vm_callMethod(nullptr, get, "headers", "()Ljava/lang/String;")),
               "Content-Type: text/plain\r\nContent-Length: 2\r\n");
        expect("reply", bytes_of(vm_callMethod(nullptr, get, "data", "()[B")), "ok");
        KCHECK(vm_callMethod(nullptr, get, "ended", "()Z") == 1);
        KCHECK(vm_callMethod(nullptr, get, "calls", "()I") >= 3); // start, data, end

        ObjHandle* post = request("http://127.0.0.1:7080/form", 1, "name=value", "nowhere");
        KCHECK(call(klvn_native_startRequest, {ptr_word(post), str("POST"), 0, 0}) == 1);
        r = NqJavaHTTPRequest::FromId(id_of(post));
        KCHECK(r && !r->useCache() && !r->proxy() && g_requests.size() == 2);
        expect("post", g_requests[1].c_str(),
               "POST /form HTTP/1.1\r\nHost: 127.0.0.1:7080\r\n"
               "Content-Type: application/octet-stream\r\nContent-Length: 10\r\n"
               "Connection: close\r\n\r\nname=value");

        ObjHandle* put = request("http://127.0.0.1:7080/", 0, "abc", nullptr);
        native_fields(put)[3] = 1000; // a body length beyond the array
        KCHECK(call(klvn_native_startRequest, {ptr_word(put), str("PUT"), 0, 0}) == 1);
        KCHECK(g_requests.size() == 3);
        expect("put", g_requests[2].c_str(),
               "PUT / HTTP/1.1\r\nHost: 127.0.0.1:7080\r\n"
               "Content-Type: application/octet-stream\r\nContent-Length: 3\r\n"
               "Connection: close\r\n\r\nabc");
        ObjHandle* head = request("http://127.0.0.1:7080/h", 0, nullptr, nullptr);
        KCHECK(call(klvn_native_startRequest, {ptr_word(head), str("HEAD"), 0, 0}) == 1);
        KCHECK(g_requests.size() == 4);
        expect("head", g_requests[3].c_str(),
               "HEAD /h HTTP/1.1\r\nHost: 127.0.0.1:7080\r\nConnection: close\r\n\r\n");
        expect("no body after HEAD", bytes_of(vm_callMethod(nullptr, head, "data", "()[B")), "");
        KCHECK(vm_callMethod(nullptr, head, "ended", "()Z") == 1);

        // An unknown method: created, true, never issued nor called back.
        ObjHandle* del = request("http://127.0.0.1:7080/", 0, nullptr, nullptr);
        KCHECK(call(klvn_native_startRequest, {ptr_word(del), str("DELETE"), 0, 0}) == 1);
        r = NqJavaHTTPRequest::FromId(id_of(del));
        KCHECK(r && !r->issued() && vm_callMethod(nullptr, del, "calls", "()I") == 0);
        KCHECK(g_requests.size() == 4);
        // A port nothing listens on: the error reaches the Java side.
        ObjHandle* refused = request("http://127.0.0.1:7081/", 0, nullptr, nullptr);
        KCHECK(call(klvn_native_startRequest, {ptr_word(refused), str("GET"), 0, 0}) == 1);
        KCHECK(vm_callMethod(nullptr, refused, "errorCode", "()I") == NqHTTPRequest::kErrorConnect);
        for (ObjHandle* o : {get, post, put, head, del, refused}) {
            u32 id = id_of(o);
            call(klvn_native_cancelRequest, {ptr_word(o)});
            KCHECK(id_of(o) == 0 && !NqJavaHTTPRequest::FromId(id));
        }
        tcp_close(g_listener);
        KCHECK(!vm_exceptionPending());
    });
}

// While the request manager runs, a proxy name is the selection's application id: the request
// takes the proxy the selection gives for it (the one a lookup by name wraps; an application's
// own proxy, the selection's default for a name no application has), and with the manager down
// only the direct exchange's proxy is set. The requests are of a method never issued: only the
// proxy matters.
TEST(KlvnHttp, AProxyNameOnTheRequestManagersRoad) {
    vmtest::run([] {
        suite_flash_start();
        if (NqInitObject::IsIdle()) NqInitObject::InitToLevel(NqInitObject::kMemoryManager);
        NqExceptions_Init();
        NqMemoryManager_Init();
        NqConfigAdminStart();
        static const char* const kKeys[][2] = {
            {"phone:napdef..0.napid", "INTERNET"},
            {"phone:napdef..0.internet", "t"},
            {"phone:napdef..0.bearer..0", "GSM-GPRS"},
            {"browser:pxlogical..0.proxy-id", "web"},
            {"browser:pxlogical..0.pxphysical..0.pxaddr", "127.0.0.1"},
            {"browser:pxlogical..0.pxphysical..0.to-napid..0", "INTERNET"},
            {"browser:pxlogical..0.pxphysical..0.port..0.portnbr", "7081"},
            {"browser:pxlogical..0.pxphysical..0.port..0.service..0", "HTTP"},
            {"browser:pxlogical..1.proxy-id", "gw"},
            {"browser:pxlogical..1.pxphysical..0.pxaddr", "127.0.0.1"},
            {"browser:pxlogical..1.pxphysical..0.to-napid..0", "INTERNET"},
            {"browser:pxlogical..1.pxphysical..0.port..0.portnbr", "7080"},
            {"browser:pxlogical..1.pxphysical..0.port..0.service..0", "HTTP"},
            {"app:application..0.appid", "java.gw"},
            {"app:application..0.to-proxy..0", "gw"},
            {"net:proxy.java.gw", "127.0.0.1:7080"}};
        for (const auto& kv : kKeys)
            KCHECK(NqConfigSetString(kv[0], kv[1]));
        ProxyModuleStart();
        ReqManStart();
        NqNetProxy* named = NqNetProxy::GetByName("java.gw", nullptr);
        NqNetProxy* other = NqNetProxy::GetByName("nowhere", nullptr);
        KCHECK(named && named->instance() && named != other);
        const struct {
            const char* name;
            NqNetProxy* want;
        } cases[] = {{"java.gw", named}, {"nowhere", other}, {nullptr, nullptr}};
        for (const auto& c : cases) {
            ObjHandle* o = request("http://a.example/", 0, nullptr, c.name);
            KCHECK(call(klvn_native_startRequest, {ptr_word(o), str("OPTIONS"), 0, 0}) == 1);
            NqJavaHTTPRequest* r = NqJavaHTTPRequest::FromId(id_of(o));
            KCHECK(r && !r->issued());
            if (r->netProxy() != c.want)
                sim::testing::fail("proxy name %s: got %p, want %p", c.name ? c.name : "null",
                                   static_cast<void*>(r->netProxy()), static_cast<void*>(c.want));
            call(klvn_native_cancelRequest, {ptr_word(o)});
        }
        ReqManStop();
        ObjHandle* o = request("http://a.example/", 0, nullptr, "java.gw");
        KCHECK(call(klvn_native_startRequest, {ptr_word(o), str("OPTIONS"), 0, 0}) == 1);
        NqJavaHTTPRequest* r = NqJavaHTTPRequest::FromId(id_of(o));
        KCHECK(r && !r->netProxy() && r->proxy() == ProxyFindByName("java.gw"));
        call(klvn_native_cancelRequest, {ptr_word(o)});
        named->Release();
        if (other) other->Release();
        ProxyModuleStop();
        KCHECK(!vm_exceptionPending());
    });
}

// The notifications reach the Java object: headers as text or null, data through a lent native
// buffer, the end, and errors with the code masked and an empty body as null.
TEST(KlvnHttp, NotificationsReachTheJavaObject) {
    vmtest::run([] {
        // Created and never issued: the notifications come from the test alone.
        ObjHandle* o = request("http://a.example/", 0, nullptr, nullptr);
        KCHECK(call(klvn_native_startRequest, {ptr_word(o), str("OPTIONS"), 0, 0}) == 1);
        NqJavaHTTPRequest* r = NqJavaHTTPRequest::FromId(id_of(o));
        KCHECK(r);
        r->onStart(200, nullptr);
        KCHECK(vm_callMethod(nullptr, o, "status", "()I") == 200);
        expect("no headers", text_of(vm_callMethod(nullptr, o, "headers", "()Ljava/lang/String;")),
               "null");
        MimeHeaderList* h = MimeHeaderNew();
        KCHECK(MimeHeaderSetString(h, MimeHeaderNameToId("Content-Type"), "text/vnd.wap.wml"));
        r->onStart(203, h);
        expect("headers", text_of(vm_callMethod(nullptr, o, "headers", "()Ljava/lang/String;")),
               "Content-Type: text/vnd.wap.wml\r\n");
        r->onData(mid("hello, "));
        r->onData(mid("world"));
        expect("data", bytes_of(vm_callMethod(nullptr, o, "data", "()[B")), "hello, world");
        r->onEnd();
        KCHECK(vm_callMethod(nullptr, o, "ended", "()Z") == 1);
        r->onError(0x8123, nullptr, nullptr);
        KCHECK(vm_callMethod(nullptr, o, "errorCode", "()I") == 0x0123);
        expect("empty body", bytes_of(vm_callMethod(nullptr, o, "errorBody", "()[B")), "null");
        r->onError(404, nullptr, mid("gone"));
        KCHECK(vm_callMethod(nullptr, o, "errorCode", "()I") == 404);
        expect("body", bytes_of(vm_callMethod(nullptr, o, "errorBody", "()[B")), "gone");
        KCHECK(vm_callMethod(nullptr, o, "calls", "()I") == 7);
        KCHECK(!vm_exceptionPending());
        call(klvn_native_cancelRequest, {ptr_word(o)});
    });
}

// The body provider, abort and cancel: abort keeps the request for a later cancel; a second
// cancel finds the field 0; an id that is not a live request's changes nothing.
TEST(KlvnHttp, BodyAbortAndCancel) {
    vmtest::run([] {
        ObjHandle* o = request("http://a.example/", 0, "0123456789", nullptr);
        KCHECK(call(klvn_native_startRequest, {ptr_word(o), str("DELETE"), 0, 0}) == 1);
        NqJavaHTTPRequest* r = NqJavaHTTPRequest::FromId(id_of(o));
        KCHECK(r);
        char b[16] = {};
        KCHECK(r->readBody(0, nullptr, 0) == 10);
        KCHECK(r->readBody(7, b, 10) == 3 && memcmp(b, "789", 3) == 0);
        KCHECK(r->readBody(2, b, 4) == 4 && memcmp(b, "2345", 4) == 0);
        KCHECK(r->readBody(10, b, 4) == 0 && r->readBody(-1, b, 4) == 0);
        u32 id = id_of(o);
        KCHECK(!r->aborted());
        call(klvn_native_abortRequest, {ptr_word(o)});
        KCHECK(id_of(o) == id && NqJavaHTTPRequest::FromId(id) == r && r->aborted());
        call(klvn_native_cancelRequest, {ptr_word(o)});
        KCHECK(id_of(o) == 0 && !NqJavaHTTPRequest::FromId(id));
        call(klvn_native_cancelRequest, {ptr_word(o)});
        KCHECK(id_of(o) == 0);
        // A new request in the same slot: the old id stays dead.
        ObjHandle* other = request("http://b.example/", 0, nullptr, nullptr);
        KCHECK(call(klvn_native_startRequest, {ptr_word(other), str("OPTIONS"), 0, 0}) == 1);
        KCHECK(id_of(other) != id && NqJavaHTTPRequest::FromId(id_of(other)));
        native_fields(o)[5] = id;
        call(klvn_native_cancelRequest, {ptr_word(o)});
        KCHECK(NqJavaHTTPRequest::FromId(id_of(other)));
        native_fields(o)[5] = 0x12345678;
        call(klvn_native_abortRequest, {ptr_word(o)});
        KCHECK(!NqJavaHTTPRequest::FromId(id_of(other))->aborted());
        call(klvn_native_cancelRequest, {ptr_word(other)});
        KCHECK(!vm_exceptionPending());
    });
}
