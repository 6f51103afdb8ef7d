// Category folders of fuzzed entries through the file manager's rows: the input names files
// (any bytes, nested folders by "/"), their sizes and a MIME extension map; the folder is listed
// in batches to its end with and without a filter, sorted every way, and every row read back.
// No row may name a path outside the folder, every file row with a status must be one of the
// files made (the others disabled), and
// the heap must stay sound with nothing left queued.
#include <cstdint>
#include <cstring>

#include "browser/apps/ams/NqCategoryDatasourceManager.h"
#include "browser/apps/ams/NqCategoryEntry.h"
#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/finder/NqFolderFilter.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/content/nq_caching_data_source.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/storage/posix/nq_mime_map.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

const char kFolder[] = "/Photos/fz";
const char kMap[] = "/sys/mimeext.map";
constexpr int32_t kMaxFiles = 24;

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqFileDataCache_Start();
}

struct Input {
    const uint8_t* p;
    const uint8_t* end;
    uint8_t byte() { return p < end ? *p++ : 0; }
    size_t left() const { return size_t(end - p); }
};

char g_made[kMaxFiles][kNqFsMaxPath];
int32_t g_count;

bool made(const char* path) {
    for (int32_t i = 0; i < g_count; i++)
        if (std::strcmp(g_made[i], path) == 0) return true;
    return false;
}

// A path inside the folder: below it, no "." or ".." component, no empty one.
bool inside(const NqString& path) {
    size_t n = std::strlen(kFolder);
    const char* p = path.text();
    if (std::strncmp(p, kFolder, n) != 0 || p[n] != '/') return false;
    for (const char* c = p + n; *c;) {
        const char* next = std::strchr(c + 1, '/');
        size_t len = next ? size_t(next - c - 1) : std::strlen(c + 1);
        if (len == 0 || (len == 1 && c[1] == '.') || (len == 2 && c[1] == '.' && c[2] == '.'))
            return false;
        if (!next) break;
        c = next;
    }
    return true;
}

void drain() {
    for (int i = 0; i < 100000 && NqEvent_DispatchOne(); i++) {
    }
}

void check_rows(NqCategoryDatasourceManager* m) {
    NqCachingDataSource* rows = m->getEntries();
    if (!rows) __builtin_trap();
    for (int32_t r = 0; r < rows->getRowCount(); r++) {
        auto* e = static_cast<NqCategoryEntry*>(rows->entryAt(r));
        if (!e) __builtin_trap();
        if (e->fByte == NqCategoryEntry::kStaticRow) continue;
        if (!inside(e->fPath)) __builtin_trap();
        // A file row with a status is one of the files made; one the layer cannot stat (a name
        // it keeps but cannot list back) is disabled and has none.
        bool hasStatus = e->fFlags & NqCategoryEntry::kHasStatus;
        if (e->fByte == NqCategoryEntry::kFileRow && hasStatus && !made(e->fPath.text()))
            __builtin_trap();
        if (e->fByte == NqCategoryEntry::kFileRow && !hasStatus &&
            !(e->fFlags & NqCategoryEntry::kDisabled))
            __builtin_trap();
        NqString s;
        for (int32_t k = 0; k < 8; k++) rows->getString(&s, k, r);
        for (int32_t k = 0; k < 13; k++) rows->getInteger(k, r);
    }
    rows->Release();
    NqToggleSorter::Compare orders[] = {NqCategoryCompareName, NqCategoryCompareDate,
                                        NqCategoryCompareSize, NqCategoryCompareType,
                                        NqCategoryCompareName};
    for (NqToggleSorter::Compare c : orders) {
        m->SetSorter(c);
        NqToggleSorter* s = m->getSorter();
        int32_t n = s->getRowCount();
        // Every row once: the order is a permutation of the entries.
        uint8_t seen[kMaxFiles * 2 + 8] = {};
        for (int32_t r = 0; r < n; r++) {
            int32_t src = s->mapRow(r);
            if (src < 0 || src >= int32_t(sizeof seen) || seen[src]++) __builtin_trap();
        }
        s->Release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    Input in{data, data + size};
    // The map: a length byte, then that many bytes of "mimeext.map".
    size_t mapLength = in.byte();
    if (mapLength > in.left()) mapLength = in.left();
    int32_t fd = NqFsOpen(kMap, 770);
    if (fd >= 0) {
        if (mapLength) NqFsWrite(fd, in.p, int32_t(mapLength));
        NqFsClose(fd);
    }
    in.p += mapLength;
    NqFsMimeMap_Load();
    // Files: a length byte, the name's bytes, a size byte.
    g_count = 0;
    while (in.left() > 1 && g_count < kMaxFiles) {
        size_t n = in.byte() % 40;
        if (n > in.left()) n = in.left();
        char path[kNqFsMaxPath];
        size_t at = std::strlen(kFolder);
        std::memcpy(path, kFolder, at);
        path[at++] = '/';
        for (size_t i = 0; i < n; i++) path[at++] = char(in.p[i] ? in.p[i] : '_');
        path[at] = '\0';
        in.p += n;
        int32_t bytes = in.byte();
        if (made(path)) continue;
        int32_t file = NqFsOpen(path, 770);
        if (file < 0) continue; // the file layer refuses the name
        static const char kFill[256] = {};
        NqFsWrite(file, kFill, bytes);
        NqFsClose(file);
        std::strcpy(g_made[g_count++], path);
    }
    NqFileDataCache::Flush();
    NqFsStatus status{};
    NqFileDataCache::CategoryStat("/Photos", &status);
    NqFolderFilter* images = new NqFolderFilter(0, size & 1 ? 100 : 0);
    images->addMimePrefix("image/");
    for (int pass = 0; pass < 3; pass++) {
        auto* m = new NqCategoryDatasourceManager(kFolder, status, pass == 1 ? images : nullptr,
                                                  nullptr, pass, "pick");
        drain();
        if (m->IsListing()) __builtin_trap();
        check_rows(m);
        m->Release();
        drain();
    }
    images->Release();
    for (int32_t i = 0; i < g_count; i++) NqFsDelete(g_made[i]);
    NqFsDelete(kMap);
    NqFsMimeMap_Load();
    NqFileDataCache::Flush();
    if (!NqHeapCheck()) __builtin_trap();
    return 0;
}
