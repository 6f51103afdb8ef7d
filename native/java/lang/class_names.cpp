#include "native/java/lang/class_names.h"

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/utf8.h"
#include "ruda/port/mem/heap.h"

ClassNameBuffer::~ClassNameBuffer() {
    if (text_ != stack_) efree(text_);
}

bool ClassNameBuffer::take(const ObjHandle* name, u32 extra) {
    u32 count;
    const u16* chars = vm_stringChars(name, &count);
    u32 size = vm_utf8Length(chars, count); // with the NUL
    length_ = size - 1;
    if (length_ > kClassNameStackBytes) {
        void* block = emalloc_nogc(size + extra);
        if (!block || is_error_ptr(block)) {
            vm_throwOutOfMemoryError();
            return false;
        }
        text_ = static_cast<char*>(block);
    }
    vm_charsToUtf8(chars, count, text_, size);
    return true;
}
