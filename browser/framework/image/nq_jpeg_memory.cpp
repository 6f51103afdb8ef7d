// libjpeg's memory on memory handles, each block locked for its lifetime where it does not
// fragment the handle regions.
#include "browser/framework/image/NqJPEGMemory.h"

#include <cstring>

extern "C" {
#include <jerror.h>
}

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

constexpr int32_t kLockEffort = 3;
// The handle sits before the block; the block stays aligned as libjpeg's pools expect.
constexpr int32_t kHeader = 16;

void store_read(j_common_ptr, NqJpegBackingStore* info, void* buffer, long offset, long count) {
    uint8_t* data = static_cast<uint8_t*>(NqMidLock(info->mid));
    NQ_ASSERT_MSG(uint32_t(offset + count) <= uint32_t(NqMidGetSize(info->mid)),
                  "(U32)(file_offset + byte_count) <= NqMidGetSize(info->mid)");
    if (data && offset >= 0 && count >= 0 && offset + count <= NqMidGetSize(info->mid))
        memcpy(buffer, data + offset, size_t(count));
    NqMidUnlock(info->mid);
}

void store_write(j_common_ptr, NqJpegBackingStore* info, void* buffer, long offset, long count) {
    uint8_t* data = static_cast<uint8_t*>(NqMidLock(info->mid));
    NQ_ASSERT_MSG(uint32_t(offset + count) <= uint32_t(NqMidGetSize(info->mid)),
                  "(U32)(file_offset + byte_count) <= NqMidGetSize(info->mid)");
    if (data && offset >= 0 && count >= 0 && offset + count <= NqMidGetSize(info->mid))
        memcpy(data + offset, buffer, size_t(count));
    NqMidUnlock(info->mid);
}

void store_close(j_common_ptr, NqJpegBackingStore* info) {
    if (info->mid) NqMidDelete(info->mid);
    info->mid = nullptr;
}

} // namespace

void* NqJpegMemGet(j_common_ptr, size_t size) {
    if (size > size_t(0x7FFFFFFF - kHeader)) return nullptr;
    NqMID* mid = NqMidAlloc(int32_t(size) + kHeader, 3);
    if (!mid) return nullptr; // libjpeg reports its out-of-memory error
    uint8_t* p = static_cast<uint8_t*>(NqMidLockWithPolicy(mid, kLockEffort));
    if (!p) {
        NqMidDelete(mid);
        return nullptr;
    }
    memcpy(p + kHeader - sizeof mid, &mid, sizeof mid);
    return p + kHeader;
}

NqMID* NqJpegMemHandleOf(void* object) {
    if (!object) return nullptr;
    NqMID* mid = nullptr;
    memcpy(&mid, static_cast<uint8_t*>(object) - sizeof mid, sizeof mid);
    return mid;
}

void NqJpegMemFree(j_common_ptr, void* object, size_t) {
    NqMID* mid = NqJpegMemHandleOf(object);
    if (!mid) return;
    NqMidUnlock(mid);
    NqMidDelete(mid);
}

size_t NqJpegMemAvailable(j_common_ptr cinfo, size_t, size_t, size_t already) {
    long limit = cinfo->mem ? cinfo->mem->max_memory_to_use : NqJpegMemDefaultLimit();
    return size_t(limit) > already ? size_t(limit) - already : 0;
}

void NqJpegMemOpenBackingStore(j_common_ptr cinfo, NqJpegBackingStore* info, long total) {
    info->mid = total >= 0 && total <= 0x7FFFFFFF ? NqMidAlloc(int32_t(total), 3) : nullptr;
    if (!info->mid) {
        cinfo->err->msg_code = JERR_TFILE_CREATE;
        cinfo->err->msg_parm.s[0] = '\0';
        cinfo->err->error_exit(cinfo);
        return;
    }
    info->read = store_read;
    info->write = store_write;
    info->close = store_close;
}

long NqJpegMemDefaultLimit() {
    return 100000;
}

long NqJpegMemDecoderLimit() {
    long half = long(kDevMemCap / 2);
    return half > NqJpegMemDefaultLimit() ? half : NqJpegMemDefaultLimit();
}
