// NqTempString: a growable C-string buffer for the stack, kept in the temporary allocator and
// freed by its destructor or by an exception passing. Growth takes exactly what is needed.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "browser/framework/core/nq_exceptions.h"

class NqTempString : public NqStackCleanup {
  public:
    NqTempString();
    explicit NqTempString(const char* text);
    NqTempString(const void* bytes, int32_t n);
    explicit NqTempString(uint32_t capacity);
    ~NqTempString() override;

    const char* text() const { return fText; }
    uint32_t length() const { return fLength; }
    uint32_t capacity() const { return fCapacity; }
    void setCString(const char* text);
    void setBytes(const void* bytes, int32_t n);
    void appendCString(const char* text);
    void appendBytes(const void* bytes, int32_t n);
    void appendInt(int32_t value);
    void setLength(uint32_t n); // capacity ensured, NUL at n
    int32_t indexOf(const char* pattern, int32_t from = 0) const;
    void format(const char* format, ...);
    void clear();

  private:
    void ensure(uint32_t length); // capacity for length + 1

    char* fText;
    uint32_t fCapacity = 0; // with the terminator; 0 while the text is the static empty one
    uint32_t fLength = 0;
};
