// Java requests through the suite's HTTP layer on a booted VM with the class library: what the
// natives set and issue (read back from the HTTP layer's stand-in), the notifications as the
// Java object records them, the body provider, and cancellation.
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/net/nq_http_request.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/klvn/devlayer/entry/dev_java_http.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"
#include "tests/native/native_call.h"

extern "C" {
u8 klvn_native_startRequest(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_cancelRequest(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 klvn_native_abortRequest(ObjHandle*, VmMethod*, u32*, ExecEnv*);
}

namespace {

using namespace nativetest;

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

NqHTTPStandinRecord* record_of(ObjHandle* o) {
    return nq_http_standin_record(NqJavaHTTPRequest::FromId(id_of(o)));
}

} // namespace

// What the natives set and issue: method, URL, options, headers (repeated ones joined, unknown
// ones dropped), the cache option from the flag, the proxy by name, the body.
TEST(KlvnHttp, RequestsIssuedAsTheJavaSideAsked) {
    vmtest::run([] {
        int32_t pinned = nq_http_standin_pinned_releases();
        ObjHandle* get = request("http://a.example/", 0, nullptr, "wap.gateway");
        KCHECK(call(klvn_native_startRequest,
                    {ptr_word(get), str("GET"), strings({"Accept", "accept", "X-Unknown"}),
                     strings({"text/html", "image/png", "x"})}) == 1);
        NqHTTPStandinRecord* r = record_of(get);
        KCHECK(r && r->issued && r->method == NqHTTPRequest::kGet && r->options == 2048);
        expect("url", r->url, "http://a.example/");
        expect("headers", r->headers, "Accept: text/html, image/png\r\n");
        KCHECK(r->useCache && r->proxy == ProxyFindByName("wap.gateway") && r->proxy);
        KCHECK(nq_http_standin_pinned_releases() == pinned + 1);

        ObjHandle* post = request("http://b.example/form", 1, "name=value", "nowhere");
        KCHECK(call(klvn_native_startRequest, {ptr_word(post), str("POST"), 0, 0}) == 1);
        r = record_of(post);
        KCHECK(r && r->issued && r->method == NqHTTPRequest::kPost && !r->useCache && !r->proxy);
        KCHECK(r->bodyLength == 10 && memcmp(r->body, "name=value", 10) == 0);
        expect("no headers", r->headers, "");

        ObjHandle* put = request("http://c.example/", 0, "abc", nullptr);
        native_fields(put)[3] = 1000; // a body length beyond the array
        KCHECK(call(klvn_native_startRequest, {ptr_word(put), str("PUT"), 0, 0}) == 1);
        r = record_of(put);
        KCHECK(r && r->method == NqHTTPRequest::kPut && r->bodyLength == 3);
        ObjHandle* head = request("http://d.example/", 0, nullptr, nullptr);
        KCHECK(call(klvn_native_startRequest, {ptr_word(head), str("HEAD"), 0, 0}) == 1);
        KCHECK(record_of(head)->method == NqHTTPRequest::kHead);

        // An unknown method: created, true, never issued nor called back.
        ObjHandle* del = request("http://e.example/", 0, nullptr, nullptr);
        KCHECK(call(klvn_native_startRequest, {ptr_word(del), str("DELETE"), 0, 0}) == 1);
        r = record_of(del);
        KCHECK(r && !r->issued && vm_callMethod(nullptr, del, "calls", "()I") == 0);
        for (ObjHandle* o : {get, post, put, head, del})
            call(klvn_native_cancelRequest, {ptr_word(o)});
        KCHECK(nq_http_standin_live() == 0);
    });
}

// The notifications reach the Java object: headers as text or null, data through a lent native
// buffer, the end, and errors with the code masked and an empty body as null.
TEST(KlvnHttp, NotificationsReachTheJavaObject) {
    vmtest::run([] {
        ObjHandle* o = request("http://a.example/", 0, nullptr, nullptr);
        KCHECK(call(klvn_native_startRequest, {ptr_word(o), str("GET"), 0, 0}) == 1);
        NqJavaHTTPRequest* r = NqJavaHTTPRequest::FromId(id_of(o));
        KCHECK(r);
        r->ResponseStart(200, nullptr);
        KCHECK(vm_callMethod(nullptr, o, "status", "()I") == 200);
        expect("no headers", text_of(vm_callMethod(nullptr, o, "headers", "()Ljava/lang/String;")),
               "null");
        MimeHeaderList* h = MimeHeaderListNew();
        KCHECK(MimeHeaderSetString(h, MimeHeaderNameToId("Content-Type"), "text/vnd.wap.wml"));
        r->ResponseStart(203, h);
        expect("headers", text_of(vm_callMethod(nullptr, o, "headers", "()Ljava/lang/String;")),
               "Content-Type: text/vnd.wap.wml\r\n");
        r->ResponseData("hello, ", 7);
        r->ResponseData("world", 5);
        expect("data", bytes_of(vm_callMethod(nullptr, o, "data", "()[B")), "hello, world");
        r->ResponseEnd();
        KCHECK(vm_callMethod(nullptr, o, "ended", "()Z") == 1);
        KCHECK(r->ResponseError(0x8123, nullptr, nullptr, 0) == 0);
        KCHECK(vm_callMethod(nullptr, o, "errorCode", "()I") == 0x0123);
        expect("empty body", bytes_of(vm_callMethod(nullptr, o, "errorBody", "()[B")), "null");
        r->ResponseError(404, nullptr, "gone", 4);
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
        KCHECK(r->ReadBody(0, nullptr, 0) == 10);
        KCHECK(r->ReadBody(7, b, 10) == 3 && memcmp(b, "789", 3) == 0);
        KCHECK(r->ReadBody(2, b, 4) == 4 && memcmp(b, "2345", 4) == 0);
        KCHECK(r->ReadBody(10, b, 4) == 0 && r->ReadBody(-1, b, 4) == 0);
        u32 id = id_of(o);
        call(klvn_native_abortRequest, {ptr_word(o)});
        KCHECK(id_of(o) == id && nq_http_standin_record(r)->aborts == 1);
        int32_t live = nq_http_standin_live();
        call(klvn_native_cancelRequest, {ptr_word(o)});
        KCHECK(id_of(o) == 0 && nq_http_standin_live() == live - 1);
        KCHECK(!NqJavaHTTPRequest::FromId(id));
        call(klvn_native_cancelRequest, {ptr_word(o)});
        KCHECK(nq_http_standin_live() == live - 1);
        // A new request in the same slot: the old id stays dead.
        ObjHandle* other = request("http://b.example/", 0, nullptr, nullptr);
        KCHECK(call(klvn_native_startRequest, {ptr_word(other), str("GET"), 0, 0}) == 1);
        KCHECK(id_of(other) != id && NqJavaHTTPRequest::FromId(id_of(other)));
        native_fields(o)[5] = id;
        call(klvn_native_cancelRequest, {ptr_word(o)});
        KCHECK(NqJavaHTTPRequest::FromId(id_of(other)) && nq_http_standin_live() == live);
        native_fields(o)[5] = 0x12345678;
        call(klvn_native_abortRequest, {ptr_word(o)});
        KCHECK(nq_http_standin_record(NqJavaHTTPRequest::FromId(id_of(other)))->aborts == 0);
        call(klvn_native_cancelRequest, {ptr_word(other)});
        KCHECK(!vm_exceptionPending());
    });
}
