// NqAutoConfigIterator: the root's text, then each child's name (with its separator) behind it
// in one work buffer, so that the buffer always holds the current child's full key.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config.h"

namespace {

bool decimal_up_to_dot(const char* name) {
    const char* p = name;
    while (*p >= '0' && *p <= '9')
        p++;
    return p != name && (*p == '\0' || *p == '.');
}

} // namespace

NqAutoConfigIterator::NqAutoConfigIterator(const char* path, int32_t extra, bool indexedOnly,
                                           NqConfigTransaction* txn)
    : fIndexedOnly(indexedOnly) {
    if (!path || extra < 0) return;
    size_t n = strlen(path);
    size_t size = n + size_t(extra) + 1;
    if (size > 0xFFFF) return;
    fBuffer = static_cast<char*>(NqTempAlloc(int32_t(size), 3));
    if (!fBuffer) return;
    memcpy(fBuffer, path, n + 1);
    fRoom = uint16_t(extra + 1); // child names and their NUL
    while (n > 0 && (fBuffer[n - 1] == '.' || fBuffer[n - 1] == ':')) {
        n--;
        fRoom++;
    }
    fBuffer[n] = '\0';
    fRootLen = uint16_t(n);
    fCursor = txn ? NqConfigTxnOpenCursor(txn, fBuffer) : NqConfigOpenCursor(fBuffer);
}

NqAutoConfigIterator::~NqAutoConfigIterator() {
    if (fCursor) NqConfigCloseCursor(fCursor);
    if (fBuffer) NqTempFree(fBuffer);
}

bool NqAutoConfigIterator::Next() {
    if (!fCursor) return false;
    char* child = fBuffer + fRootLen;
    for (;;) {
        int32_t n = NqConfigCursorNext(fCursor, child, fRoom);
        if (n == 0) {
            fChildLen = 0;
            return false;
        }
        if (n >= fRoom) continue; // a name longer than the room: its key would be cut
        if (fIndexedOnly && strncmp(child, "..", 2) != 0) continue;
        fChildLen = uint16_t(n);
        return true;
    }
}

void NqAutoConfigIterator::Append(const char* name) {
    if (!NQ_CHECK(fChildLen != 0) || !name) return;
    size_t used = strlen(fBuffer);
    size_t end = size_t(fRootLen) + fRoom; // the buffer's size
    const char* separator = decimal_up_to_dot(name) ? ".." : ".";
    size_t at = used;
    for (const char* p = separator; *p && at + 1 < end; p++)
        fBuffer[at++] = *p;
    for (const char* p = name; *p && at + 1 < end; p++)
        fBuffer[at++] = *p;
    fBuffer[at] = '\0';
}

void NqAutoConfigIterator::Truncate() {
    if (!NQ_CHECK(fChildLen != 0)) return;
    fBuffer[fRootLen + fChildLen] = '\0';
}

int32_t NqAutoConfigIterator::Index() const {
    if (!NQ_CHECK(fChildLen != 0)) return -1;
    const char* child = fBuffer + fRootLen;
    if (strncmp(child, "..", 2) != 0) return -1;
    int64_t value = 0;
    for (const char* p = child + 2; *p >= '0' && *p <= '9'; p++)
        if ((value = value * 10 + (*p - '0')) > 0x7FFFFFFF) return -1; // no 32-bit index
    return int32_t(value);
}
