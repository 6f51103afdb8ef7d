// The two key-path syntaxes of the tree-database stores, each as its six operations in slot
// order and as the tree database's path walk over them.
//
// The key-path syntax (the default store, full keys): components separated by '.' or ':', a
// leading '.' before an index component skipped ("a..3" walks "a", then "3"); joining writes ':'
// behind a bare namespace, '.' elsewhere, and one more '.' before a decimal component.
// The dot syntax (a named store, the part of a key behind its prefix): '.' separators only.
#pragma once

#include <cstdint>

#include "browser/framework/storage/db/nq_tree_db.h"

class NqString;

struct NqConfigPathSyntax {
    // Appends a separator when one is due; whether it appended.
    bool (*AppendSeparator)(NqString* text);
    // Appends the separator and the name (one more '.' before a decimal name); false for an
    // index as the first component.
    bool (*AppendComponent)(NqString* text, const char* name);
    // The component at *cursor (its length, 0 at the end or before a separator); *cursor
    // moves past one leading '.' of an index component.
    int32_t (*NextComponent)(const char** cursor, int32_t* length);
    // Steps over one separator when length remains.
    void (*SkipSeparator)(const char** cursor, int32_t* length);
    // Whether path lies under prefix: a separator behind it, or (exact) the end.
    bool (*IsUnder)(const char* prefix, int32_t prefixLength, const char* path,
                    int32_t pathLength, bool exact);
    bool (*PassFlag)(void* object, void* value, int32_t flag);
    const NqTreePath* walk; // the same syntax as the tree database's path walk
};

extern const NqConfigPathSyntax kNqConfigKeyPathSyntax;
extern const NqConfigPathSyntax kNqConfigDotPathSyntax;

// Whether the text is one or more decimal digits.
bool NqConfigIsIndexName(const char* name, int32_t length);
