// The user's bookmarks and bookmark folders in the record database "NqBookmarkDB", and the ten
// bookmark hot keys in the configuration store ("app:bookmark-hotkeys").
//
// Clients hold a NaBookmarkDbStore (on the stack or the heap); every handle forwards to the one
// shared NaBookmarkDbImpl, made with the first handle and dropped with the last. Items are plain
// in-memory copies of one record with a saved copy of what was last read or written: an item
// that differs from its saved copy is dirty, and folder operations and moves refuse it.
//
// Record fields: "meta" (binary, little-endian {u32 parent, u16 position, u16 flags: bit 0
// locked, bit 1 folder, bit 2 the third kind}, the title and its NUL, 4 zero bytes), "url"
// (string), "postdata" and "wmlparams" (binary, absent when none). The root folder (id 0) has no
// record. Siblings list folders first, then bookmarks, then items of the third kind, each group
// by position (new items step 32 past the last; with add-to-front they list first).
//
// Every store operation answers a result code (NaBookmarkResult); 0 is success.
#pragma once

#include "browser/framework/content/nq_content.h"
#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/text/nq_string.h"

class NqDB;
class NqDBIndexCursor;
class NqDBRecord;
class NqDBTransaction;
class NqRODom;
struct NqMID;
struct NqRODomNode;

enum NaBookmarkResult : int32_t {
    kNaBookmarkOK = 0,
    kNaBookmarkFailed = 1,    // internal failure (reported): bad arguments, a record not removed
    kNaBookmarkNameTaken = 2, // another item with that title is in the target folder
    kNaBookmarkBadName = 3,   // an empty title
    kNaBookmarkLocked = 4,    // something locked stayed (the rest was deleted and written)
    kNaBookmarkNotFound = 6,  // no such id, no child at that index, no title match, id -1
    kNaBookmarkNoRoom = 7,    // the database is full, or no position is left in the folder
    kNaBookmarkNotFolder = 9,
    kNaBookmarkDirty = 12, // the item has unsaved changes
};

// The meta block of a record, as read from its bytes (see the layout above).
struct NaBookmarkMeta {
    enum : uint16_t { kLocked = 1, kFolder = 2, kOther = 4 };
    enum : int32_t { kHeaderBytes = 8, kTrailerBytes = 4 };
    uint32_t parent = 0;
    uint16_t position = 0;
    uint16_t flags = 0;
    const char* title = nullptr; // inside the block, NUL-terminated
    int32_t titleBytes = 0;
    // False for a block shorter than its header, a title without its NUL inside the block, or
    // both kind bits set.
    static bool Decode(const void* block, int32_t length, NaBookmarkMeta* out);
    // The block for these values; the caller frees it with NqFree. Nil without memory.
    static uint8_t* Encode(uint32_t parent, uint16_t position, uint16_t flags, const char* title,
                           int32_t titleBytes, int32_t* length);
};

class NaBookmarkItem : public NqRefCnt {
  public:
    enum Type : int32_t { kType_Bookmark = 0, kType_Folder = 1, kType_Other = 2 };
    static constexpr uint32_t kNoID = 0xFFFFFFFFu;

    NaBookmarkItem();
    NaBookmarkItem(const NaBookmarkItem& other); // every field but the saved copy
    NaBookmarkItem& operator=(const NaBookmarkItem& other);
    ~NaBookmarkItem() override;

    uint32_t getId() const { return fId; }
    uint32_t getParentId() const { return fParent; }
    const NqString& getTitle() const { return fTitle; }
    const NqString& getUrl() const { return fUrl; }
    NqMID* getPostData() const { return fPostData; }
    NqMID* getWmlParams() const { return fWmlParams; }
    uint16_t getPosition() const { return fPosition; }
    uint16_t getChildCount() const { return fChildCount; }
    int32_t getType() const { return fType; }
    bool isFolder() const { return fType == kType_Folder; }
    bool isLocked() const { return fLocked; }
    bool isDirty() const;

    void setId(uint32_t id) { fId = id; }
    void setParentId(uint32_t id) { fParent = id; }
    // At most the store's title limit of UTF-8 characters, cut at a character boundary; nil
    // gives an empty title.
    void setTitle(const char* text);
    void setTitleBytes(const char* text, int32_t bytes);
    void setUrl(const char* text) { fUrl.set(text ? text : ""); }
    void setPostData(NqMID* mid);  // takes a reference of its own
    void setWmlParams(NqMID* mid); // likewise
    void adoptPostData(NqMID* mid); // takes over the caller's reference
    void adoptWmlParams(NqMID* mid);
    void setPosition(uint16_t position) { fPosition = position; }
    void setChildCount(uint16_t count) { fChildCount = count; }
    void setType(int32_t type) { fType = type; }
    void setLocked(bool locked) { fLocked = locked; }
    // The saved copy becomes a copy of the current state: the item is clean.
    void snapshot();

    static bool SameHandles(NqMID* a, NqMID* b); // same handle, both nil, or equal bytes

  private:
    void copyFields(const NaBookmarkItem& other);
    void dropHandles();

    NaBookmarkItem* fSaved = nullptr;
    uint32_t fId = kNoID;
    uint32_t fParent = 0;
    NqString fTitle;
    NqString fUrl;
    NqMID* fPostData = nullptr;
    NqMID* fWmlParams = nullptr;
    uint16_t fPosition = 0;
    uint16_t fChildCount = 0;
    int32_t fType = kType_Bookmark;
    bool fLocked = false;
};

// The hot keys: ten item ids, -1 unassigned. Key n belongs to the digit '1'..'9' for 0..8 and
// '0' for 9.
class NaBookmarkHotkeys : public NqRefCnt {
  public:
    enum : int32_t { kMaxHotkeys = 10, kBytes = 40 };
    NaBookmarkHotkeys();
    void set(int32_t index, uint32_t id); // a bad index is reported
    uint32_t get(int32_t index) const;    // -1 for a bad index
    // The whole table as 40 little-endian bytes; another length is reported and ignored.
    bool copyIn(const void* buffer, int32_t bytes);
    bool copyOut(void* buffer, int32_t bytes) const;
    static int32_t IndexOfDigit(char digit); // '1'..'9' give 0..8, '0' gives 9; else -1

  private:
    uint32_t fHotkeys[kMaxHotkeys];
};
// The hot-key table of the store interface: the same table.
using NaBookmarkHotkeyTable = NaBookmarkHotkeys;

// The limits of the handset description's "bookmarks" element of "apps".
class NaBookmarkSettings {
  public:
    static void Read(const NqRODom* dom, const NqRODomNode* node);
    static void Reset(); // the built-in defaults
    static bool addToFront;
    static bool pickToFront;
    static bool nonEmptyFolderDeletable;
    static uint16_t maxItems;     // at most 200
    static uint32_t maxSize;      // bytes used on disk; 0xFFFFFFFF: no limit
    static int32_t maxTitleChars; // characters
    static int32_t maxUrlSize;    // bytes offered to the URL editor
};

// The store interface. The virtual operations are the store's; the others are built on them.
class NaBookmarkStore : public NqRefCnt {
  public:
    virtual int32_t addItem(NaBookmarkItem* item) = 0;
    virtual int32_t getItem(uint32_t id, NaBookmarkItem* item) = 0;
    virtual int32_t getChild(NaBookmarkItem* folder, int32_t index, NaBookmarkItem* item) = 0;
    virtual int32_t findChild(NaBookmarkItem* folder, const char* title, NaBookmarkItem* item) = 0;
    virtual int32_t deleteItem(NaBookmarkItem* item, int32_t force) = 0;
    virtual int32_t deleteChildren(NaBookmarkItem* folder, int32_t force) = 0;
    virtual int32_t updateItem(NaBookmarkItem* item) = 0;
    virtual int32_t moveItem(NaBookmarkItem* item, int32_t index, uint32_t newParent) = 0;
    virtual int32_t getHotkeys(NaBookmarkHotkeys* hotkeys) = 0;
    virtual int32_t setHotkeys(NaBookmarkHotkeys* hotkeys) = 0;
    virtual int32_t cleanTitle(NqString* text) = 0;
    virtual int32_t addListener(uint32_t sinkId) = 0;
    virtual int32_t notifyListeners(uint32_t id) = 0;
    virtual int32_t removeListener(uint32_t sinkId) = 0;

    int32_t reload(NaBookmarkItem* item);
    // "" the root; "#ID" or "#ID?query" the item ID; any other text beginning with "#" names
    // nothing (6). Nil, or a text not beginning with "#", is reported: 1.
    int32_t getItemByRef(const char* ref, NaBookmarkItem* item);
    static uint32_t IdOfRef(const char* ref); // the id of a "#ID[?...]" text, else -1
    void setTitle(NaBookmarkItem* item, const char* text); // trimmed and cleaned
    int32_t deleteAll();
};

// The shared database object.
class NaBookmarkDbImpl : public NaBookmarkStore {
  public:
    static const char kDefaultName[]; // "NqBookmarkDB"
    explicit NaBookmarkDbImpl(const char* name);
    ~NaBookmarkDbImpl() override;

    int32_t addItem(NaBookmarkItem* item) override;
    int32_t getItem(uint32_t id, NaBookmarkItem* item) override;
    int32_t getChild(NaBookmarkItem* folder, int32_t index, NaBookmarkItem* item) override;
    int32_t findChild(NaBookmarkItem* folder, const char* title, NaBookmarkItem* item) override;
    int32_t deleteItem(NaBookmarkItem* item, int32_t force) override;
    int32_t deleteChildren(NaBookmarkItem* folder, int32_t force) override;
    int32_t updateItem(NaBookmarkItem* item) override;
    // The index counts among the folder's items of the same kind (folders, bookmarks, the
    // third kind), so that index 0 lists the item first of its kind.
    int32_t moveItem(NaBookmarkItem* item, int32_t index, uint32_t newParent) override;
    int32_t getHotkeys(NaBookmarkHotkeys* hotkeys) override;
    int32_t setHotkeys(NaBookmarkHotkeys* hotkeys) override;
    int32_t cleanTitle(NqString* text) override;
    int32_t addListener(uint32_t sinkId) override;
    int32_t notifyListeners(uint32_t id) override;
    int32_t removeListener(uint32_t sinkId) override;

    // A batch gathers every change in one database transaction until endBatch: true writes
    // them all or none (false when the write failed), false drops them. Reads inside a batch
    // see its changes. The batch's marker (a number its owner keeps with the changes, 0 for
    // none) is written with them. Provisioning applies its commits this way.
    bool beginBatch();
    bool endBatch(bool apply);
    bool inBatch() const { return fBatch != nullptr; }
    // While hidden, the store works as if no batch were open: reads see the database as
    // written, writes go to it directly.
    void hideBatch(bool hidden) { fBatchHidden = hidden; }
    uint32_t marker();
    bool setMarker(uint32_t marker);

    bool isFull();
    NqDB* database() { return db(); } // opened on first use; nil when it cannot be
    uint16_t firstPosition() const { return fFirst; }
    uint16_t lastPosition() const { return fLast; }
    // Records skipped as unreadable (a damaged meta block, a parent naming itself or nothing).
    uint32_t damagedRecords() const { return fDamaged; }

    static bool StepPosition(uint16_t* value, uint16_t target);

  private:
    friend class NaBookmarkTransactionScope;
    NqDB* db();
    NqDBTransaction* batch() const { return fBatchHidden ? nullptr : fBatch; }
    NqDBRecord* fetch(uint32_t id); // one reference, nil when absent
    // The ids of a folder's children in folder order (damaged records and the folder itself
    // left out), of the kind classes kindLow..kindHigh (0 folders, 1 bookmarks, 2 the third
    // kind); the count, -1 without memory. *ids is NqMalloc'd (nil for none).
    int32_t childIds(uint32_t folder, uint32_t** ids, int32_t kindLow = 0, int32_t kindHigh = 2);
    int32_t titleMatches(uint32_t folder, const char* title, uint32_t* first, uint32_t* second);
    int32_t readInto(NqDBRecord* record, NaBookmarkItem* item, int32_t depth);
    bool fill(NqDBRecord* record, const NaBookmarkItem& item, uint16_t position);
    int32_t deleteTree(NaBookmarkItem* item, bool force, int32_t depth);
    int32_t deleteBelow(NaBookmarkItem* folder, bool force, int32_t depth);
    int32_t place(NaBookmarkItem* current, uint16_t p, int32_t index, uint32_t* ids, int32_t n,
                  NaBookmarkItem** changed, int32_t* numChanged, int32_t depth);
    void noteDamaged(uint32_t id, const char* what);
    uint32_t markerRecord();

    NqString fName;
    bool fAddToFront;
    uint16_t fFirst;
    uint16_t fLast;
    NqDB* fDB = nullptr;
    bool fOpenFailed = false;
    NqDBIndexCursor* fpCursor = nullptr;
    NqDBIndexCursor* fpNameCursor = nullptr;
    uint32_t* fListeners = nullptr;
    int32_t fNumListeners = 0;
    int32_t fListenerRoom = 0;
    NqDBTransaction* fBatch = nullptr;
    bool fBatchHidden = false;
    NqDBTransaction* fOpen = nullptr; // the transaction of the operation running now
    uint32_t fDamaged = 0;
};

// The handle every client holds: forwards every operation to the shared database object.
class NaBookmarkDbStore : public NaBookmarkStore {
  public:
    NaBookmarkDbStore();
    explicit NaBookmarkDbStore(const char* name); // nil: "NqBookmarkDB"
    ~NaBookmarkDbStore() override;

    int32_t addItem(NaBookmarkItem* item) override;
    int32_t getItem(uint32_t id, NaBookmarkItem* item) override;
    int32_t getChild(NaBookmarkItem* folder, int32_t index, NaBookmarkItem* item) override;
    int32_t findChild(NaBookmarkItem* folder, const char* title, NaBookmarkItem* item) override;
    int32_t deleteItem(NaBookmarkItem* item, int32_t force) override;
    int32_t deleteChildren(NaBookmarkItem* folder, int32_t force) override;
    int32_t updateItem(NaBookmarkItem* item) override;
    int32_t moveItem(NaBookmarkItem* item, int32_t index, uint32_t newParent) override;
    int32_t getHotkeys(NaBookmarkHotkeys* hotkeys) override;
    int32_t setHotkeys(NaBookmarkHotkeys* hotkeys) override;
    int32_t cleanTitle(NqString* text) override;
    int32_t addListener(uint32_t sinkId) override;
    int32_t notifyListeners(uint32_t id) override;
    int32_t removeListener(uint32_t sinkId) override;

    NaBookmarkDbImpl* shared() const { return fImpl; }
    static NaBookmarkDbImpl* Shared(); // the shared object, nil while no handle lives
    static void StaticStart();         // forgets the shared object
    static void StaticStop();          // drops the shared object's global reference

  private:
    void attach(const char* name);
    NaBookmarkDbImpl* fImpl = nullptr;
};

// The scopes of the database object's record work: a transaction scope writes its records in
// one transaction, committed when it goes away only with its commit flag set (else dropped);
// a database scope writes each record at once.
class NaBookmarkScope {
  public:
    virtual ~NaBookmarkScope() = default;
    virtual bool addRecord(NqDBRecord* record) = 0;
    virtual bool updateRecord(NqDBRecord* record) = 0;
    virtual bool deleteRecord(NqDBRecord* record) = 0;
};

class NaBookmarkTransactionScope : public NaBookmarkScope {
  public:
    // Opens a transaction on the database (nil: none, every record operation answers false).
    explicit NaBookmarkTransactionScope(NqDB* db);
    // Uses the given one without owning it (nothing committed or dropped at the end).
    NaBookmarkTransactionScope(NqDB* db, NqDBTransaction* borrowed);
    ~NaBookmarkTransactionScope() override;
    bool addRecord(NqDBRecord* record) override;
    bool updateRecord(NqDBRecord* record) override;
    bool deleteRecord(NqDBRecord* record) override;
    void setCommit(bool commit) { fCommit = commit; }
    NqDBTransaction* transaction() const { return fTransaction; }
    // What the destructor does, now: commits (with the flag set) or drops the transaction.
    // False when a commit was asked for and not written.
    bool finish();

  private:
    NqDB* fDB;
    NqDBTransaction* fTransaction = nullptr;
    bool fCommit = false;
    bool fOwned = true;
};

class NaBookmarkDatabaseScope : public NaBookmarkScope {
  public:
    explicit NaBookmarkDatabaseScope(NqDB* db);
    ~NaBookmarkDatabaseScope() override;
    bool addRecord(NqDBRecord* record) override;
    bool updateRecord(NqDBRecord* record) override;
    bool deleteRecord(NqDBRecord* record) override;

  private:
    NqDB* fDB;
};

// "bookmark-event": the code in the 16-bit payload, an item id or -1 in the 32-bit one, and
// the optional parameters "item" (a counted NaBookmarkItem) and "childid".
constexpr char kNaBookmarkEventName[] = "bookmark-event";
class NaBookmarkEvent : public NqEvent {
  public:
    enum Code : uint16_t {
        kFreeSpace = 0,
        kUrlEdited = 1,
        kNamed = 2,
        kBookmarkMade = 3,
        kFolderNamed = 4,
        kDeleteConfirmed = 5,
        kItemClosed = 6,
        kRenamed = 7,
        kFolderChosen = 8,
        kChanged = 9,
        kDeleteAllConfirmed = 10,
        kDialogAnswer = 11,
        kHotkeyPicked = 12,
    };
    // Nil when the type cannot be registered (reported).
    static NaBookmarkEvent* Make(uint16_t code, uint32_t target, uint32_t id);
    static bool Is(const NqEvent* event);
    static uint16_t Type(); // registered on first use; 0 when that failed
    uint16_t getCode() const { return getFast16(); }
    uint32_t getId() const { return getFast32(); }
    uint32_t getChildId() const; // -1 when absent
    void setChildId(uint32_t id);
    NaBookmarkItem* getItem() const; // no extra reference; nil when absent
    void setItem(NaBookmarkItem* item);

  private:
    NaBookmarkEvent(uint16_t type, uint16_t code, uint32_t target, uint32_t id);
};

constexpr char kNaBookmarkHotkeysKey[] = "app:bookmark-hotkeys";

// The contents that carry bookmark objects through the services: capability 128, no bytes
// (size 0). Each holds a reference to what it is given.
class NaBookmarkEventContent : public NqContent {
  public:
    NaBookmarkEventContent(NqRefCnt* item, NqRefCnt* folder, uint32_t first, uint32_t second);
    ~NaBookmarkEventContent() override; // the folder goes first, then the item
    uint32_t getCapabilities() override { return kBookmarkCapability; }
    bool getInfo(uint32_t* size) override;
    NqRefCnt* item() const { return fItem; }
    NqRefCnt* folder() const { return fFolder; }
    uint32_t first() const { return fFirst; }
    uint32_t second() const { return fSecond; }
    static constexpr uint32_t kBookmarkCapability = 128;

  private:
    NqRefCnt* fItem;
    NqRefCnt* fFolder;
    uint32_t fFirst;
    uint32_t fSecond;
};

class NaBookmarkSchemeContent : public NqContent {
  public:
    explicit NaBookmarkSchemeContent(NqRefCnt* object);
    ~NaBookmarkSchemeContent() override;
    uint32_t getCapabilities() override { return NaBookmarkEventContent::kBookmarkCapability; }
    bool getInfo(uint32_t* size) override;
    NqRefCnt* object() const { return fObject; }

  private:
    NqRefCnt* fObject;
};
