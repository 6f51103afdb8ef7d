// The operations that build, check, move and free the read-only DOM's node blocks, and the
// tree builder's heap nodes they start from. Recursion follows child links only (bounded by the
// nesting limit); siblings are walked in a loop.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/common/xml/nq_rodom.h"

struct NqRODomPair {
    const char* name;
    const char* value;
};

// A node of the tree being built, before it is flattened.
struct NqRODomHeapNode : public NqHeapObject {
    NqRODomHeapNode* fParent = nullptr;
    NqRODomHeapNode* fChild = nullptr;
    NqRODomHeapNode* fLastChild = nullptr;
    NqRODomHeapNode* fNext = nullptr;
    const char* fName = nullptr; // or the text
    NqTArray<NqRODomPair> fAttrs;
    int32_t fType = NqRODom::kElem;
};

// The bytes of one node, or with deep of its subtree and its later siblings' subtrees.
int32_t NqRODomBlockSize(const NqRODomHeapNode* node, bool deep);
// Writes the node, its child subtree and its later siblings in document order; the end.
NqRODomNode* NqRODomFlatten(const NqRODomHeapNode* node, NqRODomNode* dst);
// Sets every present link of a block from the layout; the end of the block.
NqRODomNode* NqRODomRelink(NqRODomNode* block);
// Adds delta to every string word of a block, following its links as they stand.
void NqRODomRelocate(NqRODomNode* block, uint32_t delta);
// Replaces the texts of a block's text nodes that hold references (with resources only).
void NqRODomExpandTexts(NqRODomNode* block, NqChunkPool* pool, const NqMetaData* variables,
                        NqResources* resources);
// Deletes the node, its child subtree and its later siblings.
void NqRODomFreeTree(NqRODomHeapNode* node);

// Checks a compiled resource of size bytes at data: signature, size, every record inside the
// record area, every string reference inside the string area and NUL-terminated there, the
// nesting limit. On success the records' end and the base.
bool NqRODomCheckCompiled(const uint8_t* data, int32_t size, uint32_t* recordsEnd, uint32_t* base);
