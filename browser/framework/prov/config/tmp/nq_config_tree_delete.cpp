// Deleting nodes of the tree (reported, children first) and freeing it (silently), and the
// nodes' headers.
#include <cstring>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/tmp/nq_config_tree_node.h"

namespace {

// A key being built up while a subtree is deleted: grows as needed (an exhausted heap throws),
// freed also when an exception passes.
class KeyText : public NqStackCleanup {
  public:
    explicit KeyText(const char* key) { Set(0, key, strlen(key)); }
    ~KeyText() override {
        if (fText) NqFree(fText);
    }
    size_t length() const { return fLength; }
    const char* text() const { return fText; }
    void Set(size_t at, const char* text, size_t n) {
        if (at + n + 1 > fRoom) {
            size_t room = (at + n + 1) * 2;
            fText = static_cast<char*>(NqReallocSev(fText, int32_t(room), kNqMemSeverityFatal));
            fRoom = room;
        }
        memcpy(fText + at, text, n);
        fLength = at + n;
        fText[fLength] = '\0';
    }
    void Cut(size_t n) {
        fLength = n;
        fText[n] = '\0';
    }

  private:
    char* fText = nullptr;
    size_t fLength = 0;
    size_t fRoom = 0;
};

void free_one(uint32_t word) {
    NqConfigNode* n = NqConfigNodeAt(word);
    if (n->headers) MimeHeaderFree(word_ptr<MimeHeaderList>(n->headers));
    NqMID* mid = word_ptr<NqMID>(word);
    NqMidUnlock(mid);
    NqMidUnref(mid);
}

// Reverses a sibling list in place: its first node afterwards.
uint32_t reversed(uint32_t first) {
    uint32_t done = 0;
    while (first) {
        NqConfigNode* n = NqConfigNodeAt(first);
        uint32_t next = n->next;
        n->next = done;
        done = first;
        first = next;
    }
    return done;
}

// Deletes a list of children of the key in text: the last made first, each one's children
// before it, every one reported.
void delete_list(uint32_t first, KeyText* key, const NqConfigMgr* mgr) {
    size_t base = key->length();
    for (uint32_t w = reversed(first); w;) {
        NqConfigNode* n = NqConfigNodeAt(w);
        uint32_t next = n->next;
        key->Set(base, ".", 1);
        key->Set(base + 1, n->name, strlen(n->name));
        if (n->type == kNqConfigInternal && n->value) {
            uint32_t children = n->value;
            n->value = 0;
            delete_list(children, key, mgr);
        }
        free_one(w);
        NqConfigMgrNotify(mgr, key->text(), kNqConfigChangeTypeDeleted);
        key->Cut(base);
        w = next;
    }
}

} // namespace

void NqConfigTreeFreeNode(uint32_t word) {
    NqConfigNode* n = NqConfigNodeAt(word);
    for (uint32_t w = n->type == kNqConfigInternal ? n->value : 0; w;) {
        uint32_t next = NqConfigNodeAt(w)->next;
        NqConfigTreeFreeNode(w);
        w = next;
    }
    free_one(word);
}

void NqConfigTreeFree(NqConfigTree* tree) {
    for (uint32_t w = tree->first; w;) {
        uint32_t next = NqConfigNodeAt(w)->next;
        NqConfigTreeFreeNode(w);
        w = next;
    }
    tree->first = 0;
}

int32_t NqConfigTreeDelete(NqConfigTree* tree, const NqConfigMgr* mgr, const char* key) {
    NqConfigPlace place;
    if (!NqConfigTreeFind(tree, key, &place)) return kNqConfigStatusUndefined;
    NqConfigNode* n = NqConfigNodeAt(place.node);
    // Unlinked first, so that a throw below leaves no half-deleted node in the tree.
    if (place.previous)
        NqConfigNodeAt(place.previous)->next = n->next;
    else
        *place.list = n->next;
    n->next = 0;
    if (n->type == kNqConfigInternal && n->value) {
        KeyText text(key);
        uint32_t children = n->value;
        n->value = 0;
        delete_list(children, &text, mgr);
    }
    free_one(place.node);
    NqConfigMgrNotify(mgr, key, kNqConfigChangeTypeDeleted);
    return kNqConfigOK;
}

int32_t NqConfigTreeHeaderAllowed(const char* header, const void* data, int32_t length) {
    if (!NQ_CHECK_MSG(header != nullptr, "header")) return kNqConfigInvalidFormat;
    if (!MimeHeaderIdName(MimeHeaderNameToId(header))) return kNqConfigInvalidFormat; // not ours
    if (!data) return kNqConfigOK;
    bool ended = length > 0 && static_cast<const char*>(data)[length - 1] == '\0';
    return NQ_CHECK(ended) ? kNqConfigOK : kNqConfigInvalidFormat;
}

int32_t NqConfigTreeWriteHeader(NqConfigTree* tree, const char* key, const char* header,
                                const void* data, int32_t length) {
    NqConfigPlace place;
    if (!NqConfigTreeFind(tree, key, &place)) return kNqConfigStatusUndefined;
    int32_t allowed = NqConfigTreeHeaderAllowed(header, data, length);
    if (allowed != kNqConfigOK) return allowed;
    NqConfigNode* n = NqConfigNodeAt(place.node);
    int32_t id = MimeHeaderNameToId(header);
    auto* list = word_ptr<MimeHeaderList>(n->headers);
    if (list) MimeHeaderRemove(list, id);
    if (!data) return kNqConfigOK;
    if (!list) {
        list = MimeHeaderNew();
        n->headers = ptr_word(list);
    }
    return MimeHeaderSetString(list, id, static_cast<const char*>(data)) ? kNqConfigOK
                                                                         : kNqConfigInvalidFormat;
}

int32_t NqConfigTreeReadHeader(NqConfigTree* tree, const char* key, const char* header,
                               void* buffer, int32_t* length) {
    if (!length || *length < 0 || !header) return kNqConfigStatusError;
    NqConfigPlace place;
    if (!NqConfigTreeFind(tree, key, &place)) return kNqConfigStatusUndefined;
    NqConfigNode* n = NqConfigNodeAt(place.node);
    int32_t id = MimeHeaderNameToId(header);
    char* value = nullptr;
    if (n->headers && id > 0) MimeHeaderGetString(word_ptr<MimeHeaderList>(n->headers), id, &value);
    if (!value) {
        *length = 0;
        return kNqConfigOK;
    }
    int32_t size = int32_t(strlen(value)) + 1;
    int32_t copy = size < *length ? size : *length;
    if (buffer && copy > 0) memcpy(buffer, value, size_t(copy));
    MimeHeaderFreeString(value);
    *length = size;
    return kNqConfigOK;
}
