// Least forms of the saved pages' neighbours: the engine's saved-page code keeps each stored
// page's document in a file "/sys/snap-SEQUENCE.page" of its own (deleting the file is the
// page's cache data going). The engine's cache side of saved pages asks the application for
// sequences through a least registry, the file "/sys/snap-sequences" (one decimal sequence a
// line), until the application hands them out from its own records.
// Waits for the browser engine core.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/apps/snapshot/na_snapshot_neighbours.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_mid.h"

namespace {
// Sequences whose cache data is gone (a test marks them).
uint32_t gGone[16];
int32_t gGoneCount = 0;

void page_path(uint32_t sequence, char out[64]) {
    std::snprintf(out, 64, "/sys/snap-%u.page", unsigned(sequence));
}
} // namespace

int32_t SnapshotStorePage(uint32_t sequence, const void* bytes, int32_t length) {
    char path[64];
    page_path(sequence, path);
    NqFsDelete(path);
    int32_t fd = NqFsOpen(path, kNqFsWriteOnly | kNqFsCreate);
    if (fd < 0) return kSnapStsPuntError;
    bool ok = length <= 0 || NqFsWrite(fd, bytes, length) == length;
    NqFsClose(fd);
    if (!ok) NqFsDelete(path);
    return ok ? kSnapStsSaved : kSnapStsPuntError;
}

NqMID* SnapshotReadPage(uint32_t sequence) {
    if (!SnapshotIsStored(sequence)) return nullptr;
    char path[64];
    page_path(sequence, path);
    NqFsStatus st;
    if (NqFsStat(path, &st) != kNqFsErrOk || st.size < 0) return nullptr;
    int32_t fd = NqFsOpen(path, kNqFsReadOnly);
    if (fd < 0) return nullptr;
    NqMID* mid = NqMidAlloc(st.size, 0);
    bool ok = mid && (st.size == 0 || NqFsRead(fd, NqMidLock(mid), st.size) == st.size);
    if (mid) NqMidUnlock(mid);
    NqFsClose(fd);
    if (!ok && mid) NqMidUnref(mid);
    return ok ? mid : nullptr;
}
void SnapshotRecount() {}

namespace {
constexpr char kRegistry[] = "/sys/snap-sequences";
constexpr int32_t kRegistryMax = 64;

int32_t read_registry(uint32_t out[kRegistryMax]) {
    int32_t fd = NqFsOpen(kRegistry, kNqFsReadOnly);
    if (fd < 0) return 0;
    char text[kRegistryMax * 11 + 1];
    int32_t n = NqFsRead(fd, text, int32_t(sizeof text - 1));
    NqFsClose(fd);
    text[n > 0 ? n : 0] = 0;
    int32_t count = 0;
    for (char* p = text; *p && count < kRegistryMax;) {
        char* end;
        unsigned long v = std::strtoul(p, &end, 10);
        if (end == p) break;
        if (v > 0 && v <= 0x1FFFFFFF) out[count++] = uint32_t(v);
        p = *end ? end + 1 : end;
    }
    return count;
}

bool write_registry(const uint32_t* list, int32_t count) {
    char text[kRegistryMax * 11 + 1];
    int32_t n = 0;
    for (int32_t i = 0; i < count; i++)
        n += std::snprintf(text + n, sizeof text - size_t(n), "%u\n", unsigned(list[i]));
    NqFsDelete(kRegistry);
    int32_t fd = NqFsOpen(kRegistry, kNqFsWriteOnly | kNqFsCreate);
    if (fd < 0) return false;
    bool ok = n == 0 || NqFsWrite(fd, text, n) == n;
    NqFsClose(fd);
    return ok;
}
} // namespace

uint32_t SnapshotFrameworkNewSequence() {
    uint32_t list[kRegistryMax];
    int32_t count = read_registry(list);
    if (count == kRegistryMax) return 0;
    uint32_t next = 1;
    for (int32_t i = 0; i < count; i++)
        if (list[i] >= next) next = list[i] + 1;
    if (next > 0x1FFFFFFF) return 0;
    list[count++] = next;
    return write_registry(list, count) ? next : 0;
}

bool SnapshotFrameworkIsKnown(uint32_t sequence) {
    uint32_t list[kRegistryMax];
    int32_t count = read_registry(list);
    for (int32_t i = 0; i < count; i++)
        if (list[i] == sequence) return true;
    return false;
}

void SnapshotFrameworkForget(uint32_t sequence) {
    uint32_t list[kRegistryMax];
    int32_t count = read_registry(list), kept = 0;
    for (int32_t i = 0; i < count; i++)
        if (list[i] != sequence) list[kept++] = list[i];
    if (kept != count) write_registry(list, kept);
    char path[64];
    page_path(sequence, path);
    NqFsDelete(path);
}

bool SnapshotFrameworkStoreAvailable() {
    return true;
}

bool SnapshotIsStored(uint32_t sequence) {
    for (int32_t i = 0; i < gGoneCount; i++)
        if (gGone[i] == sequence) return false;
    char path[64];
    page_path(sequence, path);
    return NqFsStat(path, nullptr) == kNqFsErrOk;
}

void snapshot_standin_mark_gone(uint32_t sequence) {
    if (gGoneCount < 16) gGone[gGoneCount++] = sequence;
}

void snapshot_standin_reset() {
    gGoneCount = 0;
}

// A page in its least form for the saved pages' tests: the URL, title, document and size a
// caller gave (snapshot_standin_context); storing it keeps the document as the page's stored
// copy.
namespace {
class PageContext : public NaSnapshotContext {
  public:
    NqString fUrl, fTitle, fDocument;
    int32_t fBytes = 0, fEntries = 0;
    void getUrl(NqString* out) override { out->set(fUrl.text()); }
    void getTitle(NqString* out) override { out->set(fTitle.text()); }
    NqMID* getPostData() override { return nullptr; }
    NqMID* getWmlVars() override { return nullptr; }
    void getSize(int32_t* bytes, int32_t* entries) override {
        *bytes = fBytes;
        *entries = fEntries;
    }
    int32_t store(uint32_t sequence) override {
        return SnapshotStorePage(sequence, fDocument.text(), fDocument.length());
    }
};
int32_t gReloadRequests = 0;
bool gReloadRefused = false;
} // namespace

NqRefCnt* snapshot_standin_context(const char* url, const char* title, const char* document,
                                   int32_t bytes, int32_t entries) {
    PageContext* c = new PageContext();
    c->fUrl.set(url);
    c->fTitle.set(title);
    c->fDocument.set(document);
    c->fBytes = bytes;
    c->fEntries = entries;
    return c;
}

void snapshot_standin_set_reload(bool refused, int32_t requests) {
    gReloadRefused = refused;
    gReloadRequests = requests;
}

bool SnapshotReload(const char* munged, int32_t* requests) {
    *requests = gReloadRefused ? 0 : gReloadRequests;
    return munged && !gReloadRefused;
}
