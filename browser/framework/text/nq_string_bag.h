// NqStringBag: an append-only list of byte strings packed into one memory handle, with a serial
// form tagged "u5u5". NqStringBuffer: a growable UTF-8 text in one memory handle.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string.h"

enum : uint32_t { kNqStringBagMagic = 0x35753575 }; // "u5u5"
enum : int32_t { kNqStringBagMaxSize = 0xFFFF, kNqStringBagRefused = -1 };

class NqStringBag {
  public:
    NqStringBag() = default;
    ~NqStringBag();
    NqStringBag(const NqStringBag&) = delete;
    NqStringBag& operator=(const NqStringBag&) = delete;

    void clear();
    int32_t count() const { return fCount; }
    int32_t size() const { return fSize; }
    int32_t capacity() const { return fCapacity; }

    // The byte offset of the entry (an equal one unless duplicates are allowed), or
    // kNqStringBagRefused when it would take the packed data past 65535 bytes.
    int32_t add(const void* bytes, int32_t length, bool allowDuplicates);
    int32_t addCString(const char* text, bool allowDuplicates);
    int32_t addMostRecent(const char* text, int32_t keep);
    bool findIndex(const void* bytes, int32_t length, int32_t* index) const;
    bool findOffset(const void* bytes, int32_t length, int32_t* offset) const;
    bool findCStringIndex(const char* text, int32_t* index) const;
    bool findCStringOffset(const char* text, int32_t* offset) const;

    int32_t writeTo(uint8_t** cursor, int32_t* remaining) const;
    bool readFrom(const uint8_t** cursor, int32_t* remaining);

    class Locker {
      public:
        explicit Locker(const NqStringBag& bag);
        ~Locker();
        const char* getAt(int32_t index, int32_t* length) const;
        const char* getAtOffset(int32_t offset, int32_t* length) const;

      private:
        const NqStringBag& fBag;
        const uint8_t* fData;
    };
    class Iterator {
      public:
        explicit Iterator(const NqStringBag& bag);
        ~Iterator();
        void reset();
        const char* next(int32_t* offset, int32_t* length);

      private:
        const NqStringBag& fBag;
        const uint8_t* fData;
        int32_t fCursor = 0;
        int32_t fReturned = 0;
    };

  private:
    const uint8_t* lockData() const;
    void unlockData() const;
    bool reserve(int32_t bytes); // room for bytes more packed bytes; false past 65535
    template <typename F> bool find(const void* bytes, int32_t length, F found) const;

    NqMID* fMid = nullptr;
    uint16_t fCapacity = 0;
    uint16_t fSize = 0;
    uint16_t fCount = 0;
    mutable int32_t fLocks = 0;
};

class NqStringBuffer {
  public:
    explicit NqStringBuffer(int32_t capacity = 0);
    ~NqStringBuffer();
    NqStringBuffer(const NqStringBuffer&) = delete;
    NqStringBuffer& operator=(const NqStringBuffer&) = delete;

    void clear();
    void reserve(int32_t capacity);
    int32_t getCapacity() const;
    int32_t length() const { return fLength; }
    NqString getString() const;
    NqString getSubstring(int32_t start, int32_t end) const;
    NqMID* detachMID(int32_t* length);

    void insert(int32_t position, const void* bytes, int32_t length);
    void insertAsciiChar(int32_t position, char c);
    void insertCString(int32_t position, const char* text);
    void insertString(int32_t position, const NqString& text);
    void insertBuffer(int32_t position, const NqStringBuffer& other);
    void insertUnichar(int32_t position, NqUnichar cp);
    int32_t insertUTF8Char(int32_t position, const char* p);
    void insertInt(int32_t position, int32_t value);
    void insertFixed(int32_t position, int32_t value);
    void removeRange(int32_t start, int32_t end);

  private:
    NqMID* fMid = nullptr;
    int32_t fLength = 0;
};
