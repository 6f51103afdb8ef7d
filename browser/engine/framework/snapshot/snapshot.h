// Saved pages in the network cache: a page saved for offline reading keeps its document and
// every resource it needs as persistent, pinned cache entries under URLs of its own,
// "snap://" SEQUENCE "/?" URL. This layer names those entries, stores, counts, refreshes and
// drops them; the saved-pages application keeps the list of pages, their request data and the
// budget (NaSnapshot.h).
//
// Snapshot word of a cache entry: bits 0-28 the sequence, bit 30 refresh pending, bit 31 the
// page's own document (its root entry); 0 for an entry of no saved page.
#pragma once

#include <cstdint>

#include "browser/engine/framework/cache/cache_policy.h"

struct NqMID;
class NqString;

constexpr uint32_t kSnapSequenceMask = 0x1FFFFFFF;
constexpr uint32_t kSnapRefreshBit = 0x40000000, kSnapRootBit = 0x80000000;
constexpr uint8_t kSnapPrioritySaved = 241, kSnapPriorityDemoted = 245;
constexpr int32_t kSnapRefreshLifetime = 2592000; // 30 days, for a refreshed document

// Statuses of a saving: 0 saved, 1 a part refused as not cacheable and nothing saved, 2 the
// saved-pages store refused (budget or storage), 4 failed without a store.
enum SnapshotSaveStatus : int32_t {
    kSnapSaveOk = 0,
    kSnapSaveNotCacheable = 1,
    kSnapSaveStoreFailed = 2,
    kSnapSaveFailed = 4,
};

// Text form of the URLs (outside input: never read past the text's NUL).
// Whether the URL may be munged: it begins, in any case, with "http://", "https://" or
// "proxys://".
bool SnapshotCanMunge(const char* url);
// Parses a munged URL: "snap://" then decimal digits, then "/?", "?" or "/" (either may be
// missing). The sequence (0 when no digits, or when it is not a 29-bit number above 0) and the
// plain URL's start inside the text. False when the text does not begin with "snap://".
bool SnapshotParseUrl(const char* url, uint32_t* sequence, const char** plain);
// A saved page's URL is shown only when it parses, its sequence is a valid one and its plain
// URL is one that could have been munged.
bool SnapshotUrlIsValid(const char* url);
void SnapshotMungeUrl(const char* url, uint32_t sequence, NqString* out); // "" when it cannot
uint32_t SnapshotUrlGetSequence(const char* munged);

// Handle forms. New handles carry one reference, the caller's.
NqMID* SnapshotMungeUrl(NqMID* url, uint32_t sequence);
NqMID* SnapshotUnmungeUrlOnly(NqMID* url);
NqMID* SnapshotUnmungeUrl(NqMID* url); // the plain URL, or the URL with one more reference
bool SnapshotIsMunged(NqMID* url);     // begins with "snap://" (case-sensitive)
uint32_t SnapshotUrlGetSequence(NqMID* munged);
NqMID* SnapshotRemungeUrl(NqMID* url, NqMID* munged);

// The cache key of the entries of a sequence: the method of the request the application
// stored for it (GET), or 1 + the checksum of its post data.
uint32_t SnapshotRequestKey(uint32_t sequence);

// Entries.
CacheHandle SnapshotCreateEntry(uint32_t sequence, NqMID* url, NqMID* body, uint16_t kind,
                                int32_t status, bool isRoot, uint32_t flags, uint32_t extra);
void SnapshotSetSequence(CacheHandle entry, uint32_t sequence, bool refresh);
void SnapshotSetRootSequence(CacheHandle entry, uint32_t sequence, bool refresh);
void SnapshotReleaseHandle(CacheHandle entry);
// What an entry counts in the usage totals: its size in the cache file once written there (the
// same when it is counted in and when it is given back), else its size in memory.
int32_t SnapshotEntrySize(CacheHandle entry);
void SnapshotReleaseSequence(uint32_t sequence, int32_t* bytes, int32_t* entries);
void SnapshotDelete(uint32_t sequence);
CacheHandle SnapshotFindEntry(NqMID* munged);
CacheHandle SnapshotFindEntryByName(const char* munged);
bool SnapshotMarkForRefresh(NqMID* munged);
// The body (one more reference), content kind, options word and extra word of the saved entry
// of a munged URL; false when the URL is not a valid saved-page URL, its sequence is unknown
// to the application, or the cache holds no entry.
bool SnapshotLoadUrl(NqMID* munged, NqMID** body, uint16_t* kind, uint32_t* options,
                     uint32_t* extra);
// With countOnly the number of entries waiting for a refresh; else the refresh requests
// started (snapshot_reload.cpp): a page's document fetched again, or a placeholder alone.
int32_t SnapshotRefreshPending(bool countOnly);
// Refreshes the saved page of a munged URL (its plain URL fetched again past the cache, with
// the post data the application keeps for it, then its placeholders): false when the URL is
// no valid saved-page URL, the application does not know the sequence, the cache holds no
// document of it or no request could start. *requests: how many requests the application
// hears of through SnapshotFrameworkRequestDone (0 stored, 2 no room) or
// SnapshotFrameworkRequestFailed (no new document: the saved copy stays as it was).
bool SnapshotReload(const char* munged, int32_t* requests);
// Whether the cache holds the document (root entry) of the sequence's saved page.
bool SnapshotIsStored(uint32_t sequence);
void SnapshotStartupCheck();

// Snaps the resources that a saved document (compiled WML/XHTML, or a style sheet) refers to
// under its sequence: re-used, copied from the cache's plain entries, or empty placeholders
// marked for a refresh; *bytes and *entries what it added (not yet counted in the totals). -1
// when the budget refused one (the walk stops there), else 0.
int32_t SnapshotSnapResources(uint32_t sequence, CacheHandle root, int32_t* bytes,
                              int32_t* entries);

// One resource the page loaded (the engine's list of loads): its URL and body, its content
// kind and HTTP status (low 15 bits), the load's flags (0x1 not cacheable) and its record's
// (hasRecord false: the record is missing; 0x1 not cacheable, 0x8 skipped).
struct SnapshotLoad {
    NqMID* url;
    NqMID* body;
    uint16_t kind;
    int32_t status;
    uint32_t flags;
    bool hasRecord;
    uint32_t recordFlags;
    uint32_t extra;
};
constexpr uint32_t kSnapLoadNotCacheable = 0x1, kSnapLoadSkipped = 0x8;

// Saves a page under the sequence: its document (unless resourcesOnly) and every load; the
// munged page URL, or null with *status 1, 2 or 4 and no entry of the sequence left.
NqMID* SnapshotSave(uint32_t sequence, bool resourcesOnly, NqMID* pageUrl,
                    const SnapshotLoad* loads, int32_t loadCount, NqMID* pageBody, uint16_t kind,
                    uint32_t flags, uint32_t extra, int32_t* status);
void SnapshotEstimate(bool resourcesOnly, NqMID* pageUrl, const SnapshotLoad* loads,
                      int32_t loadCount, NqMID* pageBody, int32_t* bytes, int32_t* entries);

// The engine's global block: allocated, fixed and cleared, published as browser_globals_ptr.
void BrowserGlobalsCreate();
void BrowserGlobalsFree();
