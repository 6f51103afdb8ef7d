// The Java values of a peer channel for kernel tests without a virtual machine (the test peer of
// media_peer.h and the mediakit tool): a name is a kernel heap copy of its bytes, NUL-terminated;
// an address array is a kernel heap block {count, words...}; a media object is four words whose
// last two point at its file and network channels' records. The system links the natives' own
// (native/com/veltra/media/PeerChannel.cpp and native/com/veltra/audio/MediaObject.cpp), over
// Java strings, arrays and objects.
#include <cstring>

#include "ruda/arm/cpu.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "native/media_entry.h"
#include "ruda/pvmedia/net/peer.h"

u32 media_peer_new_name(const char* bytes, u32 count, u32* hold) {
    char* p = static_cast<char*>(emalloc(count + 1));
    if (!p || is_error_ptr(p)) return 0;
    memcpy(p, bytes, count);
    p[count] = 0;
    *hold = ptr_word(p);
    return ptr_word(p);
}

void media_peer_free_name(u32 hold) {
    if (hold) efree(word_ptr(hold));
}

u32 media_peer_array_count(u32 array) {
    return array ? word_ptr<u32>(array)[0] : 0;
}

u32 media_peer_array_word(u32 array, u32 index) {
    return word_ptr<u32>(array)[1 + index];
}

// A byte array is a kernel heap block {length, bytes...}.
u32 media_peer_bytes_count(u32 array) {
    return array ? word_ptr<u32>(array)[0] : 0;
}

const u8* media_peer_bytes_data(u32 array) {
    return reinterpret_cast<const u8*>(word_ptr<u32>(array) + 1);
}

PeerChannel* media_object_file_channel(const MediaObject* object) {
    return object ? word_ptr<PeerChannel>(reinterpret_cast<const u32*>(object)[2]) : nullptr;
}

PeerChannel* media_object_net_channel(const MediaObject* object) {
    return object ? word_ptr<PeerChannel>(reinterpret_cast<const u32*>(object)[3]) : nullptr;
}
