// Least forms of the saved pages' neighbours: the engine's saved-page code keeps each stored
// page's document in a file "/sys/snap-SEQUENCE.page" of its own (deleting the file is the
// page's cache data going), and the free-space check answers room.
// Waits for the browser engine core.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/apps/snapshot/na_snapshot_neighbours.h"
#include "browser/framework/common/nq_fs.h"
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

bool NaFreeSpaceHasRoom(const char*, const char*, uint32_t, bool* checked) {
    if (checked) *checked = true;
    return true;
}
