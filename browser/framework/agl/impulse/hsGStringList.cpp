// The engine's string list and UTF-8 byte counting.
#include "browser/framework/agl/impulse/hsGStringList.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap_object.h"

int32_t hsGStringList::Add(const char* string) {
    if (fCount == fCapacity) {
        int32_t need = fCount + 1;
        int32_t capacity = need + need / 2;
        const char** grown =
            static_cast<const char**>(NqOperatorNew(size_t(capacity) * sizeof(const char*)));
        if (fArray) {
            nq_memcpy(grown, fArray, size_t(fCount) * sizeof(const char*));
            NqOperatorDelete(fArray);
        }
        fArray = grown;
        fCapacity = capacity;
    }
    int32_t bytes = int32_t(nq_strlen(string)) + 1;
    fArray[fCount] = static_cast<const char*>(fStrings.Allocate(bytes, string, false));
    return fCount++;
}

bool hsGStringList::Find(const char* string, int32_t* index) const {
    for (int32_t i = 0; i < fCount; i++) {
        if (nq_strcmp(fArray[i], string) == 0) {
            if (index) *index = i;
            return true;
        }
    }
    return false;
}

const char* hsGStringList::Get(int32_t index) const {
    if (!NQ_CHECK(index >= 0 && index < fCount)) return nullptr;
    return fArray[index];
}

void hsGStringList::Reset() {
    if (fArray) NqOperatorDelete(fArray);
    fArray = nullptr;
    fCount = fCapacity = 0;
    fStrings.Reset();
}

int32_t nq_utf8_count_bytes(int32_t count, const char* text, int32_t length) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    int32_t at = 0;
    if (!p || length < 0) return 0;
    for (int32_t i = 0; i < count && at < length; i++) {
        uint32_t c = p[at];
        int32_t size = 1;
        if (c & 0x80) {
            size = 2;
            for (uint32_t bit = 0x20; bit && (c & bit); bit >>= 1)
                size++;
        }
        if (size > length - at) break;
        at += size;
    }
    return at;
}
