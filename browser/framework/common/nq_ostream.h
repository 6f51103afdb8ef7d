// Output streams: a byte count (where the next write lands) and one write operation; streams
// into a caller's buffer, a truncating buffer and a growing memory handle. Formatting entry
// points nq_vsnprintf, nq_snprintf and nq_mid_printf sit on top, with the C string routines.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/memory/nq_mid.h"

class NqOStream : public NqHeapObject {
  public:
    NqOStream() = default;
    virtual ~NqOStream() = default;
    virtual void SetByteCount(uint32_t count) { fByteCount = count; }
    uint32_t GetByteCount() const { return fByteCount; }

    uint32_t Write(const void* data, uint32_t length);
    void PutByte(uint8_t byte) { Write(&byte, 1); }
    void WriteU16(uint16_t value) { Write(&value, 2); }
    void WriteU32(uint32_t value) { Write(&value, 4); }
    void WriteBytes(const void* data, int32_t count);
    void WriteU16Array(const uint16_t* data, int32_t count);
    void WriteU32Array(const uint32_t* data, int32_t count);
    void WriteUintvar(uint32_t value);
    void WriteCString(const char* text);
    void WriteMid(NqMID* mid);
    void VFormat(const char* format, va_list args);
    void Format(const char* format, ...);

  protected:
    virtual uint32_t write(const void* data, uint32_t length) = 0;

  private:
    uint32_t fByteCount = 0;
};

class NqBufferOStream : public NqOStream {
  public:
    NqBufferOStream(void* buffer, uint32_t size);

  protected:
    uint32_t write(const void* data, uint32_t length) override;
    uint32_t fSize;
    uint8_t* fBuffer;
};

// Copies what fits but accepts everything, so the count goes on past the buffer's end.
class NqTruncatingOStream : public NqBufferOStream {
  public:
    NqTruncatingOStream(void* buffer, uint32_t size) : NqBufferOStream(buffer, size) {}

  protected:
    uint32_t write(const void* data, uint32_t length) override;
};

// Writes at the stream's position in a file of the suite's file layer.
class NqFileOStream : public NqOStream {
  public:
    NqFileOStream() = default;
    ~NqFileOStream() override;
    int32_t Open(const char* path); // 0 or the file layer's negative error
    void Close();
    bool AtEnd();

  protected:
    uint32_t write(const void* data, uint32_t length) override;

  private:
    int32_t fFd = -1;
};

class NqMidOStream : public NqOStream {
  public:
    NqMidOStream() = default;
    ~NqMidOStream() override;
    void AttachMid(NqMID* mid);
    NqMID* DetachMid();
    void CopyOut(void* destination) const;
    void DropMid();
    uint32_t GetLength() const { return fLength; }

  protected:
    uint32_t write(const void* data, uint32_t length) override;

  private:
    uint32_t fLength = 0;
    uint32_t fCapacity = 0;
    NqMID* fMid = nullptr;
};

extern "C" {
int32_t nq_vsnprintf(char* buffer, uint32_t size, const char* format, va_list args);
int32_t nq_snprintf(char* buffer, uint32_t size, const char* format, ...);
int32_t nq_mid_printf(NqMID** out, const char* format, ...);
char* nq_stdc_allocString(int32_t length);
char* nq_stdc_strdup(const char* text);
void nq_stdc_free(char* buffer);
}
