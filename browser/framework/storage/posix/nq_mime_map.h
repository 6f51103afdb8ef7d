// The MIME extension map: {extension, MIME type} pairs, the built-in table first, then the pairs
// of "mimeext.map" in "/sys" in file order. The file holds one pair a line, " type extension"
// (a bare type: token characters and one '/', lower case); a damaged line is skipped; appends
// stop once the file passes 16 KB.
#pragma once

#include <cstdint>

enum : int32_t { kNqMimeMapLimit = 16384 };

// The usable extension of a file name: the last non-empty one that is not "huf" or "viv"
// (compared ignoring case); nil when there is none. *length gets its byte count.
const char* NqFsLastExtension(const char* name, int32_t* length);
// The type of a file name's usable extension, or nil.
const char* NqFsGetMimeType(const char* name);
// The extension registered for a type (the first pair with both when ext is given), or nil.
const char* NqFsExtensionForType(const char* type, const char* ext);
// Appends a pair to the map file and the loaded list; false when nothing was added.
bool NqFsAddMimePair(const char* type, const char* ext);
// The extension for a type, adding (type, ext) when the type has none; nil for no type.
const char* NqFsExtensionForTypeAdding(const char* type, const char* ext);

void NqFsMimeMap_Load(); // at the file level of the suite's start
void NqFsMimeMap_Unload();
