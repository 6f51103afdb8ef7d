// The node tree: walks, reads, writes and listings.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/prov/config/nq_config_key.h"
#include "browser/framework/prov/config/tmp/nq_config_tree_node.h"

namespace {

// The node's name is exactly those bytes (read no further than its own NUL).
bool named(const NqConfigNode* n, const char* name, int32_t length) {
    return strncmp(n->name, name, size_t(length)) == 0 && n->name[length] == '\0';
}

// A new node of that name and type, locked for its life (an exhausted heap throws).
uint32_t make_node(const char* name, int32_t length, uint8_t type) {
    NqMID* mid = NqMidNew(kNqConfigNodeHeader + length + 1);
    auto* n = static_cast<NqConfigNode*>(NqMidLock(mid));
    n->next = 0;
    n->value = 0;
    n->headers = 0;
    n->type = type;
    memcpy(n->name, name, size_t(length));
    n->name[length] = '\0';
    return ptr_word(mid);
}

void link_after(uint32_t* list, uint32_t previous, uint32_t node) {
    if (previous)
        NqConfigNodeAt(previous)->next = node;
    else
        *list = node;
}

} // namespace

int32_t NqConfigNodeValueSize(uint32_t word) {
    NqConfigNode* n = NqConfigNodeAt(word);
    return NqMidGetSize(word_ptr<NqMID>(word)) - int32_t(n->value);
}

bool NqConfigTreeFind(NqConfigTree* tree, const char* key, NqConfigPlace* place) {
    *place = {&tree->first, 0, 0, key, false, 0};
    if (!key || !*key) return false;
    const char* p = key;
    for (;;) {
        const char* next;
        int32_t length = NqConfigKeyComponent(p, &next);
        place->rest = p;
        place->previous = 0;
        uint32_t found = 0;
        for (uint32_t w = *place->list; w;) {
            NqConfigNode* n = NqConfigNodeAt(w);
            if (named(n, p, length)) {
                found = w;
                break;
            }
            place->previous = w;
            w = n->next;
        }
        if (!found) return false;
        if (*next == '\0') {
            place->node = found;
            return true;
        }
        NqConfigNode* n = NqConfigNodeAt(found);
        if (n->type != kNqConfigInternal) {
            place->blocked = true;
            place->blocker = found;
            return false;
        }
        place->list = &n->value;
        p = next;
    }
}

int32_t NqConfigTreeType(NqConfigTree* tree, const char* key) {
    NqConfigPlace place;
    if (!NqConfigTreeFind(tree, key, &place)) return kNqConfigUndefined;
    return NqConfigNodeAt(place.node)->type;
}

bool NqConfigTreeExists(NqConfigTree* tree, const char* key) {
    NqConfigPlace place;
    return NqConfigTreeFind(tree, key, &place);
}

bool NqConfigTreeHasChildren(NqConfigTree* tree, const char* key) {
    NqConfigPlace place;
    if (!NqConfigTreeFind(tree, key, &place)) return false;
    NqConfigNode* n = NqConfigNodeAt(place.node);
    return n->type == kNqConfigInternal && n->value != 0;
}

int32_t NqConfigTreeRead(NqConfigTree* tree, const char* key, int32_t offset, void* buffer,
                         int32_t* length) {
    if (!length || *length < 0 || offset < 0) return kNqConfigStatusError;
    NqConfigPlace place;
    if (!NqConfigTreeFind(tree, key, &place)) return kNqConfigStatusUndefined;
    NqConfigNode* n = NqConfigNodeAt(place.node);
    const uint8_t* bytes;
    int32_t size;
    switch (n->type) {
    case kNqConfigInt:
        bytes = reinterpret_cast<const uint8_t*>(&n->value);
        size = 4;
        break;
    case kNqConfigString:
    case kNqConfigData:
        bytes = NqConfigNodeValue(n);
        size = NqConfigNodeValueSize(place.node);
        break;
    case kNqConfigInternal:
        return kNqConfigAccessDenied;
    default:
        return kNqConfigStatusError; // a placeholder
    }
    if (offset >= size) {
        *length = 0;
        return kNqConfigInvalidOffset;
    }
    int32_t n_copy = size - offset < *length ? size - offset : *length;
    if (buffer && n_copy > 0) memcpy(buffer, bytes + offset, size_t(n_copy));
    *length = size - offset;
    return kNqConfigOK;
}

int32_t NqConfigTreeWriteAllowed(int32_t type, int32_t offset, int32_t length) {
    if (offset < 0 || length < 0) return kNqConfigInvalidOffset;
    if (type == kNqConfigInt) {
        if (offset > 4) return kNqConfigInvalidOffset;
        if (offset + length > 4) return kNqConfigInvalidFormat;
        return kNqConfigOK;
    }
    if (type == kNqConfigData && offset + length == 0) return kNqConfigInvalidFormat; // no bytes
    if (type == kNqConfigString || type == kNqConfigData) return kNqConfigOK;
    return kNqConfigStatusError;
}

int32_t NqConfigTreeWrite(NqConfigTree* tree, const NqConfigMgr* mgr, const char* key, int32_t type,
                          int32_t offset, const void* data, int32_t length) {
    if (!key || !*key || (length > 0 && !data)) return kNqConfigStatusError;
    NqConfigPlace place;
    bool found = NqConfigTreeFind(tree, key, &place);
    // A placeholder on the way (left by a write that failed) has no value: it becomes inner.
    while (!found && place.blocked && NqConfigNodeAt(place.blocker)->type == kNqConfigPlaceholder) {
        NqConfigNodeAt(place.blocker)->type = kNqConfigInternal;
        found = NqConfigTreeFind(tree, key, &place);
    }
    if (!found) {
        if (place.blocked) return kNqConfigStatusUndefined;
        // Make what is missing: inner nodes on the way, a placeholder last.
        const char* p = place.rest;
        for (;;) {
            const char* next;
            int32_t n = NqConfigKeyComponent(p, &next);
            bool last = *next == '\0';
            uint32_t node =
                make_node(p, n, last ? kNqConfigPlaceholder : uint8_t(kNqConfigInternal));
            link_after(place.list, place.previous, node);
            if (last) {
                place.node = node;
                break;
            }
            place.list = &NqConfigNodeAt(node)->value;
            place.previous = 0;
            p = next;
        }
    }
    NqConfigNode* n = NqConfigNodeAt(place.node);
    if (n->type == kNqConfigInternal && n->value != 0) return kNqConfigAccessDenied;
    int32_t allowed = NqConfigTreeWriteAllowed(type, offset, length);
    if (allowed != kNqConfigOK) return allowed;
    bool changes = n->type != type;
    int32_t change =
        n->type == kNqConfigPlaceholder ? kNqConfigChangeTypeAdded : kNqConfigChangeTypeChanged;
    NqMID* mid = word_ptr<NqMID>(place.node);
    int32_t nameLength = NqConfigNodeNameLength(n);
    int32_t valueOffset = kNqConfigNodeHeader + nameLength + 1;
    if (type == kNqConfigInt) {
        if (changes) {
            if (n->type == kNqConfigString || n->type == kNqConfigData)
                n = static_cast<NqConfigNode*>(NqMidResizeLockedEx(mid, valueOffset, 3));
            if (!n) return kNqConfigStatusError;
            n->value = 0;
        }
    } else {
        bool hadBytes = n->type == kNqConfigString || n->type == kNqConfigData;
        int32_t have = hadBytes && !changes ? NqConfigNodeValueSize(place.node) : 0;
        int32_t need = offset + length > have ? offset + length : have;
        int32_t current = NqMidGetSize(mid);
        if (valueOffset + need != current || changes) {
            auto* grown =
                static_cast<NqConfigNode*>(NqMidResizeLockedEx(mid, valueOffset + need, 3));
            if (!grown) return kNqConfigStatusError; // the node stays as it was
            n = grown;
            if (need > have)
                memset(reinterpret_cast<uint8_t*>(n) + valueOffset + have, 0, size_t(need - have));
        }
        n->value = uint32_t(valueOffset);
    }
    n->type = uint8_t(type);
    if (length > 0) {
        uint8_t* at =
            type == kNqConfigInt ? reinterpret_cast<uint8_t*>(&n->value) : NqConfigNodeValue(n);
        memcpy(at + offset, data, size_t(length));
    }
    NqConfigMgrNotify(mgr, key, change);
    return kNqConfigOK;
}

void NqConfigTreeEnumerate(NqConfigTree* tree, const char* key, NqConfigEnumProc callback,
                           void* user) {
    if (!callback) return;
    uint32_t first;
    NqConfigPlace place;
    if (!key || !*key) {
        first = tree->first;
    } else {
        if (!NqConfigTreeFind(tree, key, &place)) return;
        NqConfigNode* n = NqConfigNodeAt(place.node);
        if (n->type != kNqConfigInternal) return;
        first = n->value;
    }
    for (uint32_t w = first; w;) {
        NqConfigNode* n = NqConfigNodeAt(w);
        uint32_t next = n->next; // the callback may not change the tree, but read ahead anyway
        callback(n->name, user);
        w = next;
    }
}
