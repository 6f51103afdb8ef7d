#include "ruda/pvmedia/net/addr_cache.h"

namespace {

void make_recent(MediaAddrCache* c, u32 i) {
    u32 o = c->order;
    if ((o >> 24) == i)
        o = (o << 8) | i;
    else if (((o >> 16) & 0xFF) == i)
        o = (o & 0xFF000000u) | ((o & 0xFFFFu) << 8) | i;
    else if (((o >> 8) & 0xFF) == i)
        o = (o & 0xFFFF0000u) | ((o & 0xFFu) << 8) | i;
    c->order = o;
}

} // namespace

void media_addr_cache_reset(MediaAddrCache* c) {
    for (auto& e : c->entry) e = {0, 0};
    c->order = MEDIA_CACHE_ORDER_RESET;
}

bool media_addr_cache_find(MediaAddrCache* c, u32 address, u16 port) {
    for (u32 i = 0; i < 4; i++) {
        if (c->entry[i].address == address && c->entry[i].port == port) {
            make_recent(c, i);
            return true;
        }
    }
    return false;
}

void media_addr_cache_add(MediaAddrCache* c, u32 address, u16 port) {
    u32 i = (c->order >> 24) & 3;
    c->entry[i] = {address, port};
    make_recent(c, i);
}
