// com.veltra.svc.obex.ObexFileSystem (stack convention, instance natives): Java's answers to the
// object store's requests. The native converts and hands over; the waiting request wakes.
#include <cstring>

#include "bluetooth/obex/obex_java_store.h"
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/svc/obex/obex_natives.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"

// Slot 1: the request's number (the store has one request outstanding, so it is not needed).
NATIVE_METHOD("com/veltra/svc/obex/ObexFileSystem", "reply", "(IILjava/lang/String;I)V",
              obexFsReply) {
    char* answer = obexnat::utf8_whole(p[3]);
    if (answer) {
        if (!*answer) {
            efree(answer);
            answer = nullptr;
        }
    }
    obex_fs_reply(s32(p[2]), answer, p[4], nullptr);
    return p;
}

// The information block: five words, the name in a 260-byte field (at most 254 bytes of
// modified UTF-8 and a NUL, whole characters only), and the store's table.
NATIVE_METHOD("com/veltra/svc/obex/ObexFileSystem", "replyInfo", "(IIIIIIILjava/lang/String;)V",
              obexFsReplyInfo) {
    u8 block[284] = {};
    memcpy(block, &p[3], 20);
    char* name = reinterpret_cast<char*>(block + 20);
    if (p[8]) vm_stringToUtf8(word_ptr<ObjHandle>(p[8]), name, 255);
    u32 table = ptr_word(obex_fs_init());
    memcpy(block + 280, &table, 4);
    obex_fs_reply(s32(p[2]), nullptr, 0, block);
    return p;
}
