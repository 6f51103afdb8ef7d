// The tree of nodes in memory handles under the temporary store "tmp:" and the memory default
// store: one handle per node, locked from its making to its end (so walks read the records
// without taking locks), siblings in a list in the order they were made, the first level
// hanging from the tree's word.
//
// A node record: {next sibling (handle), value word, header list (MimeHeaderList), type (8
// bits), name and its NUL, then a string's or data's bytes}. The value word is the first child
// of an inner node (type 3), the integer of type 0, and for types 1 and 2 the offset of the
// value bytes (name length + 14). Type 4 is a placeholder: made, no value written yet.
//
// Keys are store-relative ("ui.looped"), split at '.' and ':'; an index component keeps one
// leading '.' ("list..3" names the child ".3" of "list"). The empty key is the top level.
#pragma once

#include <cstdint>

#include "browser/framework/prov/config/store/nq_config_mgr.h"

struct NqConfigTree {
    uint32_t first; // the first top-level node's handle, 0 when the tree is empty
};

constexpr uint8_t kNqConfigPlaceholder = 4;

// The node's type, kNqConfigUndefined when there is none (a placeholder answers 4 too).
int32_t NqConfigTreeType(NqConfigTree* tree, const char* key);
bool NqConfigTreeExists(NqConfigTree* tree, const char* key);
// Whether the key names an inner node with children.
bool NqConfigTreeHasChildren(NqConfigTree* tree, const char* key);
int32_t NqConfigTreeRead(NqConfigTree* tree, const char* key, int32_t offset, void* buffer,
                         int32_t* length);
// Makes the missing nodes (inner ones on the way, a placeholder last), writes the value and
// reports the change through the manager.
int32_t NqConfigTreeWrite(NqConfigTree* tree, const NqConfigMgr* mgr, const char* key, int32_t type,
                          int32_t offset, const void* data, int32_t length);
// Deletes the node and everything below it, each reported (children first).
int32_t NqConfigTreeDelete(NqConfigTree* tree, const NqConfigMgr* mgr, const char* key);
void NqConfigTreeEnumerate(NqConfigTree* tree, const char* key, NqConfigEnumProc callback,
                           void* user);
// Sets (data with its NUL) or removes (nil data) a header of a known name (4 otherwise).
int32_t NqConfigTreeWriteHeader(NqConfigTree* tree, const char* key, const char* header,
                                const void* data, int32_t length);
int32_t NqConfigTreeReadHeader(NqConfigTree* tree, const char* key, const char* header,
                               void* buffer, int32_t* length);
// Frees every node, header lists included, without reports.
void NqConfigTreeFree(NqConfigTree* tree);

// What a write may take before it touches anything: 0, or the status it gives.
int32_t NqConfigTreeWriteAllowed(int32_t type, int32_t offset, int32_t length);
// Whether a header write names a header the tree keeps and brings a NUL-ended text: 0 or 4.
int32_t NqConfigTreeHeaderAllowed(const char* header, const void* data, int32_t length);
