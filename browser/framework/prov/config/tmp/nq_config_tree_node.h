// The node record and the walk, shared by the tree's files.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/tmp/nq_config_tree.h"
#include "ruda/arm/cpu.h"

struct NqConfigNode {
    uint32_t next;
    uint32_t value;
    uint32_t headers;
    uint8_t type;
    char name[1]; // and the rest of the name, its NUL, the value's bytes
};
constexpr int32_t kNqConfigNodeHeader = 13; // the name's offset

// Nodes are locked for life: their data stays put while the handle lives.
inline NqConfigNode* NqConfigNodeAt(uint32_t word) {
    return static_cast<NqConfigNode*>(NqMidGetPtr(word_ptr<NqMID>(word)));
}
inline int32_t NqConfigNodeNameLength(const NqConfigNode* n) {
    return int32_t(__builtin_strlen(n->name));
}
// A string's or data's bytes and their count.
int32_t NqConfigNodeValueSize(uint32_t word);
inline uint8_t* NqConfigNodeValue(NqConfigNode* n) {
    return reinterpret_cast<uint8_t*>(n) + n->value;
}

// Where a walk ended: the list it searched (the word that holds its first node), the node
// before the place, and the node (0 when not found). rest: the components not yet walked.
struct NqConfigPlace {
    uint32_t* list;
    uint32_t previous;
    uint32_t node;
    const char* rest;
    bool blocked;     // a node in the middle of the key is not an inner node:
    uint32_t blocker; // that node
};

// Walks the key: true when the node exists (an empty key finds no node: list is the top).
bool NqConfigTreeFind(NqConfigTree* tree, const char* key, NqConfigPlace* place);
// Frees the node, its header list and, first, everything below it, without reports.
void NqConfigTreeFreeNode(uint32_t word);
