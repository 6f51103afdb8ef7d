// Access through reflection objects: reading and writing fields with the language's widening
// conversions, invoking methods with unwrapped and widened arguments (an exception of the method
// arrives wrapped in InvocationTargetException), and construction.
#include <cstring>

#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/jni/vminterface.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/jni/vminterface_reflect.h"
#include "jvm/runtime/jni/vminterface_util.h"
#include "jvm/runtime/util/classof.h"

using namespace vmiface;

namespace {

bool is_integral(u32 code) {
    return code == kTypeByte || code == kTypeShort || code == kTypeChar || code == kTypeInt ||
           code == kTypeLong;
}

// The type code of a class: its primitive code, or kTypeObject.
u32 code_of_class(ObjHandle* clazz) {
    return is_primitive_class(clazz) ? class_of_handle(clazz)->type_code : u32(kTypeObject);
}

u32 float_bits(float f) {
    u32 w;
    memcpy(&w, &f, 4);
    return w;
}
u64 double_bits(double d) {
    u64 w;
    memcpy(&w, &d, 8);
    return w;
}
float bits_float(u32 w) {
    float f;
    memcpy(&f, &w, 4);
    return f;
}

// A value read from its words by type: integral values sign- or zero-extended to 64 bits, a
// float's bits in the low word, a double's bits.
u64 value_of_words(const u32* words, u32 code) {
    switch (code) {
    case kTypeBoolean:
        return u8(words[0]) ? 1 : 0;
    case kTypeByte:
        return u64(s64(s8(words[0])));
    case kTypeChar:
        return u16(words[0]);
    case kTypeShort:
        return u64(s64(s16(words[0])));
    case kTypeInt:
        return u64(s64(s32(words[0])));
    case kTypeFloat:
        return words[0];
    default: // long, double
        return u64(words[0]) | u64(words[1]) << 32;
    }
}

// The words of a value as fields and the operand stack keep them; answers their count.
u32 words_of_value(u64 value, u32 code, u32* words) {
    words[0] = u32(value);
    if (code == kTypeLong || code == kTypeDouble) {
        words[1] = u32(value >> 32);
        return 2;
    }
    if (code == kTypeBoolean) words[0] = value ? 1 : 0;
    return 1;
}

// The value of a box object and its type code; 0 when the object is null or not a box.
u32 unbox(ObjHandle* box, u64* value) {
    if (!box || handle_is_array(box)) return 0;
    u32 code = class_of_handle(instance_class(box))->type_code;
    if (code < kTypeBoolean || code > kTypeLong) return 0;
    *value = value_of_words(object_data(box), code);
    return code;
}

ObjHandle* box(u64 value, u32 code) {
    u32 words[2];
    words_of_value(value, code, words);
    ObjHandle* object = vm_boxPrimitive(words, code);
    if (!object) vm_throwOutOfMemoryError();
    return object;
}

bool overridden(ObjHandle* reflect_object) {
    return object_data(reflect_object)[kReflectOverride] != 0;
}

// The member access check of reflection: the caller is the class of the frame at depth.
bool check_member_access(ExecEnv* env, s32 depth, ObjHandle* member_class, u16 flags,
                         ObjHandle* object_class) {
    ObjHandle* caller = vm_getCallerClass(env, depth);
    if (!caller || caller == member_class) return true;
    bool granted = vm_isClassAccessible(caller, member_class, false);
    if (granted && !(flags & kAccPublic)) {
        bool same_package = vm_isSamePackage(caller, member_class);
        if (flags & kAccPrivate)
            granted = false;
        else if (flags & kAccProtected)
            granted = same_package ||
                      (vm_isSuperclassOf(member_class, caller) &&
                       (object_class == caller || vm_isSuperclassOf(caller, object_class)));
        else
            granted = same_package;
    }
    if (!granted) vm_throwIllegalAccessException(class_name(member_class));
    return granted;
}

struct FieldPlace {
    VmField* field;
    u32* address;
    ObjHandle* type;
    u32 code;
};

bool resolve_field(ExecEnv* env, JRef field_ref, JRef object_ref, FieldPlace* place) {
    ObjHandle* reflect = required(field_ref);
    if (!reflect) return false;
    VmField* f = field_of_reflect(reflect);
    if (!f) {
        vm_throwInternalError("illegal Field");
        return false;
    }
    ObjHandle* declaring = word_ptr<ObjHandle>(f->clazz);
    ObjHandle* object = ref_handle(object_ref);
    ObjHandle* object_class = declaring;
    if (f->access & kAccStatic) {
        if (!vm_initClassIfNeeded(declaring)) return false;
        // final statics in the class, the others in the running process's copy
        place->address = vm_staticFieldAddress(f);
        if (!place->address) return false;
    } else {
        if (!object) {
            vm_throwNullPointerException(nullptr);
            return false;
        }
        if (!vm_isInstanceOf(object, declaring)) {
            vm_throwIllegalArgumentException("object is not an instance of declaring class");
            return false;
        }
        object_class = handle_is_array(object) ? vm_objectClass : instance_class(object);
        place->address = reinterpret_cast<u32*>(object_data<u8>(object) + f->position);
    }
    bool open = (class_of_handle(declaring)->access & kAccPublic) && (f->access & kAccPublic);
    if (!overridden(reflect) && !open &&
        !check_member_access(env, 1, declaring, f->access, object_class))
        return false;
    place->field = f;
    place->type = word_ptr<ObjHandle>(object_data(reflect)[kFieldType]);
    place->code = code_of_class(place->type);
    return true;
}

void mismatch() {
    vm_throwIllegalArgumentException("field type mismatch");
}

// Pushes the arguments of the method's parameters into words, unwrapped and widened; the count of
// words, or -1 with an exception pending.
s32 argument_words(VmMethod* m, ObjHandle* arguments, u32* words, u32 at) {
    const char* p = word_ptr<const char>(m->signature) + 1;
    ObjHandle* context = word_ptr<ObjHandle>(m->clazz);
    for (u32 i = 0; *p != ')'; i++) {
        ObjHandle* parameter = vm_classFromSignature(&p, context);
        if (!parameter) return -1;
        ObjHandle* argument = word_ptr<ObjHandle>(object_data(arguments)[i]);
        u32 code = code_of_class(parameter);
        if (code == kTypeObject) {
            if (argument && !vm_isInstanceOf(argument, parameter)) {
                vm_throwIllegalArgumentException("argument type mismatch");
                return -1;
            }
            words[at++] = ptr_word(argument);
            continue;
        }
        u64 value, widened;
        u32 from = unbox(argument, &value);
        if (!from || !vm_widenPrimitive(from, value, code, &widened)) {
            vm_throwIllegalArgumentException("argument type mismatch");
            return -1;
        }
        at += words_of_value(widened, code, words + at);
    }
    return s32(at);
}

u32 parameter_count(const VmMethod* m) {
    u32 n = 0;
    for (const char* p = word_ptr<const char>(m->signature) + 1; *p != ')'; n++) {
        while (*p == '[')
            p++;
        p = *p == 'L' ? strchr(p, ';') + 1 : p + 1;
    }
    return n;
}

// The wrapped form of the exception the called method threw.
void wrap_target_exception() {
    ObjHandle* target = vm_pendingException();
    vm_clearException();
    vm_throwByClassName(nullptr, "java/lang/reflect/InvocationTargetException", nullptr);
    ObjHandle* wrapper = vm_pendingException();
    if (wrapper && !handle_is_array(wrapper) &&
        !strcmp(class_name(instance_class(wrapper)), "java/lang/reflect/InvocationTargetException"))
        object_data(wrapper)[kInvocationTarget] = ptr_word(target);
}

// Runs the method on the receiver (null for a static method) with the array's arguments; false
// with an exception pending. *result gets the result words.
bool run_reflective(ExecEnv* env, VmMethod* m, ObjHandle* receiver, ObjHandle* arguments,
                    u64* result) {
    u32 count = arguments ? handle_array_length(arguments) : 0;
    if (count != parameter_count(m)) {
        vm_throwIllegalArgumentException("wrong number of arguments");
        return false;
    }
    u32 words[256];
    s32 n = count ? argument_words(m, arguments, words, 0) : 0;
    if (n < 0) return false;
    if (!call_method(env, receiver, m, words, result)) {
        wrap_target_exception();
        return false;
    }
    return true;
}

// The method a call on the receiver runs, as the interpreter dispatches it.
VmMethod* dispatch(VmMethod* m, ObjHandle* receiver) {
    ObjHandle* declaring = word_ptr<ObjHandle>(m->clazz);
    ObjHandle* clazz = handle_is_array(receiver) ? vm_objectClass : instance_class(receiver);
    const u32* table = word_ptr<const u32>(class_of_handle(clazz)->method_table);
    if (class_is_interface(declaring)) {
        auto* itable = word_ptr<VmInterfaceTable>(class_of_handle(clazz)->interface_table);
        for (u32 e = itable ? itable->count : 0; e-- > 0;) {
            if (itable->entries[e].interface_class != ptr_word(declaring)) continue;
            u32 slot = word_ptr<u32>(itable->entries[e].slots)[m->slot];
            if (auto* found = word_ptr<VmMethod>(table[1 + slot])) return found;
        }
        vm_throwNoSuchMethodException(word_ptr<const char>(m->name));
        return nullptr;
    }
    if (m->slot && !(m->access & kAccPrivate)) return word_ptr<VmMethod>(table[1 + m->slot]);
    return m;
}

ObjHandle* result_object(const VmMethod* m, u64 result) {
    const char* r = strchr(word_ptr<const char>(m->signature), ')') + 1;
    if (*r == 'V') return nullptr;
    if (*r == 'L' || *r == '[') return word_ptr<ObjHandle>(u32(result));
    static const char kLetters[] = "ZCFDBSIJ";
    u32 code = u32(strchr(kLetters, *r) - kLetters) + kTypeBoolean;
    u32 words[2] = {u32(result), u32(result >> 32)};
    return box(value_of_words(words, code), code);
}

} // namespace

bool vm_widenPrimitive(u32 from, u64 value, u32 to, u64* result) {
    if (from == to) {
        *result = value;
        return true;
    }
    if (from == kTypeBoolean || to == kTypeBoolean || to == kTypeByte || to == kTypeChar)
        return false;
    switch (to) {
    case kTypeShort:
        if (from != kTypeByte) return false;
        *result = value;
        return true;
    case kTypeInt:
    case kTypeLong:
        if (!is_integral(from) || (to == kTypeInt && from == kTypeLong)) return false;
        *result = value;
        return true;
    case kTypeFloat:
        if (!is_integral(from)) return false;
        *result = float_bits(float(s64(value)));
        return true;
    case kTypeDouble:
        if (from == kTypeFloat)
            *result = double_bits(double(bits_float(u32(value))));
        else if (is_integral(from))
            *result = double_bits(double(s64(value)));
        else
            return false;
        return true;
    default:
        return false;
    }
}

JRef vm_reflectFieldGet(ExecEnv* env, JRef field, JRef object) {
    FieldPlace place;
    if (!resolve_field(env, field, object, &place)) return nullptr;
    if (place.code == kTypeObject) return local(env, word_ptr<ObjHandle>(place.address[0]));
    return local(env, box(value_of_words(place.address, place.code), place.code));
}

void vm_reflectFieldSet(ExecEnv* env, JRef field, JRef object, JRef value_ref) {
    FieldPlace place;
    if (!resolve_field(env, field, object, &place)) return;
    if (place.field->access & kAccFinal) {
        vm_throwIllegalAccessException("field is final");
        return;
    }
    ObjHandle* value = ref_handle(value_ref);
    if (place.code == kTypeObject) {
        if (value && !vm_isInstanceOf(value, place.type)) return mismatch();
        place.address[0] = ptr_word(value);
        return;
    }
    // No value unwraps to a primitive: the field's type is not matched (as Method.invoke's
    // arguments are not).
    if (!value) return mismatch();
    u64 raw[1] = {0};
    u32 from = vm_unboxPrimitive(value, raw);
    if (vm_exceptionPending()) return;
    u64 widened;
    u32 words[2];
    u32 box_words[2] = {u32(raw[0]), u32(raw[0] >> 32)};
    u64 canonical = value_of_words(box_words, from);
    if (!vm_widenPrimitive(from, canonical, place.code, &widened)) return mismatch();
    u32 n = words_of_value(widened, place.code, words);
    memcpy(place.address, words, n * 4);
}

u64 vm_reflectFieldGetPrimitive(ExecEnv* env, JRef field, JRef object, u32 wanted) {
    FieldPlace place;
    if (!resolve_field(env, field, object, &place)) return 0;
    u64 widened;
    if (place.code == kTypeObject ||
        !vm_widenPrimitive(place.code, value_of_words(place.address, place.code), wanted,
                           &widened)) {
        mismatch();
        return 0;
    }
    return widened;
}

void vm_reflectFieldSetPrimitive(ExecEnv* env, JRef field, JRef object, u32 type, u64 value) {
    FieldPlace place;
    if (!resolve_field(env, field, object, &place)) return;
    if (place.field->access & kAccFinal) {
        vm_throwIllegalAccessException("field is final");
        return;
    }
    u64 widened;
    if (place.code == kTypeObject || !vm_widenPrimitive(type, value, place.code, &widened))
        return mismatch();
    u32 words[2];
    u32 n = words_of_value(widened, place.code, words);
    memcpy(place.address, words, n * 4);
}

JRef vm_reflectInvoke(ExecEnv* env, JRef method_ref, JRef receiver_ref, JRef arguments_ref) {
    env = env_of(env);
    ObjHandle* reflect = required(method_ref);
    if (!reflect) return nullptr;
    VmMethod* m = method_of_reflect(reflect);
    if (!m) {
        vm_throwInternalError("invoke");
        return nullptr;
    }
    ObjHandle* declaring = word_ptr<ObjHandle>(m->clazz);
    if (!vm_initClassIfNeeded(declaring)) return nullptr;
    ObjHandle* receiver = ref_handle(receiver_ref);
    VmMethod* target = m;
    ObjHandle* object_class = declaring;
    if (!(m->access & kAccStatic)) {
        if (!receiver) {
            vm_throwNullPointerException(nullptr);
            return nullptr;
        }
        if (!vm_isInstanceOf(receiver, declaring)) {
            vm_throwIllegalArgumentException("object is not an instance of declaring class");
            return nullptr;
        }
        object_class = handle_is_array(receiver) ? vm_objectClass : instance_class(receiver);
        if (!(target = dispatch(m, receiver))) return nullptr;
    } else {
        receiver = nullptr;
    }
    bool open = (m->access & kAccPublic) && (class_of_handle(declaring)->access & kAccPublic);
    if (!overridden(reflect) && !open &&
        !check_member_access(env, 0, declaring, m->access, object_class))
        return nullptr;
    u64 result = 0;
    if (!run_reflective(env, target, receiver, ref_handle(arguments_ref), &result)) return nullptr;
    return local(env, result_object(target, result));
}

JRef vm_reflectNewInstance(ExecEnv* env, JRef constructor_ref, JRef arguments_ref) {
    env = env_of(env);
    ObjHandle* reflect = required(constructor_ref);
    if (!reflect) return nullptr;
    VmMethod* m = method_of_reflect(reflect);
    if (!m) {
        vm_throwInternalError("invoke");
        return nullptr;
    }
    ObjHandle* declaring = word_ptr<ObjHandle>(m->clazz);
    if (class_of_handle(declaring)->access & (kAccInterface | kAccAbstract)) {
        vm_throwInstantiationException(class_name(declaring));
        return nullptr;
    }
    if (!vm_initClassIfNeeded(declaring)) return nullptr;
    bool open = (m->access & kAccPublic) && (class_of_handle(declaring)->access & kAccPublic);
    if (!overridden(reflect) && !open &&
        !check_member_access(env, 1, declaring, m->access, declaring))
        return nullptr;
    ObjHandle* arguments = ref_handle(arguments_ref);
    if ((arguments ? handle_array_length(arguments) : 0) != parameter_count(m)) {
        vm_throwIllegalArgumentException("wrong number of arguments");
        return nullptr;
    }
    ObjHandle* object = gc_newObject(declaring);
    if (!object) return static_cast<JRef>(vm_throwOutOfMemoryError());
    JRef result = local(env, object);
    u64 ignored;
    if (!run_reflective(env, m, object, arguments, &ignored)) return nullptr;
    return result;
}
