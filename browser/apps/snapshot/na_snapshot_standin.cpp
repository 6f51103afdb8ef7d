// Least forms of the saved pages' neighbours: the engine's saved-page code keeps each stored
// page's document in a file "/sys/snap-SEQUENCE.page" of its own (deleting the file is the
// page's cache data going).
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
void SnapshotMungeUrl(const char* url, uint32_t sequence, NqString* out) {
    out->format("snap://%u?%s", unsigned(sequence & 0x1FFFFFFF), url ? url : "");
}

uint32_t SnapshotUrlGetSequence(const char* munged) {
    if (!munged || std::strncmp(munged, "snap://", 7)) return 0;
    return uint32_t(std::strtoul(munged + 7, nullptr, 10)) & 0x1FFFFFFF;
}

void SnapshotDelete(uint32_t sequence) {
    char path[64];
    page_path(sequence, path);
    NqFsDelete(path);
}

void SnapshotRecount() {}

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

void snapshot_standin_reset() { gGoneCount = 0; }

// A page's navigation context in its least form: the URL, title, document and size a caller
// gave (snapshot_standin_context); storing it keeps the document as the page's stored copy.
namespace {
class PageContext : public NqRefCnt {
  public:
    NqString fUrl, fTitle, fDocument;
    int32_t fBytes = 0, fEntries = 0;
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

void SnapshotContextGetUrl(NqRefCnt* context, NqString* out) {
    out->set(context ? static_cast<PageContext*>(context)->fUrl.text() : "");
}

void SnapshotContextGetTitle(NqRefCnt* context, NqString* out) {
    out->set(context ? static_cast<PageContext*>(context)->fTitle.text() : "");
}

NqMID* SnapshotContextGetPostData(NqRefCnt*) { return nullptr; }
NqMID* SnapshotContextGetWmlVars(NqRefCnt*) { return nullptr; }

void SnapshotContextGetSize(NqRefCnt* context, int32_t* bytes, int32_t* entries) {
    *bytes = context ? static_cast<PageContext*>(context)->fBytes : 0;
    *entries = context ? static_cast<PageContext*>(context)->fEntries : 0;
}

int32_t SnapshotContextStore(NqRefCnt* context, uint32_t sequence) {
    if (!context) return kSnapStsPuntError;
    const NqString& doc = static_cast<PageContext*>(context)->fDocument;
    return SnapshotStorePage(sequence, doc.text(), doc.length());
}

bool SnapshotReload(const char* munged, int32_t* requests) {
    *requests = gReloadRefused ? 0 : gReloadRequests;
    return munged && !gReloadRefused;
}
