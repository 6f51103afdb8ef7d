// Host lookup through the network peer, and address texts.
#include <cstring>

#include "ruda/port/lib/utf.h"
#include "ruda/port/print/print.h"
#include "ruda/pvmedia/media_threads.h"
#include "ruda/pvmedia/net/media_sock.h"
#include "ruda/pvmedia/net/peer.h"

void media_gethostbyname(MediaSockStatus* st, const char* name, MediaThreadEntry** entry) {
    st->ok = 0;
    st->error = -1;
    u32 r = media_net_peer_call(PEER_NET_LOOKUP, 0, 0, 0, name);
    if (r != 0) {
        st->error = s32(r);
        return;
    }
    *entry = media_thread_current();
    st->ok = 1;
    st->error = 0;
}

const char* media_addr_text(MediaSockStatus* st, const MediaThreadEntry* entry) {
    st->ok = 0;
    st->error = -1;
    MediaThreadEntry* mine = media_thread_current();
    if (!mine || !entry || entry->address_count == 0) return nullptr;
    ksnprintf(mine->addr_text, sizeof mine->addr_text, "%I", entry->addresses[0]);
    st->ok = 1;
    st->error = 0;
    return mine->addr_text;
}

u32 media_inet_addr(const char* text) {
    u32 value = 0;
    if (!text || !parse_dotted_quad(text, u32(strlen(text)), &value)) return 0;
    return value;
}
