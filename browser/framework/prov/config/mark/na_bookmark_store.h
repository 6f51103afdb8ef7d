// The user's bookmarks as the "mark:" configuration store sees them: a root folder (id 0) whose
// children are folders first, then bookmarks, each folder's children likewise, kept in the shared
// record database "NqBookmarkDB". The store is reference counted; every operation answers 0 on
// success.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/text/nq_string.h"

class NqDB;
class NqDBTransaction;

struct NaBookmarkItem {
    uint32_t id = 0; // 0: the root folder
    NqString title;
    NqString url;
    int32_t type = 1; // 1 folder, 0 bookmark
    bool lock = false;
    uint32_t parent = 0;
    int32_t numChildren = 0;
};

class NaBookmarkDbStore : public NqRefCnt {
  public:
    // Opens the database (made when missing, made anew when it will not open); nil when that
    // fails too.
    static NaBookmarkDbStore* Create();
    ~NaBookmarkDbStore() override;

    int32_t GetItem(uint32_t id, NaBookmarkItem* item);
    // The child at index of the folder: its folders first, then its bookmarks, each in the order
    // they were added.
    int32_t GetChild(const NaBookmarkItem& parent, int32_t index, NaBookmarkItem* child);
    // Adds the item (a folder after the parent's folders, a bookmark after its bookmarks) and
    // sets its id and parent.
    int32_t AddItem(NaBookmarkItem* item, const NaBookmarkItem& parent);
    int32_t UpdateItem(const NaBookmarkItem& item);
    // Deletes the item with everything below it (the root: every item, the root stays).
    int32_t DeleteItem(const NaBookmarkItem& item);

    // Between BeginBatch and EndBatch the changes wait in one database transaction: EndBatch(true)
    // writes them all or none (false when the write failed), EndBatch(false) drops them. Either
    // way the store's view is the database's afterwards.
    bool BeginBatch();
    bool EndBatch(bool apply);
    bool InBatch() const { return fBatch != nullptr; }
    // The number of the last configuration commit written into the bookmarks (0: none), and
    // setting it inside a batch, with the batch's changes.
    uint32_t Marker() const { return fMarker; }
    bool SetMarker(uint32_t marker);

  private:
    struct Entry : NqHeapObject {
        uint32_t id;
        uint32_t parent;
        int32_t type;
        bool lock;
        NqString title;
        NqString url;
    };
    NaBookmarkDbStore() = default;
    bool Load();
    void Forget();
    Entry* Find(uint32_t id);
    int32_t ChildCount(uint32_t id);
    void Fill(const Entry& e, NaBookmarkItem* item);
    bool Put(int32_t op, Entry* e); // 0 add, 1 update, 2 delete
    int32_t CollectBelow(uint32_t id, uint32_t* out, int32_t n); // ids below, after out[0, n)
    void Append(Entry* e);
    void RemoveAt(int32_t i);

    NqDB* fDB = nullptr;
    Entry** fEntries = nullptr; // in id order
    int32_t fCount = 0;
    int32_t fRoom = 0;
    NqDBTransaction* fBatch = nullptr;
    uint32_t fMarker = 0;
    uint32_t fMarkerId = 0; // its record, 0 while there is none
};
