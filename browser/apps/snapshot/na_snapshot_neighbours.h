// What the saved pages use of neighbours built elsewhere: the engine's saved-page code (the
// recount of stored pages at start, whether the cache still holds a page) and the free-space
// check. na_snapshot_standin.cpp gives each its least
// form until its owner lands.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"

// Munged URLs ("snap://SEQUENCE/?URL", SnapshotMungeUrl, SnapshotUrlGetSequence) and deleting a
// saved page's cache data (SnapshotDelete): the engine's saved-page code.
#include "browser/engine/framework/snapshot/snapshot.h"

class NqString;
struct NqMID;

// Consumes the budget of every stored saved page (through SnapshotFrameworkReleaseUsage).
void SnapshotRecount();
// Whether the cache still holds the saved page of the sequence.
bool SnapshotIsStored(uint32_t sequence);
// Stores a page's compiled document under the sequence: 0 saved, 4 failed.
int32_t SnapshotStorePage(uint32_t sequence, const void* bytes, int32_t length);
// The stored document of the sequence as a new handle; nil when the cache no longer holds it.
NqMID* SnapshotReadPage(uint32_t sequence);

// The page a save works on, carried as "newsnapcontext" (a counted reference): its URL, title
// (the default page name), post data and WML variables (new references, or nil), the page's
// size in bytes and cache entries, and storing the page under a sequence (0 saved, 2 no room, 4
// failed). The engine's page record gives one (NaSnapshotContextOfPage, na_snapshot_context.cpp);
// the SnapshotContext* calls read any.
class NqRefCnt;
class TVSnapshotPage;
class NaSnapshotContext : public NqRefCnt {
  public:
    virtual void getUrl(NqString* out) = 0;
    virtual void getTitle(NqString* out) = 0;
    virtual NqMID* getPostData() = 0;
    virtual NqMID* getWmlVars() = 0;
    virtual void getSize(int32_t* bytes, int32_t* entries) = 0;
    virtual int32_t store(uint32_t sequence) = 0;
};
// A new context over the engine's record of a page (one more reference on it); nil for none.
NaSnapshotContext* NaSnapshotContextOfPage(TVSnapshotPage* page);
void SnapshotContextGetUrl(NqRefCnt* context, NqString* out);
void SnapshotContextGetTitle(NqRefCnt* context, NqString* out);
NqMID* SnapshotContextGetPostData(NqRefCnt* context);
NqMID* SnapshotContextGetWmlVars(NqRefCnt* context);
void SnapshotContextGetSize(NqRefCnt* context, int32_t* bytes, int32_t* entries);
int32_t SnapshotContextStore(NqRefCnt* context, uint32_t sequence);
// Starts reloading a saved page by its munged URL: false when refused; *requests the number
// of engine requests still to come (each reported through SnapshotFrameworkRequestDone).
bool SnapshotReload(const char* munged, int32_t* requests);
