// The in-memory journal of a transaction, for stores without transactions of their own: writes,
// header writes and deletes are recorded (each record in a memory handle, in the order made,
// dropping the records it supersedes), reads see the records over the committed state, and the
// commit replays the records twice: once to check them all, then to apply them through the
// store's ordinary operations. The journal itself serves as the store's transaction id.
//
// A record: {next handle, type, key offset (16 bits, always 24), data offset (16 bits), offset
// of the data in the value (writes), data length, node type (writes) or header name offset
// (header writes)}, then the key and its NUL, the data, and a header write's name and its NUL.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/prov/config/store/nq_config_mgr.h"

struct NqMID;

class NqConfigJournal : public NqHeapObject {
  public:
    enum RecordType : int32_t { kWrite = 0, kWriteHeader = 1, kDelete = 2 };

    NqConfigJournal() = default;
    virtual ~NqConfigJournal();
    NqConfigJournal(const NqConfigJournal&) = delete;
    NqConfigJournal& operator=(const NqConfigJournal&) = delete;

    // The store's side, in the order the journal calls them: the Apply operations check a
    // record (check set: nothing changes; the journal's views then show the records before
    // it) or apply it; the Base operations read the committed state.
    virtual int32_t ApplyWrite(bool check, const char* key, int32_t nodeType, int32_t offset,
                               const void* data, int32_t length) = 0;
    virtual int32_t ApplyWriteHeader(bool check, const char* key, const char* header,
                                     const void* data, int32_t length) = 0;
    virtual int32_t ApplyDelete(bool check, const char* key) = 0;
    virtual int32_t BaseGetNodeType(const char* key) = 0;
    virtual int32_t BaseReadNode(const char* key, int32_t offset, void* buffer,
                                 int32_t* length) = 0;
    virtual int32_t BaseReadHeader(const char* key, const char* header, void* buffer,
                                   int32_t* length) = 0;
    virtual void BaseEnumerate(const char* key, NqConfigEnumProc callback, void* user) = 0;
    virtual void Finished(bool ok, int32_t status);

    // Recording: 0, 5 (NoMemory: the journal stays as it was) or 4 for a record whose offsets
    // do not fit.
    int32_t RecordWrite(const char* key, int32_t nodeType, int32_t offset, const void* data,
                        int32_t length);
    int32_t RecordWriteHeader(const char* key, const char* header, const void* data,
                              int32_t length);
    int32_t RecordDelete(const char* key);
    // Drops what the delete supersedes, and records the delete only when the key still exists
    // in the journal's view then (a key that lived only in the journal leaves no record).
    int32_t RecordDeleteIfLive(const char* key);

    // The transaction's view of the store.
    int32_t GetNodeType(const char* key);
    int32_t ReadNode(const char* key, int32_t offset, void* buffer, int32_t* length);
    int32_t ReadHeader(const char* key, const char* header, void* buffer, int32_t* length);
    void Enumerate(const char* key, NqConfigEnumProc callback, void* user);

    int32_t Check();  // the check pass alone: the first failing status, 0 when all pass
    int32_t Commit(); // the check pass, then the apply pass, then Finished

    // The records in order (tests and the fuzz target).
    struct Record {
        int32_t type;
        const char* key;
        int32_t offset;
        int32_t length;
        const uint8_t* data;
        const char* header; // header writes
        int32_t nodeType;   // writes
    };
    using RecordProc = bool (*)(const Record& record, void* user);
    void ForEachRecord(RecordProc function, void* user);
    int32_t RecordCount();

  private:
    struct Walk;
    NqMID* Make(int32_t type, const char* key, int32_t nodeType, int32_t offset, const void* data,
                int32_t length, const char* header, int32_t* status);
    void Supersede(int32_t type, const char* key, int32_t offset, int32_t length,
                   const char* header, NqMID* tail);
    void Append(NqMID* record);
    void Unlink(NqMID* record, NqMID* previous);
    int32_t Apply(NqMID* record, bool check);
    NqMID* fFirst = nullptr;
    NqMID* fLast = nullptr;
    NqMID* fStop = nullptr; // during the check pass: views end before this record
};
