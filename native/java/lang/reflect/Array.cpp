// java.lang.reflect.Array natives (stack convention, static): length, element reads and writes
// with the Java language's widening conversions, and new arrays from Class objects. The element
// type and length come from the array handle's second word, the elements from its data.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/classof.h"
#include "native/stub_preamble.h"

// 1 when the array and index may be used, else 0 with NullPointerException,
// IllegalArgumentException "argument is not an array" or ArrayIndexOutOfBoundsException (the index)
// raised.
bool array_checkIndex(ObjHandle* array, s32 index);

namespace {

constexpr u32 kMaxDimensions = 255;

// A primitive value: integral types in i (char zero-extended, the others sign-extended).
struct Value {
    u32 type;
    s64 i;
    float f;
    double d;
};

bool is_integral(u32 type) {
    return type == kTypeByte || type == kTypeShort || type == kTypeChar || type == kTypeInt ||
           type == kTypeLong;
}

// Whether a value of type from may be stored as type to (identity or widening).
bool widens(u32 from, u32 to) {
    if (from == to) return true;
    switch (from) {
    case kTypeByte:
        return to == kTypeShort || to == kTypeInt || to == kTypeLong || to == kTypeFloat ||
               to == kTypeDouble;
    case kTypeShort:
    case kTypeChar:
        return to == kTypeInt || to == kTypeLong || to == kTypeFloat || to == kTypeDouble;
    case kTypeInt:
        return to == kTypeLong || to == kTypeFloat || to == kTypeDouble;
    case kTypeLong:
        return to == kTypeFloat || to == kTypeDouble;
    case kTypeFloat:
        return to == kTypeDouble;
    default:
        return false;
    }
}

Value element(const ObjHandle* array, u32 index) {
    Value v{array_type(array), 0, 0, 0};
    const u8* data = native_fields<u8>(array);
    switch (v.type) {
    case kTypeBoolean:
        v.i = data[index] ? 1 : 0;
        break;
    case kTypeByte:
        v.i = s8(data[index]);
        break;
    case kTypeChar:
        v.i = reinterpret_cast<const u16*>(data)[index];
        break;
    case kTypeShort:
        v.i = reinterpret_cast<const s16*>(data)[index];
        break;
    case kTypeInt:
        v.i = reinterpret_cast<const s32*>(data)[index];
        break;
    case kTypeLong:
        memcpy(&v.i, data + index * 8, 8);
        break;
    case kTypeFloat:
        memcpy(&v.f, data + index * 4, 4);
        break;
    case kTypeDouble:
        memcpy(&v.d, data + index * 8, 8);
        break;
    }
    return v;
}

// The value converted to the type it widens to.
Value converted(const Value& v, u32 to) {
    Value r{to, v.i, v.f, v.d};
    if (to == kTypeFloat && is_integral(v.type)) r.f = float(v.i);
    if (to == kTypeDouble)
        r.d = is_integral(v.type) ? double(v.i) : v.type == kTypeFloat ? v.f : v.d;
    return r;
}

void store(ObjHandle* array, u32 index, const Value& v) {
    u8* data = native_fields<u8>(array);
    switch (array_type(array)) {
    case kTypeBoolean:
    case kTypeByte:
        data[index] = u8(v.i);
        break;
    case kTypeChar:
    case kTypeShort:
        reinterpret_cast<u16*>(data)[index] = u16(v.i);
        break;
    case kTypeInt:
        reinterpret_cast<u32*>(data)[index] = u32(v.i);
        break;
    case kTypeLong:
        memcpy(data + index * 8, &v.i, 8);
        break;
    case kTypeFloat:
        memcpy(data + index * 4, &v.f, 4);
        break;
    case kTypeDouble:
        memcpy(data + index * 8, &v.d, 8);
        break;
    }
}

// The array and index of an element access, or null with the exception raised.
ObjHandle* checked(const u32* p) {
    ObjHandle* array = native_object(p[0]);
    if (!array_checkIndex(array, s32(p[1]))) return nullptr;
    return array;
}

void mismatch() {
    vm_throwIllegalArgumentException("array element type mismatch");
}

// An element read as type wanted, or a value of type none with the exception raised.
Value read_as(const u32* p, u32 wanted) {
    ObjHandle* array = checked(p);
    if (!array) return Value{0, 0, 0, 0};
    Value v = element(array, p[1]);
    if (array_type(array) == kTypeObject || !widens(v.type, wanted)) {
        mismatch();
        return Value{0, 0, 0, 0};
    }
    return converted(v, wanted);
}

void write_as(const u32* p, const Value& v) {
    ObjHandle* array = checked(p);
    if (!array) return;
    u32 type = array_type(array);
    if (type == kTypeObject || !widens(v.type, type)) {
        mismatch();
        return;
    }
    store(array, p[1], converted(v, type));
}

Value integral(u32 type, s64 i) {
    return Value{type, i, 0, 0};
}

u32 dimensions_of(const ObjHandle* clazz) {
    const char* name = class_name(clazz);
    u32 n = 0;
    while (name[n] == '[')
        n++;
    return n;
}

bool is_primitive(const ObjHandle* clazz) {
    return class_of_handle(clazz)->state & kClassPrimitive;
}

} // namespace

bool array_checkIndex(ObjHandle* array, s32 index) {
    if (!array) {
        vm_throwNullPointerException(nullptr);
        return false;
    }
    if (!handle_is_array(array)) {
        vm_throwIllegalArgumentException("argument is not an array");
        return false;
    }
    if (u32(index) >= handle_array_length(array)) {
        vm_throwArrayIndexOutOfBoundsAt(index);
        return false;
    }
    return true;
}

NATIVE_METHOD("java/lang/reflect/Array", "getLength", "(Ljava/lang/Object;)I", array_getLength) {
    ObjHandle* array = native_object(p[0]);
    if (!array) {
        vm_throwNullPointerException(nullptr);
        return native_return(p, 0);
    }
    if (!handle_is_array(array)) {
        vm_throwIllegalArgumentException("argument is not an array");
        return native_return(p, 0);
    }
    return native_return(p, handle_array_length(array));
}

NATIVE_METHOD("java/lang/reflect/Array", "get", "(Ljava/lang/Object;I)Ljava/lang/Object;",
              array_get) {
    ObjHandle* array = checked(p);
    if (!array) return native_returnObject(p, nullptr);
    u32 index = p[1], type = array_type(array);
    if (type == kTypeObject) return native_return(p, native_fields(array)[index]);
    if (type < kTypeBoolean || type > kTypeLong) {
        vm_throwInternalError("illegal array type");
        return native_returnObject(p, nullptr);
    }
    Value v = element(array, index);
    u32 words[2];
    if (type == kTypeFloat) {
        memcpy(words, &v.f, 4);
    } else if (type == kTypeDouble) {
        memcpy(words, &v.d, 8);
    } else {
        words[0] = u32(u64(v.i));
        words[1] = u32(u64(v.i) >> 32);
    }
    ObjHandle* box = vm_boxPrimitive(words, type);
    if (!box) vm_throwOutOfMemoryError();
    return native_returnObject(p, box);
}

NATIVE_METHOD("java/lang/reflect/Array", "getBoolean", "(Ljava/lang/Object;I)Z", array_getBoolean) {
    return native_return(p, u32(read_as(p, kTypeBoolean).i));
}
NATIVE_METHOD("java/lang/reflect/Array", "getByte", "(Ljava/lang/Object;I)B", array_getByte) {
    return native_return(p, u32(read_as(p, kTypeByte).i));
}
NATIVE_METHOD("java/lang/reflect/Array", "getChar", "(Ljava/lang/Object;I)C", array_getChar) {
    return native_return(p, u32(read_as(p, kTypeChar).i));
}
NATIVE_METHOD("java/lang/reflect/Array", "getShort", "(Ljava/lang/Object;I)S", array_getShort) {
    return native_return(p, u32(read_as(p, kTypeShort).i));
}
NATIVE_METHOD("java/lang/reflect/Array", "getInt", "(Ljava/lang/Object;I)I", array_getInt) {
    return native_return(p, u32(read_as(p, kTypeInt).i));
}
NATIVE_METHOD("java/lang/reflect/Array", "getLong", "(Ljava/lang/Object;I)J", array_getLong) {
    return native_returnLong(p, read_as(p, kTypeLong).i);
}
NATIVE_METHOD("java/lang/reflect/Array", "getFloat", "(Ljava/lang/Object;I)F", array_getFloat) {
    return native_returnFloat(p, read_as(p, kTypeFloat).f);
}
NATIVE_METHOD("java/lang/reflect/Array", "getDouble", "(Ljava/lang/Object;I)D", array_getDouble) {
    return native_returnDouble(p, read_as(p, kTypeDouble).d);
}

NATIVE_METHOD("java/lang/reflect/Array", "set", "(Ljava/lang/Object;ILjava/lang/Object;)V",
              array_set) {
    ObjHandle* array = checked(p);
    if (!array) return p;
    ObjHandle* value = native_object(p[2]);
    if (array_type(array) == kTypeObject) {
        if (value && !vm_isInstanceOf(value, array_element_class(array)))
            mismatch();
        else
            native_fields(array)[p[1]] = p[2];
        return p;
    }
    alignas(8) u8 out[8] = {};
    u32 type = vm_unboxPrimitive(value, out);
    if (vm_exceptionPending()) return p;
    Value v{type, 0, 0, 0};
    switch (type) {
    case kTypeBoolean:
        v.i = out[0] ? 1 : 0;
        break;
    case kTypeByte:
        v.i = s8(out[0]);
        break;
    case kTypeChar:
        v.i = *reinterpret_cast<u16*>(out);
        break;
    case kTypeShort:
        v.i = *reinterpret_cast<s16*>(out);
        break;
    case kTypeInt:
        v.i = *reinterpret_cast<s32*>(out);
        break;
    case kTypeLong:
        memcpy(&v.i, out, 8);
        break;
    case kTypeFloat:
        memcpy(&v.f, out, 4);
        break;
    case kTypeDouble:
        memcpy(&v.d, out, 8);
        break;
    }
    u32 element_type = array_type(array);
    if (!widens(type, element_type))
        mismatch();
    else
        store(array, p[1], converted(v, element_type));
    return p;
}

NATIVE_METHOD("java/lang/reflect/Array", "setBoolean", "(Ljava/lang/Object;IZ)V",
              array_setBoolean) {
    write_as(p, integral(kTypeBoolean, p[2] ? 1 : 0));
    return p;
}
NATIVE_METHOD("java/lang/reflect/Array", "setByte", "(Ljava/lang/Object;IB)V", array_setByte) {
    write_as(p, integral(kTypeByte, s8(p[2])));
    return p;
}
NATIVE_METHOD("java/lang/reflect/Array", "setChar", "(Ljava/lang/Object;IC)V", array_setChar) {
    write_as(p, integral(kTypeChar, u16(p[2])));
    return p;
}
NATIVE_METHOD("java/lang/reflect/Array", "setShort", "(Ljava/lang/Object;IS)V", array_setShort) {
    write_as(p, integral(kTypeShort, s16(p[2])));
    return p;
}
NATIVE_METHOD("java/lang/reflect/Array", "setInt", "(Ljava/lang/Object;II)V", array_setInt) {
    write_as(p, integral(kTypeInt, s32(p[2])));
    return p;
}
NATIVE_METHOD("java/lang/reflect/Array", "setLong", "(Ljava/lang/Object;IJ)V", array_setLong) {
    write_as(p, integral(kTypeLong, native_long(p + 2)));
    return p;
}
NATIVE_METHOD("java/lang/reflect/Array", "setFloat", "(Ljava/lang/Object;IF)V", array_setFloat) {
    write_as(p, Value{kTypeFloat, 0, native_float(p[2]), 0});
    return p;
}
NATIVE_METHOD("java/lang/reflect/Array", "setDouble", "(Ljava/lang/Object;ID)V", array_setDouble) {
    write_as(p, Value{kTypeDouble, 0, 0, native_double(p + 2)});
    return p;
}

NATIVE_METHOD("java/lang/reflect/Array", "newArray", "(Ljava/lang/Class;I)Ljava/lang/Object;",
              array_newArray) {
    ObjHandle* component = native_object(p[0]);
    s32 length = s32(p[1]);
    if (!component) {
        vm_throwNullPointerException(nullptr);
        return native_returnObject(p, nullptr);
    }
    if (length < 0)
        return native_returnObject(p,
                                   static_cast<ObjHandle*>(vm_throwNegativeArraySizeException()));
    if (dimensions_of(component) > kMaxDimensions - 1) {
        vm_throwIllegalArgumentException("too many dimensions");
        return native_returnObject(p, nullptr);
    }
    ObjHandle* array;
    if (is_primitive(component)) {
        u32 type = class_of_handle(component)->type_code;
        if (type < kTypeBoolean || type > kTypeLong) { // void
            vm_throwIllegalArgumentException(nullptr);
            return native_returnObject(p, nullptr);
        }
        array = gc_newArray(type, u32(length));
    } else {
        array = gc_newObjectArray(component, length);
    }
    if (!array) vm_throwOutOfMemoryError();
    return native_returnObject(p, array);
}

NATIVE_METHOD("java/lang/reflect/Array", "multiNewArray", "(Ljava/lang/Class;[I)Ljava/lang/Object;",
              array_multiNewArray) {
    ObjHandle* component = native_object(p[0]);
    ObjHandle* dimensions = native_object(p[1]);
    if (!component || !dimensions) {
        vm_throwNullPointerException(nullptr);
        return native_returnObject(p, nullptr);
    }
    u32 n = handle_array_length(dimensions);
    const s32* sizes = native_fields<s32>(dimensions);
    if (n == 0) {
        vm_throwIllegalArgumentException("zero dimensions");
        return native_returnObject(p, nullptr);
    }
    if (n + dimensions_of(component) > kMaxDimensions) {
        vm_throwIllegalArgumentException("too many dimensions");
        return native_returnObject(p, nullptr);
    }
    for (u32 i = 0; i < n; i++)
        if (sizes[i] < 0)
            return native_returnObject(
                p, static_cast<ObjHandle*>(vm_throwNegativeArraySizeException()));
    const VmClass* c = class_of_handle(component);
    if (is_primitive(component) && (c->type_code < kTypeBoolean || c->type_code > kTypeLong)) {
        vm_throwIllegalArgumentException(nullptr); // void
        return native_returnObject(p, nullptr);
    }
    const char* name = class_name(component);
    u32 name_length = u32(strlen(name));
    if (n + name_length > 254) {
        vm_throwInternalError("signature overflow");
        return native_returnObject(p, nullptr);
    }
    char signature[260];
    memset(signature, '[', n);
    char* at = signature + n;
    if (is_primitive(component)) {
        *at++ = char(c->signature_char);
    } else if (name[0] == '[') {
        memcpy(at, name, name_length);
        at += name_length;
    } else {
        *at++ = 'L';
        memcpy(at, name, name_length);
        at += name_length;
        *at++ = ';';
    }
    *at = 0;
    ObjHandle* array_class = vm_findClass(signature, false, false, class_loader(component), true,
                                          word_ptr<ObjHandle>(c->protection_domain));
    if (!array_class) {
        if (!(vm_exception_word & kThreadDeathPending)) {
            vm_clearException();
            vm_throwNoClassDefFoundError(signature);
        }
        return native_returnObject(p, nullptr);
    }
    return native_returnObject(p, vm_newMultiArrayOfClass(n, array_class, sizes));
}
