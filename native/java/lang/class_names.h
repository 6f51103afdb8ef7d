// Class names handed from Java to the VM: a String's modified UTF-8 in a buffer on the native's
// stack when it is short, else in a kernel-heap block freed with the buffer.
#pragma once

#include "jvm/runtime/objhandle.h"

// Names of up to this many bytes of modified UTF-8 are converted on the stack.
constexpr u32 kClassNameStackBytes = 71;

class ClassNameBuffer {
  public:
    ClassNameBuffer() = default;
    ClassNameBuffer(const ClassNameBuffer&) = delete;
    ClassNameBuffer& operator=(const ClassNameBuffer&) = delete;
    ~ClassNameBuffer();
    // The String's modified UTF-8 with room for extra more bytes; false with OutOfMemoryError.
    bool take(const ObjHandle* name, u32 extra);
    char* text() { return text_; }
    // Bytes of the name (without the NUL).
    u32 length() const { return length_; }
    bool on_heap() const { return text_ != stack_; }

  private:
    char stack_[kClassNameStackBytes + 8];
    char* text_ = stack_;
    u32 length_ = 0;
};
