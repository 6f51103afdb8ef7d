// What the suite reads of the configuration store (built by the provisioning services): integer,
// string and binary values by key path, change notification for a key path prefix, the children
// of a key, transactions, and stores of their own for a namespace. A change reaches each
// listener as a configuration change event (type 5) whose string parameter "key" names the
// changed key. Keys are a namespace, a colon and a dotted path ("browser:access.apn").
#pragma once

#include <cstdint>

bool NqConfigGetInt(const char* key, int32_t* value);
bool NqConfigGetString(const char* key, char* buffer, int32_t size);
void NqConfigSetInt(const char* key, int32_t value);
void NqConfigAddListener(const char* key, uint32_t sinkID);
void NqConfigRemoveListener(const char* key, uint32_t sinkID);
void NqConfigRemoveAllListeners(uint32_t sinkID);

enum NqConfigType : int32_t {
    kNqConfigInt = 0,
    kNqConfigString = 1,
    kNqConfigData = 2,
    kNqConfigFolder = 3, // a key with keys below it
    kNqConfigAbsent = 4,
};
int32_t NqConfigGetType(const char* key);
// The binary value into buffer (capacity *length): true when the key holds one; *length becomes
// its size (at most the capacity is copied).
bool NqConfigGetBinaryBuf(const char* key, void* buffer, int32_t* length);
bool NqConfigSetString(const char* key, const char* value);
// Deletes the key and every key below it.
void NqConfigDelete(const char* key);

// The children of a key: each Next gives the text that follows the key up to the end of the
// child's component, nil at the end ("browser:access" gives ".apn", "browser:" gives "access").
// The text lasts until the next call.
struct NqConfigCursor;
NqConfigCursor* NqConfigOpenCursor(const char* key); // nil when none can be opened
const char* NqConfigCursorNext(NqConfigCursor* cursor);
void NqConfigCloseCursor(NqConfigCursor* cursor);

// Changes applied together: Commit applies them all and ends the transaction (false when one
// could not be applied: then none is); Rollback drops them.
class NqConfigTransaction {
  public:
    static NqConfigTransaction* Begin(); // nil when none can be opened
    bool SetString(const char* key, const char* value);
    bool Commit();
    void Rollback();
};

// A store of its own for the keys of one namespace: the operations, each with the store's
// context, a transaction id (0 outside one) and the full key. Statuses: 0 OK, 1 Undefined,
// 2 InvalidOffset, 3 AccessDenied, 4 InvalidFormat, 5 NoMemory, 6 StatusError.
using NqConfigChildProc = void (*)(const char* child, void* user);
struct NqConfigStoreOps {
    int32_t (*getType)(void* store, int32_t txn, const char* path);
    int32_t (*read)(void* store, int32_t txn, const char* path, int32_t offset, void* buffer,
                    int32_t* length);
    int32_t (*write)(void* store, int32_t txn, const char* path, int32_t value, int32_t offset,
                     const void* data, int32_t length);
    int32_t (*remove)(void* store, int32_t txn, const char* path);
    int32_t (*enumerate)(void* store, int32_t txn, const char* path, NqConfigChildProc callback,
                         void* user);
    int32_t (*writeHeader)(void* store, int32_t txn, const char* path, const char* header,
                           const void* data, int32_t length);
    int32_t (*readHeader)(void* store, int32_t txn, const char* path, const char* header,
                          void* buffer, int32_t* length);
    int32_t (*factoryReset)(void* store);
    int32_t (*openTransaction)(void* store);
    int32_t (*commit)(void* store, int32_t txn);
    void (*rollback)(void* store, int32_t txn);
};
// The namespace's keys go to the store from now on (false when the table is full).
bool NqConfigRegisterStore(const char* name, const NqConfigStoreOps* ops, void* store);
void NqConfigUnregisterStore(const char* name);

// A settings document run as a remote-management request: the configuration module's answer.
int32_t NqMMCRunDocument(const uint8_t* document, int32_t length);
// Sets the configuration module's flag that the handset's Java side raises.
void NqConfigSetFlag();

// The in-memory store of the stand-in: a string value, a deletion and an emptied store (for
// tests and the demo tool until the store exists).
void nq_config_standin_set_string(const char* key, const char* value);
void nq_config_standin_set_binary(const char* key, const void* data, int32_t length);
void nq_config_standin_remove(const char* key);
void nq_config_standin_reset();
// The flag NqConfigSetFlag sets, and the documents run (their count and the last one's length).
bool nq_config_standin_flag();
int32_t nq_config_standin_documents(int32_t* lastLength);
