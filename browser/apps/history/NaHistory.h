// The browsing history: the pages the user visited, grouped by site, in the record database
// "browserHistory". A tree of three levels: one root record, below it one bucket per site (its
// "path" the site's key), below each bucket one entry per visited URL ("name" the title, "path"
// the URL). Both lists are most recently used first and bounded (10 buckets, 30 entries by
// default); a list that overflows loses its least recent records with everything below them.
//
// Visits are queued in memory (queueRecord) and moved into the database's pending transaction
// when the database is needed; commit writes them in one transaction. A commit whose write
// fails keeps the visits it carried queued for the next commit.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/text/nq_string.h"

class NqDB;
class NqDBRecord;
class NqDBTransaction;
class NqEventSink;
class NqRODom;
struct NqRODomNode;

constexpr uint32_t kIDNone = 0;

// One node of the history tree: fields "name", "path", "children" (u32 ids, most recent first)
// and "parent" (one u32, absent on the root).
class NaHistoryRecord : public NqRefCnt {
  public:
    enum Field : int32_t { kName = 0, kPath = 1, kChildren = 2, kParent = 3, kFieldCount = 4 };
    NaHistoryRecord();                            // empty, id kIDNone
    explicit NaHistoryRecord(NqDBRecord* stored); // wraps a copy of the stored record
    ~NaHistoryRecord() override;

    uint32_t getID();
    uint32_t getParentID(); // kIDNone unless "parent" is binary and 4 bytes long
    void setParentID(uint32_t id);
    void getName(NqString* out);
    void setName(const char* text);
    void getPath(NqString* out);
    void setPath(const char* text);
    // Whole ids in "children"; a length that is not a multiple of 4 reports and counts the
    // whole ids only.
    int32_t countChildren();
    // Copies exactly `count` ids (the stored count must match): false otherwise.
    bool getChildren(uint32_t* ids, int32_t count);
    void setChildren(const uint32_t* ids, int32_t count);
    bool isDirty() const { return fDirty; }
    void clearDirty() { fDirty = false; }
    NqDBRecord* record() const { return fRecord; }

  private:
    NqDBRecord* fRecord;
    bool fDirty = false;
};

class NaHistoryDatabase : public NqRefCnt {
  public:
    // Opens "browserHistory" + suffix. A database whose stored schema differs is deleted and
    // made anew; any other failure (unreadable files) is reported and leaves the files as they
    // are: nil.
    static NaHistoryDatabase* Open(const char* suffix);
    static bool Delete(const char* suffix);
    static const char kName[];

    NaHistoryRecord* getRecord(uint32_t id); // one reference, nil when absent
    NaHistoryRecord* getRoot();              // one reference; nil only without memory/space
    bool addRecord(NaHistoryRecord* record);
    bool updateRecord(NaHistoryRecord* record);
    bool deleteRecord(NaHistoryRecord* record);
    int32_t getRecordCount();
    bool dirty() const { return fTransaction != nullptr; }
    // Writes the pending transaction; the event (when given) carries "NqDBNotifyType" 0 when
    // it was written or there was nothing to write, 1 when the write failed, and is posted.
    // Answers whether everything pending is stored.
    bool commit(NqEvent* event);
    // Drops the pending changes unwritten.
    void discard();
    void addListener(uint32_t sinkId);
    void removeListener(uint32_t sinkId);
    void notifyListeners();
    // Broken links met while reading the tree (a short or ragged "children", a child that
    // cannot be fetched, a cycle): each is dropped and counted here.
    uint32_t brokenLinks() const { return fBrokenLinks; }
    void noteBrokenLink(const char* what);
    NqDB* db() const { return fDB; }

  private:
    NaHistoryDatabase() = default;
    ~NaHistoryDatabase() override;
    NqDBTransaction* transaction();

    NqDB* fDB = nullptr;
    uint32_t fRootID = kIDNone;
    NqDBTransaction* fTransaction = nullptr;
    NqEventSink* fListeners = nullptr;
    uint32_t fBrokenLinks = 0;
};

// One batch of tree edits, on the stack.
class NaHistoryUpdate {
  public:
    NaHistoryUpdate(NaHistoryDatabase* db, uint8_t maxBuckets, uint8_t maxChildren);
    ~NaHistoryUpdate();
    NaHistoryUpdate(const NaHistoryUpdate&) = delete;
    NaHistoryUpdate& operator=(const NaHistoryUpdate&) = delete;

    bool add(NaHistoryRecord* record);
    bool addChild(NaHistoryRecord* parent, NaHistoryRecord* child, uint8_t max);
    bool touchChild(NaHistoryRecord* parent, NaHistoryRecord* child);
    NaHistoryRecord* findChild(NaHistoryRecord* parent, const NqString& path); // one reference
    NaHistoryRecord* findOrCreateBucket(const NqString& url);                 // one reference
    bool removeRecord(uint32_t id);
    bool unlinkFromParent(NaHistoryRecord* record);
    void deleteTree(NaHistoryRecord* record);
    // The bucket key of a URL: its host without leading and trailing dots and, with simplify,
    // without its top label (and a ".co" before a two-letter one) and a leading "www.";
    // "-" without a host.
    static void DomainOf(const char* url, bool simplify, NqString* out);

  private:
    // The ids of a record's children: a stack buffer of 10, else a temporary block (freed
    // also when an exception passes).
    struct Ids : public NqStackCleanup {
        uint32_t local[10];
        uint32_t* ids = local;
        int32_t count = 0;
        ~Ids() override;
        bool read(NaHistoryDatabase* db, NaHistoryRecord* record);
    };
    void deleteTreeDepth(NaHistoryRecord* record, int32_t depth);
    NaHistoryDatabase* fDB;
    uint8_t fMaxBuckets;
    uint8_t fMaxChildren;
};

class NaHistory : public NqRefCnt {
  public:
    static NaHistory* Get(); // one reference for the caller
    void queueRecord(NaHistoryRecord* record);
    NaHistoryDatabase* getDatabase(); // no extra reference; nil when it cannot be opened
    void commit(NqEvent* event);
    void clearAll();
    using UrlProc = void (*)(const NqString& url, void* context, int32_t flags);
    void forEachUrl(UrlProc callback, void* context);
    void closeIfUnused();
    int32_t queuedCount() const { return fQueueCount + fCarriedCount; }
    static void LaunchHistoryPicker(NqEvent* responseEvent);

  private:
    NaHistory() = default;
    ~NaHistory() override;
    void dropQueue();
    void dropCarried();
    bool push(NaHistoryRecord*** list, int32_t* count, int32_t* room, NaHistoryRecord* record);

    // Visits not yet in the database, in order.
    NaHistoryRecord** fQueue = nullptr;
    int32_t fQueueCount = 0;
    int32_t fQueueRoom = 0;
    // Visits in the pending transaction, kept until it is written so that a failed write
    // queues them again.
    NaHistoryRecord** fCarried = nullptr;
    int32_t fCarriedCount = 0;
    int32_t fCarriedRoom = 0;
    NaHistoryDatabase* fDatabase = nullptr;
};
extern NaHistory* gHistory;

// Keeps the history and its database open for a client object.
struct NaHistoryHolder {
    NaHistory* fHistory = nullptr;
    NaHistoryDatabase* fDatabase = nullptr;
    void init();
    void ensureDatabase();
    void destroy();
};

class NaHistorySettings {
  public:
    enum : uint8_t { kDefaultMaxDomains = 10, kDefaultMaxEntriesPerDomain = 30 };
    // The "history" element of the handset description's "apps" (defaults without a document).
    static void Read(const NqRODom* dom, const NqRODomNode* node);
    static void setMaxDomains(int32_t n);
    static void setMaxEntriesPerDomain(int32_t n);
    static void setSimplifyDomain(bool flag);
    static uint8_t getMaxDomains();
    static uint8_t getMaxEntriesPerDomain();
    static bool getSimplifyDomain();
    static void Reset();
};

// "history-event": code in the 16-bit payload, record id in the 32-bit one.
constexpr char kNaHistoryEventName[] = "history-event";
extern uint16_t gNaHistoryEvent;
class NaHistoryEvent : public NqEvent {
  public:
    enum Code : uint16_t {
        kChanged = 1,
        kDeleteOne = 2,
        kDeleteAll = 3,
        kDeleteAllWritten = 4,
        kDeleteOneWritten = 5,
    };
    NaHistoryEvent(uint32_t target, uint16_t code, uint32_t id);
    static NaHistoryEvent* Cast(NqEvent* event);
    static bool Is(const NqEvent* event);
    uint16_t getCode() const { return getFast16(); }
    uint32_t getID() const { return getFast32(); }
};

// The store's start and stop (the init object runs them; tests call them directly).
void NaHistory_Start();
void NaHistory_Stop();
