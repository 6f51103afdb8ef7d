#include "browser/framework/common/xml/nq_rodom_blocks.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "ruda/port/types.h"

namespace {

int32_t node_size(int32_t attrCount) {
    return int32_t(sizeof(NqRODomNode)) + (attrCount > 0 ? 8 * attrCount : 0);
}

int32_t heap_node_size(const NqRODomHeapNode* n) {
    return n->fType == NqRODom::kText ? node_size(0) : node_size(n->fAttrs.count());
}

NqRODomNode* after(NqRODomNode* n) {
    return reinterpret_cast<NqRODomNode*>(reinterpret_cast<uint8_t*>(n) + node_size(n->fAttrCount));
}

} // namespace

int32_t NqRODomBlockSize(const NqRODomHeapNode* node, bool deep) {
    if (!deep) return heap_node_size(node);
    int32_t size = 0;
    for (const NqRODomHeapNode* n = node; n; n = n->fNext) {
        size += heap_node_size(n);
        if (n->fChild) size += NqRODomBlockSize(n->fChild, true);
    }
    return size;
}

NqRODomNode* NqRODomFlatten(const NqRODomHeapNode* node, NqRODomNode* dst) {
    NqRODomNode* prev = nullptr;
    for (const NqRODomHeapNode* n = node; n; n = n->fNext) {
        if (prev) prev->fNext = ptr_word(dst);
        NqRODomNode* rec = dst;
        rec->fName = ptr_word(n->fName);
        rec->fNext = 0;
        rec->fChild = 0;
        if (n->fType == NqRODom::kText) {
            rec->fAttrCount = -1;
        } else {
            NqTArray<NqRODomPair>& attrs = const_cast<NqTArray<NqRODomPair>&>(n->fAttrs);
            rec->fAttrCount = attrs.count();
            uint32_t* w = rec->attrs();
            for (int32_t i = 0; i < attrs.count(); i++) {
                *w++ = ptr_word(attrs[i].name);
                *w++ = ptr_word(attrs[i].value);
            }
        }
        dst = after(rec);
        if (n->fChild) {
            rec->fChild = ptr_word(dst);
            dst = NqRODomFlatten(n->fChild, dst);
        }
        prev = rec;
    }
    return dst;
}

NqRODomNode* NqRODomRelink(NqRODomNode* block) {
    NqRODomNode* n = block;
    for (;;) {
        NqRODomNode* end = after(n);
        if (n->fChild) {
            n->fChild = ptr_word(end);
            end = NqRODomRelink(end);
        }
        if (!n->fNext) return end;
        n->fNext = ptr_word(end);
        n = end;
    }
}

void NqRODomRelocate(NqRODomNode* block, uint32_t delta) {
    for (NqRODomNode* n = block; n; n = word_ptr<NqRODomNode>(n->fNext)) {
        n->fName += delta;
        uint32_t* w = n->attrs();
        for (int32_t i = 0; i < 2 * n->fAttrCount; i++)
            w[i] += delta;
        if (n->fChild) NqRODomRelocate(word_ptr<NqRODomNode>(n->fChild), delta);
    }
}

void NqRODomExpandTexts(NqRODomNode* block, NqChunkPool* pool, const NqMetaData* variables,
                        NqResources* resources) {
    if (!resources) return;
    for (NqRODomNode* n = block; n; n = word_ptr<NqRODomNode>(n->fNext)) {
        if (n->fAttrCount < 0) {
            const char* text = word_ptr<const char>(n->fName);
            NqString expanded;
            if (NqRODom::ExpandText(text, int32_t(strlen(text)), variables, resources, &expanded))
                n->fName = ptr_word(pool->CopyString(expanded.text(), expanded.length()));
        }
        if (n->fChild) NqRODomExpandTexts(word_ptr<NqRODomNode>(n->fChild), pool, variables, resources);
    }
}

void NqRODomFreeTree(NqRODomHeapNode* node) {
    while (node) {
        NqRODomHeapNode* next = node->fNext;
        if (node->fChild) NqRODomFreeTree(node->fChild);
        delete node;
        node = next;
    }
}

namespace {

struct Checker {
    const uint8_t* data;
    uint32_t limit; // the signature's offset
    uint32_t base;
    uint32_t recordsEnd;

    // The records of one sibling chain from offset; the offset after them, or 0 on a fault.
    uint32_t walk(uint32_t offset, int32_t depth) {
        if (depth >= NqRODom::kMaxDepth) return 0;
        for (;;) {
            if (offset > limit || limit - offset < sizeof(NqRODomNode)) return 0;
            NqRODomNode n;
            memcpy(&n, data + offset, sizeof n);
            if (n.fAttrCount < -1) return 0;
            uint64_t end = uint64_t(offset) + sizeof n +
                           (n.fAttrCount > 0 ? 8ull * uint64_t(n.fAttrCount) : 0);
            if (end > limit) return 0;
            if (n.fAttrCount < 0 && n.fChild) return 0; // texts have no children
            uint32_t next = uint32_t(end);
            if (n.fChild) {
                next = walk(next, depth + 1);
                if (!next) return 0;
            }
            if (!n.fNext) return next;
            offset = next;
        }
    }

    bool string(uint32_t ref) const {
        uint32_t o = base + ref;
        if (o < recordsEnd || o >= limit) return false;
        return memchr(data + o, 0, limit - o) != nullptr;
    }

    // Every string word of the records in [0, recordsEnd).
    bool strings() const {
        for (uint32_t offset = 0; offset < recordsEnd;) {
            NqRODomNode n;
            memcpy(&n, data + offset, sizeof n);
            if (!string(n.fName)) return false;
            uint32_t words = n.fAttrCount > 0 ? 2 * uint32_t(n.fAttrCount) : 0;
            for (uint32_t i = 0; i < words; i++) {
                uint32_t w;
                memcpy(&w, data + offset + sizeof n + 4 * i, 4);
                if (!string(w)) return false;
            }
            offset += sizeof n + 4 * words;
        }
        return true;
    }
};

} // namespace

bool NqRODomCheckCompiled(const uint8_t* data, int32_t size, uint32_t* recordsEnd,
                          uint32_t* base) {
    if (!data || size < int32_t(sizeof(NqRODomNode)) + 8 || (size & 3) != 0) return false;
    const uint8_t* sig = data + size - 8;
    if (!(sig[0] == 'l' && sig[1] == 'i' && sig[2] == 't' && sig[3] == 'l')) return false;
    Checker c;
    c.data = data;
    c.limit = uint32_t(size) - 8;
    memcpy(&c.base, data + size - 4, 4);
    // The root is one element without siblings.
    NqRODomNode root;
    memcpy(&root, data, sizeof root);
    if (root.fAttrCount < 0 || root.fNext) return false;
    c.recordsEnd = c.walk(0, 0);
    if (!c.recordsEnd || !c.strings()) return false;
    *recordsEnd = c.recordsEnd;
    *base = c.base;
    return true;
}
