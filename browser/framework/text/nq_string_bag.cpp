// The string bag: entries {length (1 byte, or 0xFF and 2 bytes high first), bytes, NUL} packed
// in one handle, and its "u5u5" serial form.
#include "browser/framework/text/nq_string_bag.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

enum : int32_t { kSeverityFatal = 4 };

int32_t entry_size(int32_t length) {
    return length + (length <= 254 ? 2 : 4);
}

// Reads the entry at offset within size bytes: its text and length; 0 when it does not fit.
int32_t parse_entry(const uint8_t* data, int32_t size, int32_t offset, const char** text,
                    int32_t* length) {
    if (offset >= size) return 0;
    int32_t len = data[offset], head = 1;
    if (len == 0xFF) {
        if (offset + 3 > size) return 0;
        len = data[offset + 1] << 8 | data[offset + 2];
        head = 3;
    }
    if (offset + head + len + 1 > size || data[offset + head + len] != 0) return 0;
    if (text) *text = reinterpret_cast<const char*>(data + offset + head);
    if (length) *length = len;
    return head + len + 1;
}

void write_entry(uint8_t* out, const void* bytes, int32_t length) {
    int32_t head = 1;
    if (length <= 254) {
        out[0] = static_cast<uint8_t>(length);
    } else {
        out[0] = 0xFF;
        out[1] = static_cast<uint8_t>(length >> 8);
        out[2] = static_cast<uint8_t>(length);
        head = 3;
    }
    nq_memcpy(out + head, bytes, static_cast<size_t>(length));
    out[head + length] = 0;
}

// Frees a heap block when an exception passes.
class HeapGuard : public NqStackCleanup {
  public:
    explicit HeapGuard(void* block) : fBlock(block) {}
    ~HeapGuard() override { NqFree(fBlock); }

  private:
    void* fBlock;
};

} // namespace

NqStringBag::~NqStringBag() {
    clear();
}

void NqStringBag::clear() {
    NQ_ASSERT(fLocks == 0);
    if (fMid) NqMidDelete(fMid);
    fMid = nullptr;
    fCapacity = fSize = fCount = 0;
}

const uint8_t* NqStringBag::lockData() const {
    fLocks++;
    return fMid ? static_cast<const uint8_t*>(NqMidLock(fMid)) : nullptr;
}

void NqStringBag::unlockData() const {
    fLocks--;
    if (fMid) NqMidUnlock(fMid);
}

bool NqStringBag::reserve(int32_t bytes) {
    NQ_ASSERT(fLocks == 0);
    int32_t needed = fSize + bytes;
    if (needed > kNqStringBagMaxSize) return false;
    needed += 2; // room for the longer header
    if (fCapacity >= needed) return true;
    int32_t cap = needed + needed / 2;
    if (cap > kNqStringBagMaxSize) cap = kNqStringBagMaxSize;
    if (!fMid)
        fMid = NqMidAlloc(cap, kSeverityFatal);
    else
        NqMidResizeEx(fMid, cap, kSeverityFatal);
    fCapacity = static_cast<uint16_t>(cap);
    return true;
}

template <typename F> bool NqStringBag::find(const void* bytes, int32_t length, F found) const {
    if (!fCount || length < 0) return false;
    const uint8_t* data = lockData();
    bool hit = false;
    int32_t offset = 0;
    for (int32_t i = 0; i < fCount; i++) {
        const char* text;
        int32_t len;
        int32_t n = parse_entry(data, fSize, offset, &text, &len);
        if (!n) break;
        if (len == length && nq_memcmp(text, bytes, static_cast<size_t>(len)) == 0) {
            found(i, offset);
            hit = true;
            break;
        }
        offset += n;
    }
    unlockData();
    return hit;
}

bool NqStringBag::findIndex(const void* bytes, int32_t length, int32_t* index) const {
    return find(bytes, length, [&](int32_t i, int32_t) {
        if (index) *index = i;
    });
}

bool NqStringBag::findOffset(const void* bytes, int32_t length, int32_t* offset) const {
    return find(bytes, length, [&](int32_t, int32_t o) {
        if (offset) *offset = o;
    });
}

bool NqStringBag::findCStringIndex(const char* text, int32_t* index) const {
    return text && findIndex(text, static_cast<int32_t>(nq_strlen(text)), index);
}

bool NqStringBag::findCStringOffset(const char* text, int32_t* offset) const {
    return text && findOffset(text, static_cast<int32_t>(nq_strlen(text)), offset);
}

int32_t NqStringBag::add(const void* bytes, int32_t length, bool allowDuplicates) {
    if (!NQ_CHECK(length >= 0 && (bytes || length == 0))) return kNqStringBagRefused;
    int32_t offset;
    if (!allowDuplicates && findOffset(bytes, length, &offset)) return offset;
    if (!reserve(entry_size(length))) return kNqStringBagRefused;
    offset = fSize;
    uint8_t* data = static_cast<uint8_t*>(NqMidLock(fMid));
    write_entry(data + offset, bytes ? bytes : "", length);
    NqMidUnlock(fMid);
    fSize = static_cast<uint16_t>(fSize + entry_size(length));
    fCount++;
    return offset;
}

int32_t NqStringBag::addCString(const char* text, bool allowDuplicates) {
    if (!text) text = "";
    return add(text, static_cast<int32_t>(nq_strlen(text)), allowDuplicates);
}

int32_t NqStringBag::addMostRecent(const char* text, int32_t keep) {
    NQ_ASSERT(fLocks == 0);
    if (!text) text = "";
    int32_t length = static_cast<int32_t>(nq_strlen(text));
    int32_t first = entry_size(length);
    if (first > kNqStringBagMaxSize || keep <= 0) return kNqStringBagRefused;
    // Build the new packed data: the new entry, then the old ones that differ from it.
    int32_t room = first + fSize;
    uint8_t* out = static_cast<uint8_t*>(NqMallocEx(room, kSeverityFatal));
    HeapGuard guard(out);
    write_entry(out, text, length);
    int32_t used = first, count = 1, offset = 0;
    const uint8_t* data = lockData();
    for (int32_t i = 0; i < fCount && count < keep; i++) {
        const char* t;
        int32_t len;
        int32_t n = parse_entry(data, fSize, offset, &t, &len);
        if (!n) break;
        offset += n;
        if (len == length && nq_memcmp(t, text, static_cast<size_t>(len)) == 0) continue;
        if (used + n > kNqStringBagMaxSize) break;
        nq_memcpy(out + used, data + offset - n, static_cast<size_t>(n));
        used += n;
        count++;
    }
    unlockData();
    fSize = 0;
    fCount = 0;
    reserve(used);
    uint8_t* dst = static_cast<uint8_t*>(NqMidLock(fMid));
    nq_memcpy(dst, out, static_cast<size_t>(used));
    NqMidUnlock(fMid);
    fSize = static_cast<uint16_t>(used);
    fCount = static_cast<uint16_t>(count);
    return 0;
}

int32_t NqStringBag::writeTo(uint8_t** cursor, int32_t* remaining) const {
    int32_t total = fSize + 8;
    if (!cursor || !*cursor || !remaining || *remaining < total) return total;
    uint8_t* out = *cursor;
    uint32_t magic = kNqStringBagMagic;
    nq_memcpy(out, &magic, 4);
    nq_memcpy(out + 4, &fSize, 2);
    nq_memcpy(out + 6, &fCount, 2);
    if (fSize) {
        const uint8_t* data = lockData();
        nq_memcpy(out + 8, data, fSize);
        unlockData();
    }
    *cursor += total;
    *remaining -= total;
    return total;
}

bool NqStringBag::readFrom(const uint8_t** cursor, int32_t* remaining) {
    clear();
    if (!cursor || !*cursor || !remaining || *remaining < 8) return false;
    const uint8_t* in = *cursor;
    uint32_t magic;
    nq_memcpy(&magic, in, 4);
    if (magic != kNqStringBagMagic) {
        *cursor += 4;
        return false;
    }
    uint16_t size, count;
    nq_memcpy(&size, in + 4, 2);
    nq_memcpy(&count, in + 6, 2);
    // The entries must be exactly count well-formed entries in size bytes: a reader of the bag
    // walks them without bounds.
    int32_t offset = 0, entries = 0;
    const uint8_t* data = in + 8;
    if (size > *remaining - 8) return false;
    while (offset < size) {
        int32_t n = parse_entry(data, size, offset, nullptr, nullptr);
        if (!n) return false;
        offset += n;
        entries++;
    }
    if (entries != count) return false;
    *cursor += 8;
    *remaining -= 8;
    if (size == 0) return true;
    reserve(size);
    uint8_t* dst = static_cast<uint8_t*>(NqMidLock(fMid));
    nq_memcpy(dst, data, size);
    NqMidUnlock(fMid);
    fSize = size;
    fCount = count;
    *cursor += size;
    *remaining -= size;
    return true;
}

NqStringBag::Locker::Locker(const NqStringBag& bag) : fBag(bag), fData(bag.lockData()) {}
NqStringBag::Locker::~Locker() {
    fBag.unlockData();
}

const char* NqStringBag::Locker::getAt(int32_t index, int32_t* length) const {
    if (index < 0 || index >= fBag.fCount) return nullptr;
    int32_t offset = 0;
    for (int32_t i = 0; i < index; i++) {
        int32_t n = parse_entry(fData, fBag.fSize, offset, nullptr, nullptr);
        if (!n) return nullptr;
        offset += n;
    }
    return getAtOffset(offset, length);
}

const char* NqStringBag::Locker::getAtOffset(int32_t offset, int32_t* length) const {
    const char* text = nullptr;
    if (offset < 0 || !parse_entry(fData, fBag.fSize, offset, &text, length)) return nullptr;
    return text;
}

NqStringBag::Iterator::Iterator(const NqStringBag& bag) : fBag(bag), fData(bag.lockData()) {}
NqStringBag::Iterator::~Iterator() {
    fBag.unlockData();
}

void NqStringBag::Iterator::reset() {
    fCursor = 0;
    fReturned = 0;
}

const char* NqStringBag::Iterator::next(int32_t* offset, int32_t* length) {
    if (fReturned >= fBag.fCount) return nullptr;
    const char* text = nullptr;
    int32_t n = parse_entry(fData, fBag.fSize, fCursor, &text, length);
    if (!n) return nullptr;
    if (offset) *offset = fCursor;
    fCursor += n;
    fReturned++;
    return text;
}
