// The file manager's cache of file facts: per path, the file status, the category status of a
// folder and the MIME type of the name, each asked of the file layer once until a storage or
// category change flushes the cache. One global cache, reached through static accessors that
// lock its mutex, so that any thread of the suite may call them. Its items age and are given
// back to the suite heap through a memory reclaimer, never while an accessor or a scan holds
// the cache.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/text/nq_string.h"

// The system notification bit of a change of the storage (a card put in or taken out).
constexpr uint32_t kNqStorageChangeBit = 0x08;

void NqFileDataCache_Start();
void NqFileDataCache_Stop();

class NqFileDataCache : public NqEventSink {
  public:
    enum : int32_t { kMimeRing = 10, kItemBytes = 44, kGrowStep = 16 };

    // Marks the cache busy while it lives (a scan over many rows, or one accessor): a reclaim
    // that arrives meanwhile frees nothing. Nests; the destructor restores the flag it found.
    class FlagGuard : public NqStackCleanup {
      public:
        explicit FlagGuard(uint8_t* flag);
        ~FlagGuard() override;
        FlagGuard(const FlagGuard&) = delete;
        FlagGuard& operator=(const FlagGuard&) = delete;

      private:
        uint8_t* fFlag;
        uint8_t fWas;
    };

    // Holds the cache's mutex and its busy flag for a scan of many paths.
    class ScanHold : public NqStackCleanup {
      public:
        ScanHold();
        ~ScanHold() override;
        ScanHold(const ScanHold&) = delete;
        ScanHold& operator=(const ScanHold&) = delete;

      private:
        uint8_t* fFlag = nullptr;
        uint8_t fWas = 0;
    };

    // The file status result (negative on failure; cached, so a failure stays until a flush);
    // the record is copied out only on success.
    static int32_t FileStat(const char* path, NqFsStatus* out);
    static int32_t FileStat(const NqString& path, NqFsStatus* out);
    // True with the record when the path's category status can be read.
    static bool CategoryStat(const char* path, NqFsStatus* out);
    static bool CategoryStat(const NqString& path, NqFsStatus* out);
    // True with the MIME type of the file name; false (out empty) when its extension has none.
    static bool MimeType(const char* path, NqString* out);
    static bool MimeType(const NqString& path, NqString* out);
    static void AddListener(uint32_t sinkID);
    static void RemoveListener(uint32_t sinkID);
    static void Flush();
    // The cache, or nil (reported) when it is not running.
    static NqFileDataCache* Get();
    // The memory reclaimer registered with the suite heap.
    static int32_t ReclaimMemory(int32_t bytes, int32_t severity, void* user);
    // Items held (for diagnostics).
    static int32_t ItemCount();

    bool HandleEvent(NqEvent* event) override;

    // Start and stop of the cache's init object (level 3000).
    static void Start();
    static void Stop();

    NqFileDataCache(const NqFileDataCache&) = delete;
    NqFileDataCache& operator=(const NqFileDataCache&) = delete;

  private:
    friend void NqFileDataCache_Start();
    friend void NqFileDataCache_Stop();
    struct Item;
    NqFileDataCache();
    ~NqFileDataCache() override;
    Item* lookup(const char* path);
    int32_t reclaim(int32_t amount, int32_t severity);
    void freeItem(int32_t slot);
    int32_t fileStat(Item* item, NqFsStatus* out);
    bool categoryStat(Item* item, NqFsStatus* out);
    bool mimeType(Item* item, NqString* out);
    template <typename F> static auto WithItem(const char* path, F body, decltype(body(nullptr)) fail);

    Item** fItems = nullptr;
    int32_t fCount = 0;
    int32_t fCapacity = 0;
    uint16_t fNextMime = 0;
    NqString fMimeRing[kMimeRing];
    uint32_t fTimeNow = 1;
    uint32_t fTimeOld = 0;
    int32_t fLastFoundPoint = -1;
    uint8_t fPreventReclaim = 0;
};

// The start and stop the init object calls (also for tests that start the cache by hand).
void NqFileDataCache_Start();
void NqFileDataCache_Stop();
