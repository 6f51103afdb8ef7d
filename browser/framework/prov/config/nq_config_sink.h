// Value sinks: a store delivers every string, data value, header and child name into one, so
// that one store operation serves every form of result. Write copies a piece at an offset of
// the target; Reserve makes room for size bytes behind the base offset and answers it with the
// bytes really there; Done ends the value. Sinks live on the stack: a sink that still holds its
// heap block or handle when it goes (an exception passing included) frees it; Take hands it over.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_exceptions.h"

struct NqMID;
class NqString;

class NqConfigValueSink : public NqStackCleanup {
  public:
    virtual void Write(const void* data, int32_t length, int32_t offset) = 0;
    virtual void* Reserve(int32_t size, int32_t* available) = 0;
    virtual void Done() = 0;
    int32_t fBaseOffset = 0;
};

// A block from NqMalloc, grown with NqRealloc; without memory it fails and takes no more.
class NqConfigHeapSink : public NqConfigValueSink {
  public:
    ~NqConfigHeapSink() override;
    void Write(const void* data, int32_t length, int32_t offset) override;
    void* Reserve(int32_t size, int32_t* available) override;
    void Done() override {}
    void* Take(); // the block (nil when none or failed); the sink keeps nothing
    int32_t Size() const { return fSize; }
    bool Failed() const { return fFailed; }

  private:
    bool Grow(int32_t size);
    void* fBlock = nullptr;
    int32_t fSize = 0;
    bool fFailed = false;
};

// A memory handle, made or grown below the fatal severity; locked from Reserve to Done.
class NqConfigHandleSink : public NqConfigValueSink {
  public:
    ~NqConfigHandleSink() override;
    void Write(const void* data, int32_t length, int32_t offset) override;
    void* Reserve(int32_t size, int32_t* available) override;
    void Done() override;
    NqMID* Take(); // one reference to the unlocked handle (nil when none or failed)
    bool Failed() const { return fFailed; }

  private:
    bool Grow(int32_t size);
    void Unlock();
    NqMID* fMid = nullptr;
    bool fLocked = false;
    bool fFailed = false;
};

// A caller's buffer of fixed capacity: bytes past it are dropped, Total still counts them.
class NqConfigBufferSink : public NqConfigValueSink {
  public:
    NqConfigBufferSink(void* buffer, int32_t capacity) : fBuffer(buffer), fCapacity(capacity) {}
    void Write(const void* data, int32_t length, int32_t offset) override;
    void* Reserve(int32_t size, int32_t* available) override;
    void Done() override {}
    int32_t Total() const { return fTotal; }

  private:
    void* fBuffer;
    int32_t fCapacity;
    int32_t fTotal = 0;
};

// An NqString, whose one trailing NUL Done removes. A value longer than an NqString holds fails.
class NqConfigStringSink : public NqConfigValueSink {
  public:
    explicit NqConfigStringSink(NqString* target) : fString(target) {}
    void Write(const void* data, int32_t length, int32_t offset) override;
    void* Reserve(int32_t size, int32_t* available) override;
    void Done() override;
    bool Failed() const { return fFailed; }

  private:
    bool Grow(int32_t size);
    NqString* fString;
    bool fFailed = false;
};
