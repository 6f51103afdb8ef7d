// NqString: the suite's shared UTF-8 string, one pointer wide, copied by sharing and changed by
// copy-on-write; always NUL-terminated, at most 65535 bytes. The empty string is one static
// record that is never counted. Also: text parsing and printing of integers and 16.16 numbers.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/text/nq_text.h"

enum : int32_t { kMaxRefCntValue = 0xFFFF, kNqStringMaxLength = 0xFFFF };

class NqString {
  public:
    struct Record {
        uint16_t fLength;
        uint16_t fRefs;
        char* text() { return reinterpret_cast<char*>(this + 1); } // then the bytes and a NUL
    };
    // A string of n bytes whose text the caller fills (the terminator at n is written).
    struct Length {
        int32_t fBytes;
    };

    NqString();
    explicit NqString(Length n);
    NqString(const char* text);
    NqString(const void* bytes, int32_t n);
    NqString(const NqString& other);
    NqString& operator=(const NqString& other);
    ~NqString();
    void swap(NqString& other);

    int32_t length() const { return fRec->fLength; }
    const char* text() const { return fRec->text(); }
    const char* getTextOrNull() const { return length() ? fRec->text() : nullptr; }
    bool isEmpty() const { return length() == 0; }
    int32_t countChars() const;
    int32_t refCount() const { return fRec->fRefs; }
    bool sharesRecordWith(const NqString& other) const { return fRec == other.fRec; }

    void setBytes(const void* bytes, int32_t n);
    void set(const char* text);
    void insert(int32_t position, const void* bytes, int32_t n);
    void insertCString(int32_t position, const char* text);
    void remove(int32_t position, int32_t n);
    char* getWritableText();
    void setLength(int32_t n);
    void truncate(int32_t n);
    void setToSubstring(int32_t start, int32_t n);
    void trim();
    void toUpper();
    void toLower();
    void append(const char* text) { insertCString(length(), text); }
    void appendBytes(const void* bytes, int32_t n) { insert(length(), bytes, n); }
    void appendInt(int32_t value);
    void appendFixed(int32_t value);
    void appendAsciiChar(char c);
    void appendUnichar(NqUnichar cp);
    int32_t appendUTF8Char(const char* p);
    bool setFromUCS2(const uint16_t* units, int32_t n);
    // Converts n bytes of the character set mib; false (and empty) when the conversion fails.
    bool setFromCharset(int32_t mib, const void* bytes, int32_t n);
    // printf-style formatting (the suite's formatter); a null format leaves the string as it is.
    void format(const char* format, ...);

    NqString substring(int32_t start, int32_t n) const;
    int32_t indexOf(const char* pattern, int32_t from = 0) const;
    int32_t indexOfUnichar(NqUnichar cp, int32_t from = 0) const;
    bool equals(const NqString& other) const;
    bool equalsCString(const char* text) const;
    bool equalsBytes(const void* bytes, int32_t n) const;
    bool equalsNoCase(const char* text) const;
    bool equalsNoCaseN(const char* text, int32_t n) const;
    bool isPrefixOfCString(const char* text) const;
    bool startsWith(const char* prefix) const;
    bool startsWithNoCase(const char* prefix) const;
    bool endsWith(const char* suffix) const;

    static NqString concat(const char* a, const NqString& b);
    static NqString concat(const NqString& a, const char* b);
    static NqString concat(const NqString& a, const NqString& b);

  private:
    static Record* NewRecord(int32_t n); // count 1, terminator at n
    static Record* Share(Record* rec);
    static void Release(Record* rec);
    void adopt(Record* rec); // swaps in a filled record, releasing the old one

    Record* fRec;
};

bool NqStrEqual(const char* a, const char* b);
bool NqStrHasPrefix(const char* s, const char* prefix);
int32_t NqStrLeadingSpace(const char* s);
int32_t NqStrTrailingSpace(const char* s, int32_t n);
int32_t NqStrFindBytes(const char* text, int32_t length, const char* pattern, int32_t from);

const char* NqStringParseInt(const char* s, int32_t* out);
const char* NqStringParseFixed(const char* s, int32_t* out);
const char* NqStringParsePercent(const char* s, int32_t* out, int32_t base);
int32_t NqStringToFixed(const char* s);
const char* NqStringParseIntList(const char* s, int32_t count, int32_t* values);
const char* NqStringParseFixedList(const char* s, int32_t count, int32_t* values);
const char* NqStringParsePercentList(const char* s, int32_t count, int32_t* values, int32_t base);
char* NqStringFormatInt(int32_t value, char* buffer);   // returns the end (at the NUL)
char* NqStringFormatFixed(int32_t value, char* buffer); // up to 4 fraction digits

// Keeps one memory handle locked while it lives: set unlocks the handle held before and locks
// the new one when asked; the destructor, or an exception passing, unlocks it.
struct NqMID;
class NqMidLockGuard : public NqStackCleanup {
  public:
    NqMidLockGuard() = default;
    NqMidLockGuard(NqMID* mid, bool lock) { set(mid, lock); }
    ~NqMidLockGuard() override;
    void set(NqMID* mid, bool lock);
    void* data() const { return fData; } // null when no handle is locked
    NqMidLockGuard(const NqMidLockGuard&) = delete;
    NqMidLockGuard& operator=(const NqMidLockGuard&) = delete;

  private:
    NqMID* fMid = nullptr;
    void* fData = nullptr;
};

// Empties the strings it watches when its scope ends or an exception passes, so that the
// text of a string on the stack is given back also on the exception's way (which skips the
// strings' own destructors). Declared after the strings.
class NqStringGuard : public NqStackCleanup {
  public:
    explicit NqStringGuard(NqString* a, NqString* b = nullptr, NqString* c = nullptr)
        : fStrings{a, b, c} {}
    ~NqStringGuard() override {
        for (NqString* s : fStrings)
            if (s) s->set(nullptr);
    }

  private:
    NqString* fStrings[3];
};

// A lower-cased view of a C string while the guard lives: the caller's pointer is redirected to
// a copy only when the string holds an ASCII upper-case letter.
class NqAutoLowerCase : public NqStackCleanup {
  public:
    NqAutoLowerCase(const char*& text, int32_t length = -1, int32_t* outLength = nullptr);
    ~NqAutoLowerCase() override;
    bool copied() const { return fHeap || fUsedInline; }
    bool usedHeap() const { return fHeap != nullptr; }

  private:
    char fInline[32];
    char* fHeap = nullptr;
    bool fUsedInline = false;
};
