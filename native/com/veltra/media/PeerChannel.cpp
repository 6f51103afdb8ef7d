// com.veltra.media.PeerChannel natives (stack convention), and the Java values the media
// threads put into a channel and read from it. The instance words of a PeerChannel are the
// shared record the media threads use (ruda/pvmedia/net/peer.h), followed by the answer's array
// (kept reachable while a media thread reads it) and the pending flag.
#include <cstring>
#include <initializer_list>

#include "jvm/runtime/jni/jniref.h"
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/errors/errors.h"
#include "native/media_entry.h"
#include "ruda/pvmedia/net/peer.h"

namespace {

constexpr u32 kRecordWords = sizeof(PeerChannel) / 4;
constexpr u32 kAnswerArray = kRecordWords, kPending = kRecordWords + 1;
static_assert(sizeof(PeerChannel) == 12 * 4, "the Java class declares the record's 12 words");

// File operations whose arguments the peer reads.
constexpr s32 kFileOpen = 2, kFileRead = 4, kFileWrite = 5;

u32* words(u32* p) {
    ObjHandle* self = native_object(p[0]);
    return self ? native_fields(self) : nullptr;
}

PeerChannel* channel(u32* w) {
    return reinterpret_cast<PeerChannel*>(w);
}

// Only the request a media thread is waiting on carries arguments worth reading.
bool pending(const u32* w, s32 operation) {
    return w && w[kPending] && channel(const_cast<u32*>(w))->operation == operation;
}

void answer(u32* w, u32 value, u32 array) {
    PeerChannel* c = channel(w);
    if (!w[kPending] || !c->reply) return; // nothing waits for an answer
    c->answer = value;
    w[kAnswerArray] = array;
    w[kPending] = 0;
    sem_signal(word_ptr<Semaphore>(c->reply));
}

ObjHandle* typed_array(u32 word, u32 type) {
    ObjHandle* h = word_ptr<ObjHandle>(word);
    return h && handle_is_array(h) && array_type(h) == type ? h : nullptr;
}

} // namespace

NATIVE_METHOD("com/veltra/media/PeerChannel", "open0", "()Z", peerchannel_open0) {
    u32* w = words(p);
    if (!w) return native_return(p, 0);
    Semaphore* request = sem_create();
    if (is_error_ptr(request)) return native_return(p, 0);
    Semaphore* reply = sem_create();
    if (is_error_ptr(reply)) {
        sem_destroy(request);
        return native_return(p, 0);
    }
    channel(w)->request = ptr_word(request);
    channel(w)->reply = ptr_word(reply);
    return native_return(p, 1);
}

// A collected channel gives its two semaphores back.
NATIVE_METHOD("com/veltra/media/PeerChannel", "finalize", "()V", peerchannel_finalize) {
    u32* w = words(p);
    if (!w) return p;
    PeerChannel* c = channel(w);
    for (u32* sem : {&c->request, &c->reply}) {
        if (*sem) sem_destroy(word_ptr<Semaphore>(*sem));
        *sem = 0;
    }
    return p;
}

NATIVE_METHOD("com/veltra/media/PeerChannel", "awaitRequest", "()Z", peerchannel_awaitRequest) {
    u32* w = words(p);
    if (!w || !channel(w)->request) return native_return(p, 0);
    if (w[kPending]) return native_return(p, 1); // the last one is still unanswered
    if (sem_wait(word_ptr<Semaphore>(channel(words(p))->request)) != 0) return native_return(p, 0);
    w = words(p);
    w[kPending] = 1;
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/media/PeerChannel", "reply", "(I)V", peerchannel_reply) {
    if (u32* w = words(p)) answer(w, p[1], 0);
    return p;
}

NATIVE_METHOD("com/veltra/media/PeerChannel", "replyArray", "(Ljava/lang/Object;)V",
              peerchannel_replyArray) {
    u32* w = words(p);
    if (!w) return p;
    if (p[1] && !typed_array(p[1], kTypeInt) && !typed_array(p[1], kTypeByte)) {
        vm_throwIllegalArgumentException("an int or byte array");
        return p;
    }
    answer(w, p[1], p[1]);
    return p;
}

NATIVE_METHOD("com/veltra/media/PeerChannel", "path", "()Ljava/lang/String;", peerchannel_path) {
    u32* w = words(p);
    if (!pending(w, kFileOpen)) return native_return(p, 0);
    PeerChannel* c = channel(w);
    if (c->arg1 < 0 || !c->arg2) return native_return(p, 0);
    ObjHandle* s = vm_newStringFromChars(word_ptr<const u16>(u32(c->arg2)), u32(c->arg1));
    return native_returnObject(p, s);
}

NATIVE_METHOD("com/veltra/media/PeerChannel", "mode", "()Ljava/lang/String;", peerchannel_mode) {
    u32* w = words(p);
    if (!pending(w, kFileOpen) || !channel(w)->arg3) return native_return(p, 0);
    const char* mode = word_ptr<const char>(u32(channel(w)->arg3));
    return native_returnObject(p, vm_newStringFromBytes(mode, u32(strnlen(mode, 8))));
}

NATIVE_METHOD("com/veltra/media/PeerChannel", "written", "()[B", peerchannel_written) {
    u32* w = words(p);
    if (!pending(w, kFileWrite)) return native_return(p, 0);
    PeerChannel* c = channel(w);
    u64 length = u64(u32(c->arg2)) * u64(u32(c->arg3));
    if (!c->arg1 || length > 0x7FFFFFFFu) return native_return(p, 0);
    ObjHandle* bytes = gc_newArray(kTypeByte, u32(length));
    if (!bytes) {
        vm_throwOutOfMemoryError();
        return native_return(p, 0);
    }
    c = channel(words(p));
    memcpy(native_fields<u8>(bytes), word_ptr<const u8>(u32(c->arg1)), u32(length));
    return native_returnObject(p, bytes);
}

// The Java values of a channel, as the media threads make and read them.
// The name is held by a global reference: the media thread's words are no roots of the collector.
u32 media_peer_new_name(const char* bytes, u32 count, u32* hold) {
    ObjHandle* s = vm_newStringFromBytes(bytes, count);
    JRef ref = s ? vm_newGlobalRef(s) : nullptr;
    if (!ref) {
        vm_clearException(); // the media thread reports it as out of memory
        return 0;
    }
    *hold = ptr_word(ref);
    return ptr_word(s);
}

void media_peer_free_name(u32 hold) {
    if (hold) vm_deleteGlobalRef(word_ptr<u32>(hold));
}

u32 media_peer_array_count(u32 array) {
    ObjHandle* h = typed_array(array, kTypeInt);
    return h ? handle_array_length(h) : 0;
}

u32 media_peer_array_word(u32 array, u32 index) {
    ObjHandle* h = typed_array(array, kTypeInt);
    return h && index < handle_array_length(h) ? native_fields(h)[index] : 0;
}

u32 media_peer_bytes_count(u32 array) {
    ObjHandle* h = typed_array(array, kTypeByte);
    return h ? handle_array_length(h) : 0;
}

const u8* media_peer_bytes_data(u32 array) {
    ObjHandle* h = typed_array(array, kTypeByte);
    return h ? native_fields<u8>(h) : nullptr;
}
