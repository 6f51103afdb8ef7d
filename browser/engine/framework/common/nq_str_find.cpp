// Binary search over tables of names, list matching and the soft-key task names.
#include "browser/engine/framework/common/nq_stdc.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

enum : int32_t { kScratchSize = 16 };

// Compares the first length bytes of name with key, then the name's byte at length.
int32_t compare_name(const char* name, const char* key, int32_t length) {
    const unsigned char* n = reinterpret_cast<const unsigned char*>(name);
    const unsigned char* k = reinterpret_cast<const unsigned char*>(key);
    for (int32_t i = 0; i < length; i++) {
        if (n[i] != k[i]) return n[i] - k[i];
        if (!n[i]) return 0;
    }
    return n[length];
}

const char* record_name(const void* table, int32_t stride, int32_t index) {
    const unsigned char* rec = static_cast<const unsigned char*>(table) + index * stride;
    const char* name;
    nq_memcpy(&name, rec, sizeof name);
    return name;
}

const char* const kTaskNames[] = {
    "none", "back", "cancel",  "clear", "close",  "delete", "deleteall", "done", "edit",
    "end",  "exit", "forward", "go",    "help",   "home",   "mark",      "menu", "new",
    "ok",   "open", "retry",   "run",   "select", "send",   "talk"};
constexpr int32_t kTaskCount = sizeof kTaskNames / sizeof kTaskNames[0];

} // namespace

const char* nq_str_find_lower_key(const char* key, int32_t length, char* scratch,
                                  char** heap_block) {
    int32_t len = length < 0 ? static_cast<int32_t>(nq_strlen(key)) : length;
    int32_t first = 0;
    while (first < len && !nq_isupper(static_cast<unsigned char>(key[first])))
        first++;
    if (first == len) return key;
    char* out = scratch;
    if (len >= kScratchSize) {
        out = static_cast<char*>(NqMallocEx(len + 1, 4));
        *heap_block = out;
    }
    for (int32_t i = 0; i < len; i++)
        out[i] = static_cast<char>(nq_tolower((unsigned char)key[i]));
    out[len] = 0;
    return out;
}

int32_t nq_str_find(const void* table, int32_t count, int32_t stride, const char* key,
                    int32_t length, NqStrFindKeyProc transform) {
    if (!NQ_CHECK(key)) return ~0;
    char scratch[kScratchSize];
    char* heap_block = nullptr;
    if (transform) key = transform(key, length, scratch, &heap_block);
    if (length < 0) length = static_cast<int32_t>(nq_strlen(key));
    int32_t result;
    if (count <= 0) {
        result = ~0;
    } else {
        int32_t lo = 0, hi = count - 1;
        result = INT32_MIN;
        while (lo < hi) {
            int32_t mid = (lo + hi) / 2;
            int32_t c = compare_name(record_name(table, stride, mid), key, length);
            if (c == 0) {
                result = mid;
                break;
            }
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (result == INT32_MIN) {
            if (hi == count - 1) {
                int32_t c = compare_name(record_name(table, stride, hi), key, length);
                result = c == 0 ? hi : c < 0 ? ~count : ~hi;
            } else {
                result = ~hi;
            }
        }
    }
    if (heap_block) NqFree(heap_block);
    return result;
}

int32_t nq_list_index(const char* value, int32_t length, const char* list, char separator) {
    if (!value || !list) return -1;
    if (length < 0) length = static_cast<int32_t>(nq_strlen(value));
    int32_t index = 0;
    const char* p = list;
    for (;;) {
        const char* end = p;
        while (*end && *end != separator)
            end++;
        if (end - p == length && nq_memcmp(p, value, static_cast<size_t>(length)) == 0)
            return index;
        if (!*end) return -1;
        p = end + 1;
        index++;
    }
}

int32_t nq_list_index_cstr(const char* value, const char* list, char separator) {
    return nq_list_index(value, -1, list, separator);
}

uint32_t nq_list_bits(const char* values, const char* names, char separator, char negation,
                      uint32_t defaults) {
    uint32_t set = 0, cleared = 0;
    if (values && names) {
        const char* p = values;
        for (;;) {
            const char* end = p;
            while (*end && *end != separator)
                end++;
            const char* start = p;
            bool negated = negation && start < end && *start == negation;
            if (negated) start++;
            int32_t n = nq_list_index(start, static_cast<int32_t>(end - start), names, separator);
            if (n >= 0 && n < 32) (negated ? cleared : set) |= 1u << n;
            if (!*end) break;
            p = end + 1;
        }
    }
    return (set & ~cleared) | (defaults & ~(cleared & ~set));
}

const char* nq_task_name(int32_t index) {
    return index >= 0 && index < kTaskCount ? kTaskNames[index] : "";
}

bool nq_task_find(const char* name, int32_t* index) {
    int32_t i = nq_str_find(kTaskNames, kTaskCount, sizeof(const char*), name, -1, nullptr);
    if (i < 0) return false;
    if (index) *index = i;
    return true;
}
