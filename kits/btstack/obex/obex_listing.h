// Folder-listing objects of the Folder Browsing service.
#pragma once

#include "kits/btstack/obex/obex.h"

namespace obex {

constexpr u32 LISTING_LIMIT = 256 * 1024; // the largest listing document
constexpr u32 LISTING_ENTRIES = 4096;

// The listing of the folder at path (with a parent-folder element when parent is set) in a
// block from mem, NUL-terminated; the store's result (STORE_OK with *out set).
u32 build_listing(const StoreOps* store, void* context, const MemOps* mem, const char* path,
                  bool parent, char** out, u32* length);

} // namespace obex
