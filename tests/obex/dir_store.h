// An object store over a host directory, for the OBEX tests: store paths are taken below the
// directory as they stand (the services have already joined and checked them).
#pragma once

#include <string>

#include "kits/btstack/obex/obex.h"

namespace obextest {

struct DirStore {
    std::string base;
    u32 opens = 0, closes = 0, removes = 0;
};

extern const obex::StoreOps dir_store_ops;
extern const obex::MemOps host_mem;

} // namespace obextest
