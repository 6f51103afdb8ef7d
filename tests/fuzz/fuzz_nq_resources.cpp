// The resource image reader over any bytes, as an image in memory and as a file: an image that
// opens has every resource's size, type and bytes read, locked and unlocked, within the input.
#include <cstdint>
#include <cstring>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_resources_impl.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

void walk(NqResources* r) {
    int32_t count = r->getCount();
    for (int32_t i = 0; i < count && i < 64; i++) {
        NqResHandle h = r->getHandleAt(i);
        if (h.isEmpty()) __builtin_trap();
        int32_t size = r->getResourceSize(h);
        NqString type;
        r->getResourceType(h, &type);
        if (size < 0) __builtin_trap();
        if (size > (1 << 20)) continue;
        std::vector<uint8_t> buf(size_t(size) + 1);
        if (r->read(h, buf.data())) {
            const uint8_t* p = static_cast<const uint8_t*>(r->lock(h));
            if (!p || memcmp(p, buf.data(), size_t(size)) != 0) __builtin_trap();
            r->unlock(h);
        }
    }
    for (uint32_t id : {1u, 2u, 1000u, 1500u}) {
        NqString s;
        r->getString(id, &s);
    }
    for (int32_t g = 0; g < r->getTypeCount() && g < 16; g++) {
        NqString name;
        r->getTypeName(g, &name);
        r->getHandleByType(name.text(), 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    // A copy of exactly the input's length, so that a read past it is caught.
    std::vector<uint8_t> image(data, data + size);
    NqResImage record{image.data(), uint32_t(image.size())};
    if (NqResources* r = NqResourceFactory::OpenROM(&record)) {
        walk(r);
        r->Release();
    }
    int32_t fd = NqFsOpen("/f.ores", kNqFsWriteOnly | kNqFsCreate, 0);
    if (fd >= 0) {
        NqFsWrite(fd, data, int32_t(size));
        NqFsClose(fd);
        if (NqResources* r = NqResourceFactory::OpenFile("/f.ores")) {
            walk(r);
            r->Release();
        }
        NqFsDelete("/f.ores");
    }
    if (!NqHeapCheck()) __builtin_trap();
    return 0;
}
