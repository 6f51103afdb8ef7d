// Input streams: a positioned reader with typed reads in memory byte order, WAP uintvars,
// length-prefixed strings and handles, and UTF-8 characters. NqMemIStream reads a memory block,
// NqFileIStream a file of the suite's file layer.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string.h"

enum : int32_t { kNqUintvarMaxBytes = 5 };

class NqIStream : public NqHeapObject {
  public:
    NqIStream() = default;
    virtual ~NqIStream() = default;
    virtual bool atEnd() = 0;
    virtual uint32_t seek(uint32_t position);
    virtual uint32_t getLength() = 0;
    virtual uint32_t rawRead(void* buffer, uint32_t n) = 0; // does not move the position

    uint32_t getPos() const { return fPosition; }
    int32_t read(void* buffer, int32_t n);
    void readExact(void* buffer, int32_t n);
    void readArray32(uint32_t* array, int32_t count);
    void readArray16(uint16_t* array, int32_t count);
    int32_t readS32();
    uint16_t readU16();
    uint8_t readU8();
    // At most five bytes are read (a longer form is reported and its value cut there).
    uint32_t readUintvar();
    // False when the length runs past the stream (the string is then empty).
    bool readString(NqString* out);
    NqMID* readMID();
    NqUnichar readUTF8Char();
    int32_t readAt(uint32_t position, void* buffer, int32_t n);
    int32_t readS32At(uint32_t position);

  protected:
    uint32_t fPosition = 0;
};

class NqMemIStream : public NqIStream {
  public:
    NqMemIStream(const void* data, uint32_t length, bool copy);
    ~NqMemIStream() override;
    bool atEnd() override;
    uint32_t getLength() override { return fLen; }
    uint32_t rawRead(void* buffer, uint32_t n) override;

  private:
    uint32_t fLen;
    const uint8_t* fData;
    bool fOwned;
};

class NqFileIStream : public NqIStream {
  public:
    NqFileIStream() = default;
    ~NqFileIStream() override;
    int32_t open(const char* path); // 0 or the file layer's negative error
    void close();
    bool atEnd() override;
    uint32_t getLength() override;
    uint32_t rawRead(void* buffer, uint32_t n) override; // errors read as 0 bytes

  private:
    int32_t fFd = -1;
};
