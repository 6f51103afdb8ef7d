// NqDBTransaction: additions, changes and deletions of one database's records applied together
// at commit. The new contents are written first into chains that the record list does not
// reach, then the store splices the deletions and the new records into its list under its
// pending marker, and only then are the master index updated and the change event posted.
// Until then the transaction offers the database's view with its own changes applied.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"

class NqDB;
class NqDBRecord;
class NqEvent;

class NqDBTransaction : public NqHeapObject {
  public:
    explicit NqDBTransaction(NqDB* db);
    bool addRecord(NqDBRecord* record);
    bool updateRecord(NqDBRecord* record);
    bool deleteRecord(NqDBRecord* record);
    NqDBRecord* getRecord(uint32_t luid); // one reference, or nil
    int32_t getRecordCount();
    NqDBRecord* getRecordAt(int32_t position);
    // The sorted LUIDs that the transaction changed or deleted, each once; the count, or -1
    // when `room` is too small.
    int32_t getTouchedLUIDs(uint32_t* out, int32_t room);
    // Applies and consumes the transaction; the event (when given) gets "NqDBNotifyType" 0 on
    // success, 1 on failure, and is posted. Store exceptions are caught: false.
    bool commit(NqEvent* event, bool sync);
    static void destroy(NqDBTransaction* transaction);

    NqDB* database() const { return fDB; }
    // Counts every change of the transaction's view made through it (and every attempt at one).
    uint32_t changes() const { return fChanges; }

  private:
    // What the transaction did to one LUID: its new contents (also in fChanged) and whether
    // the database's record goes (also in fDeleted). A slot once taken stays for the
    // transaction's life; one with neither is as good as none.
    struct Slot {
        uint32_t luid; // 0 for a free slot
        uint32_t deleted : 1;
        uint32_t item : 31; // the commit's change for the LUID plus one, 0 before
        NqDBRecord* changed;
    };
    ~NqDBTransaction();
    Slot* slotOf(uint32_t luid) const;
    Slot* claim(uint32_t luid); // the LUID's slot, made when missing; nil without memory
    bool apply(bool sync);

    NqDB* fDB;
    NqDBRecord** fChanged = nullptr; // in the order of their first change
    int32_t fNumChanged = 0;
    int32_t fChangedRoom = 0;
    uint32_t* fDeleted = nullptr;
    int32_t fNumDeleted = 0;
    int32_t fDeletedRoom = 0;
    Slot* fSlots = nullptr; // open addressing, a power of two, at most half full
    int32_t fSlotRoom = 0;
    int32_t fSlotsUsed = 0;
    uint32_t fChanges = 0;
};
