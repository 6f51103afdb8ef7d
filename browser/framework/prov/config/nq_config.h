// The configuration space of the suite: every setting lives under a text key, served by the store
// that owns the key's namespace (nq_config_store.h). These free functions read, write, delete
// and list keys outside any transaction; the Txn twins below run inside one (all or nothing).
//
// Keys: a namespace, ':', then components separated by '.'; an index component (decimal
// digits) is written behind a doubled '.' ("state:pxlogical..2.pxphysical..0"). A component is
// at least one byte and holds neither '.' nor ':'; an index never comes first. Keys are outside
// input: one that breaks these rules or is longer than kNqConfigKeyMax is refused (false, type
// Undefined, -1 or nil) before any store sees it. The listing functions also take the bare
// namespace ("phone" or "phone:") for the namespace's root.
//
// Values: 32-bit integers (booleans are 0 and 1), strings (UTF-8 with their NUL, strlen at most
// 65535), data (1 to 65535 bytes); a node with children and no value reads as Internal.
// Headers are named string attributes beside a node's value ("content-type").
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_exceptions.h"

struct NqMID;
class NqString;
class NqConfigCursor;
class NqConfigValueSink;
struct NqConfigTransaction;

enum NqConfigType : int32_t {
    kNqConfigInt = 0,
    kNqConfigString = 1,
    kNqConfigData = 2,
    kNqConfigInternal = 3,  // an inner node: children, no value of its own
    kNqConfigUndefined = 4, // no such key, or no store owns it
};

// What stores and managers answer.
enum NqConfigStatus : int32_t {
    kNqConfigOK = 0,
    kNqConfigStatusUndefined = 1, // no such node
    kNqConfigInvalidOffset = 2,
    kNqConfigAccessDenied = 3,
    kNqConfigInvalidFormat = 4,
    kNqConfigNoMemory = 5,
    kNqConfigStatusError = 6,
};

// Change records of the configuration change event (nq_config_change_event.h).
enum NqConfigChangeType : int32_t {
    kNqConfigChangeTypeDeleted = 0,
    kNqConfigChangeTypeAdded = 1,
    kNqConfigChangeTypeChanged = 2,
};

constexpr uint32_t kNqConfigTxnIdNone = 0;
constexpr int32_t kNqConfigKeyMax = 1024;    // strlen of a key
constexpr int32_t kNqConfigValueMax = 65535; // strlen of a string or header, bytes of data

// Writing: true when the owning store took the value.
bool NqConfigSetInt(const char* key, int32_t value);
bool NqConfigSetBool(const char* key, bool value);
bool NqConfigSetString(const char* key, const char* value);
bool NqConfigSetBinary(const char* key, const void* value,
                       int32_t length); // 0 bytes: the store decides
bool NqConfigSetHeader(const char* key, const char* header, const char* value);
bool NqConfigDelete(const char* key); // the key and everything below it

// Reading.
int32_t NqConfigGetType(const char* key);
bool NqConfigGetInt(const char* key, int32_t* value);
// Whether the key exists with a truth value: integers (not 0), strings (false for "0", "f" and
// "false" in any case; an empty string counts as absent), one-byte data (not 0). Value may be nil.
bool NqConfigGetBool(const char* key, bool* value);
bool NqConfigIsTrue(const char* key);
// Strings with their NUL: a heap block (NqFree), one reference to an unlocked handle, a buffer
// of capacity *length (*length becomes the full size, which may pass the capacity: the copy is
// then cut, without its NUL), an NqString (true only when read whole).
bool NqConfigGetStringAlloc(const char* key, char** value);
bool NqConfigGetStringMID(const char* key, NqMID** value);
bool NqConfigGetStringBuf(const char* key, char* value, int32_t* length);
bool NqConfigGetNqString(const char* key, NqString* value);
// Data (also a string's bytes with its NUL): the same, the heap form with its byte count.
bool NqConfigGetBinaryAlloc(const char* key, void** value, int32_t* length);
bool NqConfigGetBinaryMID(const char* key, NqMID** value);
bool NqConfigGetBinaryBuf(const char* key, void* value, int32_t* length);
// A header of the key (its text with its NUL).
bool NqConfigGetHeaderAlloc(const char* key, const char* header, char** value);
bool NqConfigGetHeaderMID(const char* key, const char* header, NqMID** value);
bool NqConfigGetHeaderBuf(const char* key, const char* header, char* value, int32_t* length);
bool NqConfigGetHeaderNqString(const char* key, const char* header, NqString* value);

// Listing the direct children of a key: -1 when no store owns it.
int32_t NqConfigCountChildren(const char* key);
NqConfigCursor* NqConfigOpenCursor(const char* key); // nil when none
// The next child's name with its separator in front ('.' below a key, ':' below a bare
// namespace; an index child reads "..N") and a NUL, into buffer: the length of that text
// (the whole length even when the buffer cut it); 0 at the end, with "" in the buffer.
int32_t NqConfigCursorNext(NqConfigCursor* cursor, char* buffer, int32_t size);
int32_t NqConfigCursorNextToSink(NqConfigCursor* cursor, NqConfigValueSink* sink);
bool NqConfigCursorNextAlloc(NqConfigCursor* cursor, char** name); // a heap block (NqFree)
void NqConfigCloseCursor(NqConfigCursor* cursor);

// Change notification (nq_config_listeners.cpp): a listener on a path hears a change of the
// path itself, and of every key below it when the path ends with '.' or ':'. Each change
// event (type 5) reaches each matching registration once, with all of its changes.
bool NqConfigAddListener(const char* path, uint32_t sinkID); // false without memory
// Removes that sink's first registration of the path or of a path below it.
void NqConfigRemoveListener(const char* path, uint32_t sinkID);
void NqConfigRemoveAllListeners(uint32_t sinkID);
// Changes between the outermost begin and its end reach the listeners as one event.
void NqConfigBeginBatch();
void NqConfigEndBatch();

// Transactions: one store transaction in every registered store. Commit first lets every store
// check its changes and commits only when all pass, the default store last; when a store still
// fails, the stores not yet committed are rolled back. Either way the transaction is freed and
// no store's transaction stays open. A key whose store joined after the open gives false, -1
// or nil.
NqConfigTransaction* NqConfigTxnOpen(); // nil when a store could open none
bool NqConfigTxnCommit(NqConfigTransaction* txn);
void NqConfigTxnRollback(NqConfigTransaction* txn);
bool NqConfigTxnSetInt(NqConfigTransaction* txn, const char* key, int32_t value);
bool NqConfigTxnSetString(NqConfigTransaction* txn, const char* key, const char* value);
bool NqConfigTxnSetBinary(NqConfigTransaction* txn, const char* key, const void* value,
                          int32_t length);
bool NqConfigTxnSetHeader(NqConfigTransaction* txn, const char* key, const char* header,
                          const char* value);
bool NqConfigTxnDelete(NqConfigTransaction* txn, const char* key);
int32_t NqConfigTxnGetType(NqConfigTransaction* txn, const char* key);
bool NqConfigTxnGetInt(NqConfigTransaction* txn, const char* key, int32_t* value);
bool NqConfigTxnGetStringAlloc(NqConfigTransaction* txn, const char* key, char** value);
bool NqConfigTxnGetStringMID(NqConfigTransaction* txn, const char* key, NqMID** value);
bool NqConfigTxnGetStringBuf(NqConfigTransaction* txn, const char* key, char* value,
                             int32_t* length);
bool NqConfigTxnGetNqString(NqConfigTransaction* txn, const char* key, NqString* value);
bool NqConfigTxnGetBinaryAlloc(NqConfigTransaction* txn, const char* key, void** value,
                               int32_t* length);
bool NqConfigTxnGetBinaryMID(NqConfigTransaction* txn, const char* key, NqMID** value);
bool NqConfigTxnGetBinaryBuf(NqConfigTransaction* txn, const char* key, void* value,
                             int32_t* length);
int32_t NqConfigTxnCountChildren(NqConfigTransaction* txn, const char* key);
NqConfigCursor* NqConfigTxnOpenCursor(NqConfigTransaction* txn, const char* key);

// The service (nq_config_admin.cpp), started by the life cycle at the "Config" level (1014):
// the stores "tmp:" and the default store, then the device's "phone:" store.
void NqConfigAdminStart();
void NqConfigAdminStop();
// Every store returns to its factory state at the next stop.
void NqConfigRequestReset();

// A scoped walk over the children of a key: after each Next, Key() is the child's full key.
class NqAutoConfigIterator : public NqStackCleanup {
  public:
    // extra: the room for child names (and what Append adds); indexedOnly: only index
    // children; txn: list inside that transaction.
    NqAutoConfigIterator(const char* path, int32_t extra, bool indexedOnly = false,
                         NqConfigTransaction* txn = nullptr);
    ~NqAutoConfigIterator() override;
    bool Next();
    const char* Key() const { return fBuffer ? fBuffer : ""; }
    // Adds '.' and the name (two '.' before a decimal name) behind the child's key.
    void Append(const char* name);
    void Truncate();       // back to the child's key
    int32_t Index() const; // the number of an index child, else -1

  private:
    NqConfigCursor* fCursor = nullptr;
    char* fBuffer = nullptr;
    uint16_t fRootLen = 0;
    uint16_t fChildLen = 0;
    uint16_t fRoom = 0;
    bool fIndexedOnly;
};
