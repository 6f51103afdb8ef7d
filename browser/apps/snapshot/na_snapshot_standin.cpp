// Least forms of the saved pages' neighbours: the engine's saved-page code keeps the pages it
// was told about in a small table (a test marks them), and the free-space check answers room.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/apps/snapshot/na_snapshot_neighbours.h"

namespace {
// Sequences whose cache data is gone (a test marks them).
uint32_t gGone[16];
int32_t gGoneCount = 0;
} // namespace

void SnapshotMungeUrl(const char* url, uint32_t sequence, NqString* out) {
    out->format("snap://%u?%s", unsigned(sequence & 0x1FFFFFFF), url ? url : "");
}

uint32_t SnapshotUrlGetSequence(const char* munged) {
    if (!munged || std::strncmp(munged, "snap://", 7)) return 0;
    return uint32_t(std::strtoul(munged + 7, nullptr, 10)) & 0x1FFFFFFF;
}

void SnapshotDelete(uint32_t) {}

void SnapshotRecount() {}

bool SnapshotIsStored(uint32_t sequence) {
    for (int32_t i = 0; i < gGoneCount; i++)
        if (gGone[i] == sequence) return false;
    return true;
}

void snapshot_standin_mark_gone(uint32_t sequence) {
    if (gGoneCount < 16) gGone[gGoneCount++] = sequence;
}

void snapshot_standin_reset() { gGoneCount = 0; }

bool NaFreeSpaceHasRoom(const char*, const char*, uint32_t, bool* checked) {
    if (checked) *checked = true;
    return true;
}
