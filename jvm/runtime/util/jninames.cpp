#include "jvm/runtime/util/jninames.h"

#include "jvm/runtime/util/utf8.h"
#include "ruda/port/print/print.h"

namespace {

struct Out {
    char* buffer;
    u32 size;
    u32 used;
    bool overflow;
};

void put(Out* o, const char* text) {
    for (; *text; text++) {
        if (o->used + 1 >= o->size) {
            o->overflow = true;
            return;
        }
        o->buffer[o->used++] = *text;
    }
}

// Mangles the modified UTF-8 bytes [p, end): letters and digits stay, '/' becomes '_', '_' "_1",
// ';' "_2", '[' "_3", and every other char "_0" with four hexadecimal digits.
void mangle(Out* o, const char* p, const char* end) {
    while (p < end && *p) {
        u16 ch = vm_utf8Decode(&p);
        char piece[8];
        if (vm_isAlnumAscii(ch)) {
            piece[0] = char(ch);
            piece[1] = 0;
        } else if (ch == '/') {
            put(o, "_");
            continue;
        } else if (ch == '_') {
            put(o, "_1");
            continue;
        } else if (ch == ';') {
            put(o, "_2");
            continue;
        } else if (ch == '[') {
            put(o, "_3");
            continue;
        } else {
            ksnprintf(piece, sizeof piece, "_%.5x", u32(ch));
        }
        put(o, piece);
    }
}

const char* end_of(const char* s) {
    while (*s)
        s++;
    return s;
}

s32 finish(Out* o) {
    if (o->size == 0) return -1;
    if (o->overflow) {
        o->buffer[0] = 0;
        return -1;
    }
    o->buffer[o->used] = 0;
    return s32(o->used);
}

void short_name(Out* o, const char* class_name, const char* method) {
    put(o, "Java_");
    mangle(o, class_name, end_of(class_name));
    put(o, "_");
    mangle(o, method, end_of(method));
}

} // namespace

s32 util_jniShortName(const char* class_name, const char* method, char* buffer, u32 size) {
    Out o{buffer, size, 0, false};
    short_name(&o, class_name, method);
    return finish(&o);
}

s32 util_jniLongName(const char* class_name, const char* method, const char* signature,
                     char* buffer, u32 size) {
    Out o{buffer, size, 0, false};
    const char* close = signature;
    while (*close && *close != ')')
        close++;
    if (signature[0] != '(' || *close != ')') {
        o.overflow = true;
        return finish(&o);
    }
    short_name(&o, class_name, method);
    put(&o, "__");
    mangle(&o, signature + 1, close);
    return finish(&o);
}

s32 util_jniStubName(const char* class_name, const char* method, char* buffer, u32 size) {
    Out o{buffer, size, 0, false};
    short_name(&o, class_name, method);
    put(&o, "_stub");
    return finish(&o);
}
