// A list of copied strings, found again by content, and the byte length of UTF-8 characters.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGMemAlloc.h"

class hsGStringList {
  public:
    hsGStringList() : fStrings(256) {}
    ~hsGStringList() { Reset(); }
    hsGStringList(const hsGStringList&) = delete;
    hsGStringList& operator=(const hsGStringList&) = delete;

    // Copies the string and returns its index.
    int32_t Add(const char* string);
    bool Find(const char* string, int32_t* index) const;
    const char* Get(int32_t index) const;
    int32_t Count() const { return fCount; }
    int32_t Capacity() const { return fCapacity; }
    void Reset();

  private:
    const char** fArray = nullptr;
    int32_t fCount = 0;
    int32_t fCapacity = 0;
    hsGChunkAlloc fStrings;
};

// The byte length of the first count characters of text, which holds length bytes: a byte
// below 0x80 is one character; a lead byte is followed by one continuation byte plus one for
// each further set bit below its top two. A sequence cut by the end of the text ends the count
// before it.
int32_t nq_utf8_count_bytes(int32_t count, const char* text, int32_t length);
