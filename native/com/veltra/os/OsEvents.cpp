// The OS event natives of com.veltra.os.OsEvents (stack convention, static): the reader that
// takes the next record of the kernel's OS event queue, and the post of a record from Java.
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/queue/osevent.h"

namespace {

// Kind and event together: room for both, two blanks and the number in a record.
constexpr u32 kMaxKindAndEvent = 107;

u32 string_length(const ObjHandle* string) {
    u32 count;
    vm_stringChars(string, &count);
    return count;
}

} // namespace

NATIVE_METHOD("com/veltra/os/OsEvents", "next", "()Ljava/lang/String;", osEvents_next) {
    char text[OS_EVENT_TEXT];
    int n = osEventNext(text, sizeof text); // 0 with an empty text when interrupted
    return native_returnObject(p, vm_newStringFromBytes(text, u32(n)));
}

NATIVE_METHOD("com/veltra/os/OsEvents", "post", "(Ljava/lang/String;Ljava/lang/String;I)V",
              osEvents_post) {
    const ObjHandle* kind = native_object(p[0]);
    const ObjHandle* event = native_object(p[1]);
    s32 number = s32(p[2]);
    if (!kind || !event) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    if (string_length(kind) + string_length(event) > kMaxKindAndEvent) {
        vm_throwIllegalArgumentException("too long");
        return p;
    }
    char* kind_text = static_cast<char*>(emalloc_nogc(OS_EVENT_TEXT));
    char* event_text = static_cast<char*>(emalloc_nogc(OS_EVENT_TEXT));
    if (is_error_ptr(kind_text)) kind_text = nullptr;
    if (is_error_ptr(event_text)) event_text = nullptr;
    if (kind_text && event_text) {
        vm_stringToBytes(kind, kind_text, OS_EVENT_TEXT);
        vm_stringToBytes(event, event_text, OS_EVENT_TEXT);
        osEventPost(kind_text, event_text, number);
    } else {
        vm_throwOutOfMemoryError();
    }
    if (kind_text) efree(kind_text);
    if (event_text) efree(event_text);
    return p;
}
