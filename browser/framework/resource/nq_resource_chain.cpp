// Resource chains: members asked in order, handles carrying the member's position, and the
// "res:desc:" URIs, whose descriptor token is honoured only for descriptors of open chains
// (and the system descriptor): text never becomes a pointer by itself.
#include "browser/framework/resource/nq_resource_chain.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_resources_registry.h"

namespace {

// Descriptors of the chains alive now, with the number of chains over each.
struct Known {
    const NqResourceDescriptor* descriptor;
    int32_t chains;
};
Known* gKnown;
int32_t gKnownCount;
int32_t gKnownCapacity;
// The memory manager's start the table lives on: chains left open when that heap ended (a
// kept pack, a picture still holding its container) went with it, and so did the table.
uint32_t gKnownHeap;

void forget_chains_of_an_ended_heap() {
    if (gKnown && gKnownHeap != NqMemoryManager_Generation()) {
        gKnown = nullptr;
        gKnownCount = 0;
        gKnownCapacity = 0;
    }
}

// The table changes under the registry's lock (given back when an exception passes).
class KnownLock : public NqStackCleanup {
  public:
    KnownLock() { nq_resources_registry_lock(); }
    ~KnownLock() override { nq_resources_registry_unlock(); }
};

void know(const NqResourceDescriptor* d) {
    KnownLock guard;
    forget_chains_of_an_ended_heap();
    for (int32_t i = 0; i < gKnownCount; i++) {
        if (gKnown[i].descriptor == d) {
            gKnown[i].chains++;
            return;
        }
    }
    if (gKnownCount == gKnownCapacity) {
        int32_t grown = gKnownCapacity ? 2 * gKnownCapacity : 8;
        void* p = NqRealloc(gKnown, int32_t(sizeof(Known)) * grown);
        if (!p) return; // the chain works; its URIs do not resolve
        gKnown = static_cast<Known*>(p);
        gKnownCapacity = grown;
        gKnownHeap = NqMemoryManager_Generation();
    }
    gKnown[gKnownCount++] = Known{d, 1};
}

void forget(const NqResourceDescriptor* d) {
    KnownLock guard;
    forget_chains_of_an_ended_heap();
    for (int32_t i = 0; i < gKnownCount; i++) {
        if (gKnown[i].descriptor != d) continue;
        if (--gKnown[i].chains == 0) gKnown[i] = gKnown[--gKnownCount];
        break;
    }
    if (gKnownCount == 0) {
        if (gKnown) NqFree(gKnown);
        gKnown = nullptr;
        gKnownCapacity = 0;
    }
}

const NqResourceDescriptor* known(uintptr_t token) {
    if (token == reinterpret_cast<uintptr_t>(NqResourceFactory::SystemDescriptor()))
        return NqResourceFactory::SystemDescriptor();
    KnownLock guard;
    forget_chains_of_an_ended_heap();
    for (int32_t i = 0; i < gKnownCount; i++)
        if (reinterpret_cast<uintptr_t>(gKnown[i].descriptor) == token) return gKnown[i].descriptor;
    return nullptr;
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

NqResourceChain* NqResourceChain::Create(const NqResourceDescriptor* descriptor, int32_t locale) {
    if (!NQ_CHECK_MSG(descriptor && descriptor->fType == kNqResourceType_ResChain,
                      "Unexpected type; was expecting resource chain!"))
        return nullptr;
    auto* members = static_cast<const NqResourceDescriptor*>(descriptor->fData);
    if (!NQ_CHECK_MSG(members, "No resource chain specified!")) return nullptr;
    if (!NQ_CHECK_MSG(members->fType != kNqResourceType_None, "Empty Resource Chain Descriptor!"))
        return nullptr;
    NqResourceChain* chain = nullptr;
    for (const NqResourceDescriptor* m = members; m->fType != kNqResourceType_None; m++) {
        NqResources* r = NqResourceFactory::OpenForLocale(m, locale);
        if (!r) {
            NQ_ASSERT_MSG(m->fType != kNqResourceType_ROM,
                          "failed to open a ROM resource in a resource chain");
            continue;
        }
        if (!chain) {
            chain = new NqResourceChain;
            chain->fDescriptor = descriptor;
            know(descriptor);
        }
        if (chain->fCount == 255 || !chain->append(r)) NqRefCntLockedRelease(r);
    }
    NQ_ASSERT_MSG(chain, "Empty resource chain!");
    return chain;
}

NqResources* NqResourceChain::OpenURI(const char* uri, uint32_t* id) {
    if (id) *id = 0;
    if (!uri) return nullptr;
    NqString text(uri);
    text.trim();
    const char* s = text.text();
    if (nq_strncmp(s, "res:desc:", 9) != 0) return nullptr;
    const char* hex = s + 9;
    const char* end = hex;
    uintptr_t token = 0;
    while (is_hex(*end)) {
        if (end - hex >= int32_t(2 * sizeof token)) return nullptr;
        char c = *end++;
        token = token << 4 | uintptr_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    if (end == hex || (*end != 0 && *end != '?')) return nullptr;
    uint32_t number = 0;
    if (*end == '?') {
        const char* digits = end + 1;
        if (!*digits) return nullptr;
        for (const char* p = digits; *p; p++) {
            if (*p < '0' || *p > '9' || number > (0xFFFFFFFFu - uint32_t(*p - '0')) / 10)
                return nullptr;
            number = number * 10 + uint32_t(*p - '0');
        }
    }
    const NqResourceDescriptor* d = known(token);
    if (!d) return nullptr;
    if (id) *id = number;
    return NqResourceFactory::Open(d);
}

NqResourceChain::~NqResourceChain() {
    for (int32_t i = fCount - 1; i >= 0; i--)
        NqRefCntLockedRelease(fMembers[i]);
    if (fMembers) NqFree(fMembers);
    if (fDescriptor) forget(fDescriptor);
}

bool NqResourceChain::append(NqResources* member) {
    void* p = NqRealloc(fMembers, int32_t(sizeof(NqResources*)) * (fCount + 1));
    if (!p) return false;
    fMembers = static_cast<NqResources**>(p);
    fMembers[fCount++] = member;
    return true;
}

NqResources* NqResourceChain::member(NqResHandle res) {
    uint32_t position = res.fAux & 0xFF;
    if (!NQ_CHECK_MSG(position < uint32_t(fCount), "position < (U16CPU)(chain.count())"))
        return nullptr;
    return fMembers[position];
}

bool NqResourceChain::getURI(uint32_t id, NqString* out) {
    if (!NQ_CHECK_MSG(fDescriptor, "Cannot create URI without static descriptor")) return false;
    if (!NQ_CHECK_MSG(out, "Invalid param")) return false;
    char hex[20];
    nq_resources_hex(reinterpret_cast<uintptr_t>(fDescriptor), hex);
    out->set("res:desc:");
    out->append(hex);
    if (id != 0) {
        out->append("?");
        out->appendInt(int32_t(id));
    }
    return true;
}

NqResHandle NqResourceChain::getHandle(uint32_t id) {
    for (int32_t i = 0; i < fCount; i++) {
        NqResHandle h = fMembers[i]->getHandle(id);
        if (!h.isEmpty()) {
            // The member's own position word (of a chain inside this one) moves up a byte.
            h.fAux = h.fAux << 8 | uint32_t(i);
            return h;
        }
    }
    return NqResHandle{0, 0};
}

NqResHandle NqResourceChain::getHandleByType(const char* typeName, int32_t n) {
    if (!typeName || n < 0) return NqResHandle{0, 0};
    for (int32_t i = 0; i < fCount; i++) {
        // Members answer "none" past their last resource of the type: count theirs first.
        int32_t own = 0;
        while (own <= n && !fMembers[i]->getHandleByType(typeName, own).isEmpty())
            own++;
        if (n < own) {
            NqResHandle h = fMembers[i]->getHandleByType(typeName, n);
            h.fAux = h.fAux << 8 | uint32_t(i);
            return h;
        }
        n -= own;
    }
    return NqResHandle{0, 0};
}

// The handle as the member made it.
#define NQ_MEMBER_HANDLE(res)                                                                      \
    NqResHandle {                                                                                  \
        (res).fEntry, (res).fAux >> 8                                                              \
    }

int32_t NqResourceChain::getResourceSize(NqResHandle res) {
    NqResources* m = member(res);
    return m ? m->getResourceSize(NQ_MEMBER_HANDLE(res)) : 0;
}

void NqResourceChain::getResourceType(NqResHandle res, NqString* type) {
    NqResources* m = member(res);
    if (m)
        m->getResourceType(NQ_MEMBER_HANDLE(res), type);
    else if (type)
        type->set("");
}

bool NqResourceChain::read(NqResHandle res, void* buffer) {
    NqResources* m = member(res);
    return m && m->read(NQ_MEMBER_HANDLE(res), buffer);
}

bool NqResourceChain::readBytes(NqResHandle res, uint32_t offset, uint32_t length, void* buffer) {
    NqResources* m = member(res);
    return m && m->readBytes(NQ_MEMBER_HANDLE(res), offset, length, buffer);
}

const void* NqResourceChain::lock(NqResHandle res) {
    NqResources* m = member(res);
    return m ? m->lock(NQ_MEMBER_HANDLE(res)) : nullptr;
}

void NqResourceChain::unlock(NqResHandle res) {
    NqResources* m = member(res);
    if (m) m->unlock(NQ_MEMBER_HANDLE(res));
}
