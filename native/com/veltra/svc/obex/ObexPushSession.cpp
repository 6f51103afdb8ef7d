// com.veltra.svc.obex.ObexPushSession (stack convention, instance natives): the operations of an
// outgoing Object Push connection named by its cookie. Each checks the client and converts its
// texts first; the operation queue and endpoint are recorded before the operation starts, so
// that an answer that comes at once still finds them, and cleared when it does not start.
#include "bluetooth/obex/obex_push_client.h"
#include "native/com/veltra/svc/obex/obex_natives.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"

using namespace obexnat;

namespace {

struct Texts {
    char* a = nullptr;
    char* b = nullptr;
    char* c = nullptr;
    ~Texts() {
        if (a) efree(a);
        if (b) efree(b);
        if (c) efree(c);
    }
};

// The client of the cookie exists; with set, its operation queue and endpoint are recorded.
bool client_there(u32 cookie, bool set, s32 queue, u32 endpoint) {
    lock_acquire(&obex_service_lock);
    ObexClient* c = obex_client_by_cookie(cookie, nullptr);
    if (c && set) {
        c->op_queue = queue;
        c->endpoint = endpoint;
    }
    lock_release(&obex_service_lock);
    return c != nullptr;
}

u32 started(u32 cookie, u32 status) {
    if (status != 0) client_there(cookie, true, -1, 0);
    return status == 0 ? 0 : kFailed;
}

} // namespace

NATIVE_METHOD(
    "com/veltra/svc/obex/ObexPushSession", "put",
    "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;ILcom/veltra/svc/obex/USChAsyncEP;)I",
    obexClientPut) {
    u32 cookie = p[1];
    if (!client_there(cookie, false, 0, 0)) return native_return(p, kFailed);
    Texts t;
    t.a = utf8_copy(p[2]);  // name
    t.b = bytes_copy(p[3]); // type
    t.c = utf8_copy(p[4]);  // file
    if (!t.a || !t.b || !t.c || !client_there(cookie, true, s32(p[5]), p[6]))
        return native_return(p, kFailed);
    return native_return(p, started(cookie, obex_push_put(cookie, t.c, t.a, t.b)));
}

NATIVE_METHOD(
    "com/veltra/svc/obex/ObexPushSession", "get",
    "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;ILcom/veltra/svc/obex/USChAsyncEP;)I",
    obexClientGet) {
    u32 cookie = p[1];
    if (!client_there(cookie, false, 0, 0)) return native_return(p, kFailed);
    Texts t;
    t.a = bytes_copy(p[2]); // type
    t.b = utf8_copy(p[3]);  // name
    t.c = utf8_copy(p[4]);  // the file that receives the object
    if (!t.a || !t.b || !t.c || !client_there(cookie, true, s32(p[5]), p[6]))
        return native_return(p, kFailed);
    return native_return(p, started(cookie, obex_push_get(cookie, t.a, t.b, t.c)));
}

NATIVE_METHOD("com/veltra/svc/obex/ObexPushSession", "setPath",
              "(IILjava/lang/String;ILcom/veltra/svc/obex/USChAsyncEP;)I", obexClientSetPath) {
    u32 cookie = p[1];
    if (!client_there(cookie, false, 0, 0)) return native_return(p, kFailed);
    Texts t;
    t.a = utf8_copy(p[3]);
    if (!t.a || !client_there(cookie, true, s32(p[4]), p[5])) return native_return(p, kFailed);
    return native_return(p, started(cookie, obex_push_setpath(cookie, p[2] ? 1 : 0, t.a)));
}

// The protocol's Put asks for each next packet itself: a continue only records who hears of
// the rest, for a client whose session is up.
NATIVE_METHOD("com/veltra/svc/obex/ObexPushSession", "resume",
              "(IIILcom/veltra/svc/obex/USChAsyncEP;)I", obexClientContinue) {
    u32 cookie = p[1];
    lock_acquire(&obex_service_lock);
    ObexClient* c = obex_client_by_cookie(cookie, nullptr);
    bool ok = c && c->service;
    if (ok) {
        c->op_queue = s32(p[3]);
        c->endpoint = p[4];
    }
    lock_release(&obex_service_lock);
    return native_return(p, ok ? 0 : kFailed);
}

NATIVE_METHOD("com/veltra/svc/obex/ObexPushSession", "abort", "(I)I", obexClientAbort) {
    u32 cookie = p[1];
    if (!client_there(cookie, false, 0, 0)) return native_return(p, kFailed);
    return native_return(p, push_abort(cookie) == 0 ? 0 : kFailed);
}
