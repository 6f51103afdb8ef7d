// The criteria of one selection and their block (the group's kind data): 16-bit flags, then
// tagged elements in tag order, ending with tag 9.
#pragma once

#include <cstdint>

#include "browser/engine/framework/net/proxy/proxy_find.h"

struct NqMID;

struct ProxyCriteria {
    const char* appId; // null: none
    const char* provider; // null: none (an empty one counts as none)
    const char* url;
    const char* proxyId;
    int32_t pushKind; // 0: no push sender
    WdpAddress push;
    bool hasPort;
    uint16_t port;
    bool direct, trusted;
    NqMID* held; // a decoded block the texts point into, or a locked URL handle
    bool heldLocked;
};

// Selection flags.
constexpr uint16_t kSelFromApp = 0x01, kSelAppsExist = 0x02, kSelExactHost = 0x04,
                   kSelHostParent = 0x08, kSelPathParent = 0x10, kSelDomain = 0x20,
                   kSelHostDepends = 0x40, kSelProvider = 0x100, kSelPush = 0x200,
                   kSelPort = 0x400, kSelProvidersExist = 0x800, kSelOffered = 0x4000,
                   kSelAlways = 0x8000;

// The block of the criteria with the flags; tail (may be null or empty) is the matched
// scheme://host-tail/path-prefix kept after the URL.
NqMID* ProxyEncodeCriteria(const ProxyCriteria* c, uint16_t flags, const char* tail);
// Fills c from a block (c->held keeps a copy the texts point into); false when it is malformed.
bool ProxyDecodeCriteria(NqMID* block, ProxyCriteria* c, uint16_t* flags, const char** tail);
// Whether a group's block serves the request.
bool ProxyMatchGroup(NqMID* block, const ProxyCriteria* request, const ProxyUrlParts* url);
