// What the plain and the transaction listing functions share.
#pragma once

#include <cstdint>

class NqConfigCursor;
class NqConfigStore;

// '.' when the key has a character behind its first ':', ':' for a bare namespace.
char NqConfigCursorSeparator(const char* key);
// The store's cursor with that separator (nil for a nil store or none).
NqConfigCursor* NqConfigOpenStoreCursor(NqConfigStore* store, uint32_t txn, const char* key);
// -1 for a nil store, 0 without a cursor.
int32_t NqConfigCountStoreChildren(NqConfigStore* store, uint32_t txn, const char* key);
