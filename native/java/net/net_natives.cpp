// The socket natives' shared helpers (see net_natives.h).
#include "native/java/net/net_natives.h"

#include <cstdarg>

#include "jvm/runtime/javacall.h"
#include "ruda/port/print/print.h"

namespace netnat {

void raise(const char* class_name, const char* format, ...) {
    if (!format) {
        vm_throwByClassName(nullptr, class_name, nullptr);
        return;
    }
    char text[160];
    va_list args;
    va_start(args, format);
    kvsnprintf(text, sizeof text, format, args);
    va_end(args);
    vm_throwByClassName(nullptr, class_name, "%s", text);
}

void closed() {
    raise("java/net/SocketException", "Socket closed");
}

bool port_arg(s32 port) {
    if (port >= 0 && port <= 0xFFFF) return true;
    raise("java/lang/IllegalArgumentException", "port out of range:%d", int(port));
    return false;
}

u8* array_range(u32 array, s32 offset, s32 length) {
    const ObjHandle* data = native_object(array);
    if (!data || offset < 0 || length < 0 ||
        u64(u32(offset)) + u64(u32(length)) > handle_array_length(data)) {
        raise("java/lang/ArrayIndexOutOfBoundsException");
        return nullptr;
    }
    return native_fields<u8>(data) + offset;
}

ObjHandle* new_address(u32 address) {
    ObjHandle* a = vm_newInstanceByName(kSkipAccessChecks, nullptr, "java/net/Inet4Address", "()");
    if (!a) return nullptr;
    native_fields(a)[kInetAddress] = address;
    native_fields(a)[kInetFamily] = 1;
    return a;
}

} // namespace netnat
