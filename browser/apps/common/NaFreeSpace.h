// Free-space queries before a store grows: a direct check against the device's quota, and the
// "freespace" service request with its three parameters ("fs-path", "fs-type", "fs-size").
// Storage types: "bookmarktype", "snapshottype", "browserdatacachetype"; "cachetype" is the
// one type that is not checked (it always has room).
#pragma once

#include <cstdint>

class NqEvent;
class NqString;

// Whether the store at the path may grow by the bytes. No room also when the space cannot be
// learnt (no path, an unknown type, a failing query); *checked (may be nil) tells whether the
// storage could be checked, so that the caller's notice can say so.
bool NaFreeSpaceHasRoom(const char* path, const char* type, uint32_t needed,
                        bool* checked = nullptr);
// Sends a "freespace" request addressed like the response's target (answered with result 0
// when no service takes it).
void NaFreeSpaceRequest(NqEvent* response, const char* path, const char* type, int32_t size);
bool NaFreeSpaceGetPath(const NqEvent* event, NqString* out);
bool NaFreeSpaceGetType(const NqEvent* event, NqString* out);
bool NaFreeSpaceGetSize(const NqEvent* event, int32_t* out);
void NaFreeSpaceSetPath(NqEvent* event, const char* path);
void NaFreeSpaceSetType(NqEvent* event, const char* type);
void NaFreeSpaceSetSize(NqEvent* event, int32_t size);
