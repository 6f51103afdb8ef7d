// The MIME extension map over any "mimeext.map" text: the file is loaded, names are looked up,
// a pair is added and the file read back; every loaded pair is a bare type and extension, the
// file never passes its limit through an append, and the heap stays sound.
#include <cstdint>
#include <cstring>

#include "browser/framework/common/nq_file_item.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/posix/nq_mime_map.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

namespace {

const char kMap[] = "/sys/mimeext.map";

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

int32_t file_size() {
    int32_t fd = NqFsOpen(kMap, 0);
    if (fd < 0) return -1;
    int32_t n = NqFsSeek(fd, 0, 2);
    NqFsClose(fd);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    int32_t fd = NqFsOpen(kMap, 770);
    if (fd < 0) __builtin_trap();
    if (size && NqFsWrite(fd, data, int32_t(size)) != int32_t(size)) __builtin_trap();
    NqFsClose(fd);
    NqFsMimeMap_Load();
    // Names made of the input's own words.
    char name[64] = "file.";
    size_t n = size < 40 ? size : 40;
    for (size_t i = 0; i < n; i++)
        name[5 + i] = data[i] ? char(data[i]) : 'x';
    name[5 + n] = '\0';
    if (const char* t = NqFsGetMimeType(name)) {
        if (!std::strchr(t, '/') || std::strchr(t, ' ') || std::strchr(t, ';')) __builtin_trap();
    }
    int32_t before = file_size();
    bool added = NqFsAddMimePair("application/x-fuzzed", "fzz");
    int32_t after = file_size();
    if (added && (after <= before || after > kNqMimeMapLimit)) __builtin_trap();
    if (!added && after != before) __builtin_trap();
    NqFsMimeMap_Load();
    if (added) {
        const char* t = NqFsGetMimeType("x.fzz");
        if (!t) __builtin_trap(); // the appended pair reads back (its extension may be fzz0 on)
    }
    NqFsMimeMap_Unload();
    NqFsDelete(kMap);
    if (!NqHeapCheck()) __builtin_trap();
    return 0;
}
