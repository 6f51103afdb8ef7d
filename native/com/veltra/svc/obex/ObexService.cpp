// com.veltra.svc.obex.ObexService (stack convention, instance natives: the receiver in slot 0):
// the OBEX side's start, its servers on each transport served by Java, the clients Java accepts
// and their names, the outgoing Object Push connection and its end, and the state on the
// console.
#include <cstring>

#include "bluetooth/obex/obex_commands.h"
#include "bluetooth/obex/obex_service.h"
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/svc/obex/obex_natives.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

using namespace obexnat;

namespace obexnat {

char* utf8_whole(u32 string) {
    u32 count = 0;
    if (!string || !vm_stringChars(word_ptr<ObjHandle>(string), &count)) return nullptr;
    u32 size = count * 3 + 1; // modified UTF-8 takes at most three bytes a char
    auto* text = static_cast<char*>(emalloc(size));
    if (!text || is_error_ptr(text)) return nullptr;
    vm_stringToUtf8(word_ptr<ObjHandle>(string), text, size);
    return text;
}

char* utf8_copy(u32 string) {
    char* text = utf8_whole(string);
    if (!text || !*text || strlen(text) > kTextLimit) {
        if (text) efree(text);
        return nullptr;
    }
    return text;
}

char* bytes_copy(u32 string) {
    if (!string) return nullptr;
    char* text = vm_stringToNewBytes(word_ptr<ObjHandle>(string));
    if (!text || !*text || strlen(text) > kTextLimit) {
        if (text) efree(text);
        return nullptr;
    }
    return text;
}

} // namespace obexnat

namespace {

u32 ok_or_failed(u32 status) {
    return status == 0 ? 0 : kFailed;
}

u32* accept(u32* p) {
    return native_return(p, ok_or_failed(obex_client_accept(s32(p[1]), p[2], 1)));
}

} // namespace

NATIVE_METHOD("com/veltra/svc/obex/ObexService", "start", "()I", obexStart) {
    return native_return(p, obex_start());
}

NATIVE_METHOD("com/veltra/svc/obex/ObexService", "createServer", "(II)I", obexCreateServer) {
    u32 transport = p[2];
    switch (p[1]) {
    case OBEX_KIND_PUSH:
        obex_push_server_create(transport, 1);
        break;
    case OBEX_KIND_FT:
        obex_ft_server_create(transport, 1);
        break;
    case OBEX_KIND_SYNC:
        obex_sync_server_create(transport, 1);
        break;
    default:
        break; // no server of another kind
    }
    return native_return(p, 0);
}

// Three entries with the same call: one per service kind's accept in the Java service.
NATIVE_METHOD("com/veltra/svc/obex/ObexService", "acceptPushClient", "(II)I", obexAcceptClient) {
    return accept(p);
}

NATIVE_METHOD("com/veltra/svc/obex/ObexService", "acceptFileClient", "(II)I", obexAcceptClient2) {
    return accept(p);
}

NATIVE_METHOD("com/veltra/svc/obex/ObexService", "acceptSyncClient", "(II)I", obexAcceptClient3) {
    return accept(p);
}

NATIVE_METHOD("com/veltra/svc/obex/ObexService", "disconnectClient", "(I)I", obexDisconnectClient) {
    return native_return(p, ok_or_failed(obex_client_disconnect(p[1], 0)));
}

NATIVE_METHOD("com/veltra/svc/obex/ObexService", "clientName", "(I)Ljava/lang/String;",
              obexGetClientName) {
    char name[256];
    if (obex_client_name(p[1], name, sizeof name) != 0) return native_return(p, 0u);
    name[sizeof name - 1] = 0;
    return native_return(p, ptr_word(vm_newStringFromUtf8(name)));
}

// The outgoing Object Push connection: waits until the transport and the session answer.
NATIVE_METHOD("com/veltra/svc/obex/ObexService", "pushConnect", "(IILjava/lang/String;)I",
              obexPushConnect) {
    s32 queue = s32(p[1]);
    u32 transport = p[2];
    if (transport == OBEX_TRANSPORT_IRDA)
        return native_return(p,
                             u32(obex_client_connect(queue, OBEX_KIND_PUSH, transport, nullptr)));
    char* address = bytes_copy(p[3]);
    if (!address) return native_return(p, kFailed);
    s32 cookie = obex_client_connect(queue, OBEX_KIND_PUSH, transport, address);
    efree(address);
    return native_return(p, u32(cookie));
}

NATIVE_METHOD("com/veltra/svc/obex/ObexService", "dumpState", "()V", dumpObexState) {
    char text[1024];
    obex_state_text(text, sizeof text);
    kprintf("%s\n", text);
    return p;
}
