// The engine's cache policy over the suite's segmented cache (NqCacheGlobal): what the six
// segments of an entry hold, lifetimes, priorities, eviction, the purges and the cache clock.
//
// Segments: 0 header (16 bytes), 1 body, 2 final URL when it differs from the entry's URI,
// 3 info (72 bytes), 4 server certificates, 5 suggested file name. Both small records are
// little-endian as stored. Header: request key, store time, expiry (cache clock seconds),
// content kind (16 bits), priority (0xF0-0xFF when valid), pin count. Info: lifetime,
// Last-Modified, snapshot word, charset (16 bits), HTTP status (16 bits), flags (bit 0 the
// response demands revalidation, bit 1 mark), 3 zero bytes, option word, entity tag (48 bytes,
// NUL-terminated; only tags under 32 characters are kept).
//
// Entries read from the cache file are outside input: one whose header or info segment is
// missing or of another size, whose entity tag has no NUL inside its 48 bytes, or whose
// certificate segment is not one whole encoded chain, is dropped
// and deleted, never read past its end (at the policy's start and whenever a look-up meets it).
#pragma once

#include <cstdint>

#include "browser/framework/net/cache/nq_cache.h"

struct NqMID;

using CacheHandle = NqCache::Entry*;
constexpr CacheHandle kEndOfCache = nullptr;

constexpr uint8_t kCacheValidPriorityMask = 0xF0;
constexpr uint8_t kCachePrioritySnapped = 0xF1, kCachePriorityHome = 0xF2,
                  kCachePriorityUnderHome = 0xF3, kCachePriorityOther = 0xF4;
constexpr int32_t kCacheEtagMax = 32; // tags of this length or longer are not kept

struct CacheHeader {
    uint32_t key;
    uint32_t storeTime;
    uint32_t expiry;
    uint16_t kind;
    uint8_t priority;
    uint8_t pins;
};

struct CacheInfo {
    uint32_t lifetime;
    uint32_t lastModified;
    uint32_t snapWord;
    uint16_t charset;
    uint16_t status;
    uint8_t flags; // bit 0 revalidate, bit 1 mark
    uint32_t options;
    char etag[48];
};

// The two records as stored, and read back: false when the bytes are not one whole record.
void CacheHeaderWrite(const CacheHeader* header, uint8_t out[16]);
void CacheInfoWrite(const CacheInfo* info, uint8_t out[72]);
bool CacheHeaderRead(const uint8_t* bytes, int32_t length, CacheHeader* header);
bool CacheInfoRead(const uint8_t* bytes, int32_t length, CacheInfo* info);
// An entry's records: false (the record zeroed) when the entry does not hold a whole one.
bool CacheGetHeader(CacheHandle entry, CacheHeader* header);
bool CacheGetInfo(CacheHandle entry, CacheInfo* info);
// Whether an entry holds both records whole.
bool CacheEntryIsSound(CacheHandle entry);

// A new entry for the URI (any old one deleted first), written and flushed as one record: the
// entry, or null. The priority must carry the valid mask.
CacheHandle NewCacheHandle(NqMID* uri, int32_t status, uint32_t key, NqMID* body, NqMID* finalUrl,
                           uint8_t priority, uint32_t lifetime, uint16_t kind, uint16_t charset,
                           const char* etag, uint32_t lastModified, bool revalidate,
                           uint32_t options, NqMID* certificates, NqMID* fileName);

// The server certificates (segment 4) are stored as bytes, never as the store's records (which
// hold pointers): a count of certificates (1 to 16), then for each its version byte and its
// seven texts of certstor.h's order, each a 16-bit little-endian length (0xFFFF for none) and
// the text's bytes without NUL. Encode gives null for a chain that cannot be written; Decode
// makes a new chain (not in the store) of exactly one encoded chain, else null; Valid checks.
constexpr int32_t kCacheCertsMaxChain = 16;
NqMID* CacheCertsEncode(NqMID* chain);
NqMID* CacheCertsDecode(const uint8_t* bytes, int32_t length);
bool CacheCertsValid(const uint8_t* bytes, int32_t length);

// A copy of the entry under another URI (its header with the same request key, body, info,
// certificates and file name; no final URL): the new entry, or null when an entry of the same
// key is there already (it stays as it is) or the copy cannot be written. An entry of the URI
// with another key is replaced.
CacheHandle CacheCopyEntry(CacheHandle entry, NqMID* uri);

// Reading. The blocks come with one more reference (the caller's) unless said otherwise.
NqMID* GetCacheData(CacheHandle entry); // without a reference
NqMID* GetCacheUrl(CacheHandle entry);
NqMID* GetCacheFinalUrl(CacheHandle entry);
// The entry's server certificate chain, as the certificate store holds it, with one holder
// reference of the caller's (given back with CertStoreFree); null when the entry has none.
NqMID* GetCacheCertificates(CacheHandle entry);
NqMID* GetCacheFileName(CacheHandle entry);
uint16_t GetCacheType(CacheHandle entry);
uint32_t GetCacheKey(CacheHandle entry);
int32_t GetCacheSize(CacheHandle entry);
uint32_t GetCacheLifetime(CacheHandle entry);
uint32_t GetCacheLastModified(CacheHandle entry);
uint16_t GetCacheCharset(CacheHandle entry);
int32_t GetCacheStatus(CacheHandle entry); // 200 when the info cannot be read
bool GetCacheEtag(CacheHandle entry, char* buffer, int32_t size);
bool GetCacheRevalidate(CacheHandle entry);
bool GetCacheMark(CacheHandle entry);
uint32_t GetCacheOptions(CacheHandle entry);
uint32_t GetCacheSnapVar(CacheHandle entry);
int32_t GetCacheRemaining(CacheHandle entry); // expiry - now
uint8_t GetCachePriority(CacheHandle entry);

// Writing (each stores the changed record).
void SetCacheKey(CacheHandle entry, uint32_t key);
void SetCacheExpiry(CacheHandle entry, uint32_t seconds); // now + seconds
void CacheRestamp(CacheHandle entry, int32_t seconds);   // store time now, expiry now + seconds
void SetCacheRevalidate(CacheHandle entry, bool revalidate);
void MarkCacheHandle(CacheHandle entry, bool mark);
void SetCacheSnapVar(CacheHandle entry, uint32_t word);
void SetCacheLastModified(CacheHandle entry, uint32_t time);
void SetCacheEntryPriority(CacheHandle entry, uint8_t priority);

// Finding: the entry only when its key equals the key.
CacheHandle FindCacheHandle(NqMID* uri, uint32_t key);
CacheHandle FindCacheHandleByName(const char* uri, uint32_t key);
CacheHandle FirstCacheHandle();
CacheHandle NextCacheHandle(CacheHandle entry);
CacheHandle FindFreshCacheHandle(NqMID* uri, uint32_t key, bool allowExpired);
// The entry of the URI and key to ask the network about, with its Last-Modified (0 none): any
// entry with any set; otherwise, with freshUnlessRevalidating, a stale one only when it demands
// revalidation. Snapped entries (saved pages) only with snapped set.
CacheHandle CacheFindForRevalidation(NqMID* uri, uint32_t key, bool freshUnlessRevalidating,
                                     bool snapped, bool any, uint32_t* lastModified);
void CacheExpireIfModified(CacheHandle entry, uint32_t time);
void CachePin(CacheHandle entry);
void CacheUnpin(CacheHandle entry);
bool handleIsSnapped(CacheHandle entry);
bool CacheIsRemovable(CacheHandle entry);

// Removing: FreeCacheHandle refuses (0) an entry that is not removable or is snapped.
int32_t FreeCacheHandle(CacheHandle entry);
int32_t CachePurgeStale();                   // bytes freed
int32_t CachePurgeRemovable();               // every removable entry: bytes freed
int32_t CacheInvalidatePrefix(const char* url); // absolute URLs only
int32_t CacheInvalidateObject(const char* url);
int32_t CacheEvictOne(int32_t level);        // the size freed, 0 when nothing could go
int32_t CacheWriteChecked();                 // evicts at level 4 while the limits are passed

// Space for the memory manager: stale entries first (at level 2 or below that is all when it
// freed anything), then removable entries with a body by priority value (highest first) and
// age (oldest first), the home page only above level 3, until the bytes wanted are freed; then
// one eviction more when they are not. The bytes freed; a call made while one runs answers 0.
int32_t CacheReclaim(int32_t bytes, int32_t level);
// The memory manager's reclaimer at level 2: whether anything was freed. It frees nothing while
// the cache's entries are held (a walk or a cache call under way), so a reclaim inside an
// allocation never deletes an entry someone is walking.
bool CacheReclaimHook(int32_t bytes);
// The network layer's purge at a memory-pressure level (its reclaim hook's kinds 2 to 4): as
// much as a reclaim at that level gives (CacheReclaim with no bound on the bytes wanted), so at
// level 2 or below the stale entries alone when there are any. Like the reclaimer it frees
// nothing while the cache's entries are held. The bytes freed.
int32_t CachePurge(int32_t level);

// The clock: seconds since 1970 (the device's time unless a test sets a clock). A clock set
// more than 60 s back purges every removable entry; every setting then purges stale ones.
uint32_t CacheClockNow();
void CacheSetClockSource(uint32_t (*now)()); // also forgets a network time
void CacheClockSet(uint32_t seconds);
void CacheClockChanged(uint32_t seconds);

// The cache brought within "phone:cache.maxspace" and "phone:cache.maxentries": entries
// without certificates are kept in order of importance (lowest priority value, newest first
// among equal ones) while each fits in the bytes left and entries are left; every other entry
// is deleted, every entry with certificates too. Saved pages and entries in use (pinned, or
// their key or body held elsewhere) stay. The entries deleted.
int32_t CacheRebalance();
// Called by the device port right after it ran CacheRebalance; nothing more is done.
void CacheNotifyRebalanced();

// A bearer came up or changed: the mark bit of every entry is cleared. The entries changed.
int32_t CacheClearMarks();

// The policy's start: every entry's records checked once (broken ones deleted); an empty cache
// starts its counters' clock afresh.
void CachePolicyInit();

// Two values other layers keep in the cache's counters (NqCacheGetGlobals): 0 while the cache
// does not run; a setting then does nothing.
uint32_t CacheGetSavedWord();
void CacheSetSavedWord(uint32_t word);
uint16_t CacheGetSavedShort();
void CacheSetSavedShort(uint16_t value);

// Purges: every entry (snapped ones stay), and the entries of one content kind, or every
// removable entry for -1. The bytes freed.
int32_t ClearCache();
int32_t CachePurgeKind(int32_t kind);

// Revalidation listeners (at most 4): each hears the body of every entry an invalidation
// removes (CacheInvalidateObject, CacheInvalidatePrefix). The policy's start clears them.
using CacheRevalListener = void (*)(NqMID* body);
void CacheRegisterRevalListener(CacheRevalListener listener);
void CacheUnregisterRevalListener(CacheRevalListener listener);
void CacheClearRevalListeners();
void CacheTellRevalListeners(NqMID* body);

// By URL: the priority of the URL's entry (the valid mask required; 0xF2 the highest kept), and
// the entry of a URL and request key marked used (restamped with its remaining lifetime).
void SetCachePriority(const char* url, uint8_t priority);
void TouchCacheUrl(NqMID* url, uint32_t postKey);

// The cache layer's start and stop (the cache service at level 2001; the start registers the
// reclaimer with the memory manager, the stop removes it), and the cache's make-room call: one
// entry of the policy's choice freed at level 2 (1 when one was freed).
void CacheLayerStart();
void CacheLayerStop();
int32_t FreeCacheHandle();
