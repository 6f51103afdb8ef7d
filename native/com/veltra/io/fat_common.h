// What the FAT natives of file objects and of streams share: resolving a file object to its
// cached entry, the volume's root, and the map from a storage code to a java.io exception.
#pragma once

#include "native/com/veltra/io/file_natives.h"
#include "ruda/port/fat/fat.h"

namespace fatnat {

// Paths of this many characters or more are refused before any storage call.
constexpr u32 kPathLimit = 260;

inline bool hard_drive_class(ErrorCode c) {
    return (c & 0xFFFF0000u) == 0x80510000u;
}
inline FatVolume* volume_of(u32 volume_object) {
    return volume_object ? word_ptr<FatVolume>(filenat::slots(volume_object)[0]) : nullptr;
}
// The volume's root entry; null with "Hard drive missing" (hard-drive codes, or a volume object
// without a volume) or OutOfMemoryError raised.
FatEntry* root_or_raise(u32 volume_object);
// The file object's entry (slot 0, looked up and cached when needed), or null when the file is
// absent; exceptions as root_or_raise.
FatEntry* resolve(u32 file_object);
// Releases the cached entry of a file object and clears its slot.
void forget(u32 file_object);
// The entry of a path's parent directory from the root (a new reference), or an ErrorCode
// pointer; a removed parent gives kFatNotFound.
FatEntry* parent_entry(FatEntry* root, const filenat::Path& path, filenat::Path* last);

// The stream natives' error map for code.
void raise_mapped(ErrorCode code);

} // namespace fatnat
