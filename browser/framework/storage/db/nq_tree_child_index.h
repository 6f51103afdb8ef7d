// NqTreeChildIndex: a cached node's children in name order (names and LUIDs), made from one walk
// of its chain of siblings so that a wide node is searched instead of walked. It is good while
// its record source's version is the one it was made at; a tree transaction keeps it in step
// with the insertions it makes itself.
#pragma once

#include <cstdint>

class NqDBRecord;
class NqTreeDB;
class NqTreeRecordSource;

struct NqTreeChildIndex {
    struct Entry {
        uint32_t luid;
        uint32_t name; // offset in fText
    };
    uint64_t version;
    Entry* entries;
    int32_t count;
    int32_t room;
    char* text; // the names, each NUL-terminated
    int32_t textUsed;
    int32_t textRoom;

    // The index of the children of `parent` as the source has them now; nil for a source
    // without versions, a node of more than kMaxChildren children, a chain out of name order
    // or with a record missing, or no memory.
    static NqTreeChildIndex* Make(NqTreeDB* tree, NqTreeRecordSource* source, NqDBRecord* parent);
    static void Free(NqTreeChildIndex* index);
    // The first position whose name does not sort before `name`; *exact when it is `name`.
    int32_t search(const char* name, bool* exact) const;
    const char* nameAt(int32_t i) const { return text + entries[i].name; }
    uint32_t luidAt(int32_t i) const { return entries[i].luid; }
    bool insertAt(int32_t i, const char* name, uint32_t luid); // false without memory

    enum : int32_t { kMaxChildren = 8192 };
};
