// Saved pages: the list of pages kept for offline viewing, in the record database "NqSSDB"
// (fields "meta", "name", "url", "postdata", "wmlvars"), the storage budget that all saved pages
// share, the date display settings, and the calls the engine's saved-page code makes. The
// page's content stays in the browser cache, marked with the page's sequence number, which is
// the id of its record.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event.h"
#include "browser/framework/text/nq_string.h"

struct NqMID;

// 8 bytes, in the CPU's byte order.
struct NaSnapshotMetaData {
    uint16_t reserved; // kept 0
    uint16_t flags;
    uint32_t time; // creation or update, seconds since 1970
};
static_assert(sizeof(NaSnapshotMetaData) == 8);

enum : uint16_t { kSSFlagRoot = 2, kSSFlagProtected = 4, kSSFlagShowDate = 8 };
enum : uint32_t { kSSIDRoot = 0 };

enum NaSnapshotError : int32_t {
    kOk = 0,
    kErrDatabase = 1,
    kErrNameUsed = 2,
    kErrInvalidName = 3,
    kErrReadOnly = 4,
    kErrNotFound = 6,
    kErrTooMany = 7,
    kErrProtected = 8,
    kErrPostDataTooLarge = 9,
    kErr_COUNT = 10,
};

enum NaSnapshotStatus : int32_t {
    kSnapStsSaved = 0,
    kSnapStsNoRoom = 2,
    kSnapStsTooLarge = 3,
    kSnapStsPuntError = 4,
    kSnapStsNoPage = 5,
    kSnapSts_COUNT = 6,
};

constexpr int32_t kSnapshotBudgetBytes = 51200;
constexpr int32_t kSnapshotBudgetEntries = 100;
constexpr int32_t kSnapshotMaxPages = 10;
constexpr int32_t kSnapshotMaxPostData = 2048;
constexpr char kSnapshotDBName[] = "NqSSDB";

// The saved-pages store's quota in bytes as the file categories report it: the whole budget.
int32_t NqSavedPagesQuota();

// How dates show beside page names ("app:snapshot.date-*", read once each).
class NaSnapshotDateSettings {
  public:
    int32_t position(); // 0 date first, 1 after the name
    int32_t show();     // 0..3; 1 and 2: new pages show their date
    const NqString& format();

  private:
    int32_t fPosition = -1;
    int32_t fShow = -1;
    NqString fFormat;
    bool fFormatRead = false;
};

class NaSnapshotItem {
  public:
    NaSnapshotItem();
    NaSnapshotItem(const NaSnapshotItem& other);
    NaSnapshotItem& operator=(const NaSnapshotItem& other);
    ~NaSnapshotItem();

    int32_t load(uint32_t id);
    int32_t loadByPath(const char* path);
    int32_t add();
    int32_t update();
    int32_t remove();

    void setName(const char* text); // trimmed
    void setUrl(const char* text) { fUrl.set(text); }
    void setProtected(bool flag) { setFlag(kSSFlagProtected, flag); }
    void setShowDate(bool flag) { setFlag(kSSFlagShowDate, flag); }
    void touch();
    void setTime(uint32_t seconds) { fMeta.time = seconds; }
    // Takes one reference of the caller's (nil clears).
    void setPostData(NqMID* data);
    void setWmlVars(NqMID* vars);

    uint32_t getID() const { return fID; }
    bool isRoot() const { return fID == kSSIDRoot; }
    uint16_t getFlags() const { return fMeta.flags; }
    uint32_t getTime() const { return fMeta.time; }
    bool isProtected() const { return fMeta.flags & kSSFlagProtected; }
    bool showsDate() const { return fMeta.flags & kSSFlagShowDate; }
    const NqString& getName() const { return fName; }
    const NqString& getUrl() const { return fUrl; }
    NqMID* getPostData() const { return fPostData; }
    NqMID* getWmlVars() const { return fWmlVars; }

    static int32_t GetCount();
    int32_t getChildCount() const;
    int32_t getChildAt(int32_t index, NaSnapshotItem* out) const;
    void getMungedUrl(NqString* out) const;
    void getDisplayName(NqString* out, NaSnapshotDateSettings* settings) const;
    void getDateString(NqString* out, NaSnapshotDateSettings* settings) const;

    // Live items (the database stays open while there is one).
    static int32_t LiveCount();
    // Whether "NqSSDB" opens (or is open).
    static bool StoreAvailable();

  private:
    void setFlag(uint16_t flag, bool on);
    void clearHandles();
    int32_t writeFields(class NqDBRecord* record) const;

    uint32_t fID = kSSIDRoot;
    NaSnapshotMetaData fMeta{0, kSSFlagRoot, 0};
    NqString fName;
    NqString fUrl;
    NqMID* fPostData = nullptr;
    NqMID* fWmlVars = nullptr;
};

// The budget all saved pages share.
class NaSnapshotUsage {
  public:
    static void init();
    static void consume(int32_t bytes, int32_t entries);
    static bool fits(int32_t bytes, int32_t entries);
    static int32_t getUsedBytes();
    static int32_t remainingBytes();
    static int32_t remainingEntries();
    static void Reset();
};

// "snapshot" events: the code in the 16-bit payload.
constexpr char kNaSnapshotEventName[] = "snapshot";
extern uint16_t gNaSnapshotEvent;
enum NaSnapshotEventCode : uint16_t {
    kSnapEvtRequestDone = 0,
    kSnapEvtSave = 1,
    kSnapEvtUpdate = 2,
    kSnapEvtTick = 3,
    kSnapEvtSaveDone = 4,
    kSnapEvtUpdateDone = 5,
};
constexpr char kNaSnapshotEventStatus[] = "fr.NaSnapshotEvent";
NqEvent* NaSnapshotEventNew(uint32_t target, uint16_t code);
bool NaSnapshotEventIs(const NqEvent* event);

// The saved-page framework calls of the engine.
NqMID* SnapshotFrameworkGetPostData(uint32_t id); // one reference, or nil
void SnapshotFrameworkReleaseUsage(int32_t bytes, int32_t entries);
bool SnapshotFrameworkValidate(NqMID* munged, uint32_t id);
bool SnapshotFrameworkFits(int32_t bytes, int32_t entries);
// The sequence of a saved page is the id of its record: whether one is known (a page's record
// holds it), forgetting one (its record goes, protected or not: its cache data is gone), and
// whether the store that keeps saved pages can be opened.
bool SnapshotFrameworkIsKnown(uint32_t sequence);
void SnapshotFrameworkForget(uint32_t sequence);
bool SnapshotFrameworkStoreAvailable();
// Where the running capture hears of its engine requests (set while one runs).
using NaSnapshotRequestProc = void (*)(int32_t status);
void SnapshotFrameworkSetRequestProc(NaSnapshotRequestProc proc);
void SnapshotFrameworkRequestDone(int32_t status);
void SnapshotFrameworkRequestFailed();

// The engine's side of a captured page (the glue's page record, carried as "newsnapcontext") and
// of an update, as the engine's glue installs it when it starts (TVSnapshotInstall): the
// applications reach the engine only through it, so programs that link the applications
// without the engine still link. Without it a page has no URL or title, saving one fails (4)
// and an update is refused.
class NqRefCnt;
struct NaSnapshotEngine {
    void (*getUrl)(NqRefCnt* page, NqString* out);
    void (*getTitle)(NqRefCnt* page, NqString* out);
    NqMID* (*getRequestData)(NqRefCnt* page); // without a new reference
    NqMID* (*getVars)(NqRefCnt* page);        // without a new reference
    void (*estimate)(NqRefCnt* page, int32_t* bytes, int32_t* entries);
    int32_t (*save)(NqRefCnt* page, uint32_t sequence); // the engine's saving status
    bool (*reload)(const char* munged, int32_t* requests);
};
void NaSnapshotSetEngine(const NaSnapshotEngine* engine); // null: none
const NaSnapshotEngine* NaSnapshotGetEngine();            // never null

// The status a saving would get for a page of that size: 3 beyond the whole budget, 2 when the
// remaining budget or the file system has no room, else 0.
int32_t NaSnapshotCheckSize(int32_t bytes, int32_t entries);

void NaSnapshot_Start();
void NaSnapshot_Stop();
