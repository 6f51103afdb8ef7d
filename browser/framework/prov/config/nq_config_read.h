// The value reads that the plain and the transaction functions share: a store's value (a
// string, data or a header) into each of the four result forms. A nil store answers false.
#pragma once

#include <cstdint>

struct NqMID;
class NqString;
class NqConfigStore;
class NqConfigValueSink;

enum NqConfigValueKind : int32_t {
    kNqConfigReadString = 0,
    kNqConfigReadData = 1,
    kNqConfigReadHeader = 2,
};

bool NqConfigReadValue(NqConfigStore* store, uint32_t txn, const char* key, const char* header,
                       NqConfigValueKind kind, NqConfigValueSink* sink);
// A heap block (NqFree) and its size (length may be nil); *out nil on failure.
bool NqConfigReadAlloc(NqConfigStore* store, uint32_t txn, const char* key, const char* header,
                       NqConfigValueKind kind, void** out, int32_t* length);
bool NqConfigReadMID(NqConfigStore* store, uint32_t txn, const char* key, const char* header,
                     NqConfigValueKind kind, NqMID** out);
// *length: the capacity in, the full size out (unchanged on failure).
bool NqConfigReadBuf(NqConfigStore* store, uint32_t txn, const char* key, const char* header,
                     NqConfigValueKind kind, void* buffer, int32_t* length);
bool NqConfigReadNqString(NqConfigStore* store, uint32_t txn, const char* key, const char* header,
                          NqConfigValueKind kind, NqString* out);
