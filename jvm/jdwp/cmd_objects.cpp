// The ObjectReference, StringReference, ArrayReference, ClassLoaderReference, ClassType and
// StackFrame command tables, and the field-value reader shared with ReferenceType GetValues.
#include <cstring>

#include "jvm/jdwp/commands.h"
#include "jvm/jdwp/invoker.h"
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/javastring.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kInvalidTag = 500, kInvalidIndex = 503, kInvalidLength = 504;

u32 width_of(u8 tag) {
    switch (tag) {
    case 'B':
    case 'Z':
        return 1;
    case 'C':
    case 'S':
        return 2;
    case 'J':
    case 'D':
        return 8;
    default:
        return 4;
    }
}

u64 load(const u8* at, u32 width) {
    u64 v = 0;
    memcpy(&v, at, width);
    return v;
}

void store(u8* at, u32 width, u64 v) {
    memcpy(at, &v, width);
}

// A field's value as the VM keeps it: a whole word for every type narrower than a long (byte
// and short sign-extended, as the interpreter's loads read them back), two words for J and D.
void store_field(u8* at, u8 tag, u64 v) {
    u32 word;
    switch (tag) {
    case 'J':
    case 'D':
        return store(at, 8, v);
    case 'B':
        word = u32(s32(s8(v)));
        break;
    case 'S':
        word = u32(s32(s16(v)));
        break;
    default:
        word = u32(v);
    }
    store(at, 4, word);
}

// The object may be stored where the signature's type is expected (null always may).
bool value_fits(u32 value, const char* signature, const ObjHandle* context) {
    if (!value) return true;
    if (!gc_isHandleAddress(value) || !word_ptr<ObjHandle>(value)->data) return false;
    char name[256];
    u32 n = u32(strlen(signature));
    if (signature[0] == 'L' && n >= 3 && n - 2 < sizeof name) {
        memcpy(name, signature + 1, n - 2);
        name[n - 2] = 0;
    } else if (signature[0] == '[' && n < sizeof name) {
        memcpy(name, signature, n + 1);
    } else {
        return false;
    }
    ObjHandle* type = vm_findClass(name, false, false, context ? class_loader(context) : nullptr,
                                   false, nullptr);
    vm_clearException();
    return type && vm_isInstanceOf(word_ptr<ObjHandle>(value), type);
}

// Where a field's value lives: in the object's data, or the static's address.
u8* field_address(ObjHandle* object, const VmField* field) {
    if (field->access & kAccStatic) return reinterpret_cast<u8*>(vm_staticFieldAddress(field));
    return object_data<u8>(object) + field->position;
}

// The instance field belongs to the object's class (or one above it).
bool field_of_object(ObjHandle* object, const VmField* field) {
    if (field->access & kAccStatic) return false;
    if (handle_is_array(object)) return false;
    return vm_isInstanceOf(object, word_ptr<ObjHandle>(field->clazz));
}

} // namespace

void jdwp_writeFieldValues(ObjHandle* object, InStream* in, OutStream* out) {
    s32 count = instream_readInt(in);
    if (in->error || count < 0 || u32(count) > instream_left(in) / 4)
        return outstream_setError(out, in->error ? in->error : 103u);
    outstream_putInt(out, count);
    for (s32 i = 0; i < count && !outstream_error(out); i++) {
        VmField* f = jdwp_fieldOfId(instream_readId(in), out);
        if (!f) break;
        if (object ? !field_of_object(object, f) : !(f->access & kAccStatic)) {
            outstream_setError(out, kJdwpInvalidFieldId);
            break;
        }
        const char* signature = word_ptr<const char>(f->signature);
        u8 tag = u8(signature[0]);
        u8* at = field_address(object, f);
        u64 value = at ? load(at, width_of(tag)) : 0;
        vm_clearException();
        if (tag == 'L' || tag == '[') {
            outstream_putValue(out, 'L', value);
        } else {
            outstream_putValue(out, tag, value);
        }
    }
}

namespace {

// Reads count, then per field its ID and an untagged value, and stores them; the first failure
// stops it. Static fields when object is null.
u32 set_fields(ObjHandle* object, InStream* in) {
    s32 count = instream_readInt(in);
    if (in->error || count < 0) return 103;
    for (s32 i = 0; i < count; i++) {
        OutStream scratch;
        scratch.error = 0;
        VmField* f = jdwp_fieldOfId(instream_readId(in), &scratch);
        if (!f) return scratch.error;
        if (object ? !field_of_object(object, f) : !(f->access & kAccStatic))
            return kJdwpInvalidFieldId;
        const char* signature = word_ptr<const char>(f->signature);
        u8 tag = u8(signature[0]) == '[' ? u8('L') : u8(signature[0]);
        u64 value;
        if (!instream_readUntagged(in, tag, &value)) return in->error;
        if (tag == 'L' && !value_fits(u32(value), signature, word_ptr<ObjHandle>(f->clazz)))
            return kJdwpTypeMismatch;
        u8* at = field_address(object, f);
        if (!at) {
            vm_clearException();
            return kJdwpInternal;
        }
        store_field(at, tag, value);
    }
    return 0;
}

// --- ObjectReference ------------------------------------------------------------------------

ObjHandle* read_object(InStream* in, OutStream* out) {
    JRef r = jdwp_objectOfId(instream_readId(in), out);
    return r ? ref_handle(r) : nullptr;
}

void or_reference_type(InStream* in, OutStream* out) {
    ObjHandle* o = read_object(in, out);
    if (!o) return;
    ObjHandle* c = getClass(o);
    if (!c) return outstream_setError(out, kJdwpOutOfMemory);
    outstream_putByte(out, jdwp_refTypeTag(c));
    outstream_putObjectId(out, ptr_word(c));
}

void or_get_values(InStream* in, OutStream* out) {
    if (ObjHandle* o = read_object(in, out)) jdwp_writeFieldValues(o, in, out);
}

void or_set_values(InStream* in, OutStream* out) {
    if (ObjHandle* o = read_object(in, out))
        if (u32 e = set_fields(o, in)) outstream_setError(out, e);
}

void or_monitor_info(InStream* in, OutStream* out) {
    ObjHandle* o = read_object(in, out);
    if (!o) return;
    JvmdiMonitorInfo info{};
    if (u32 e = GetMonitorInfo(object_monitor(o), &info)) return outstream_setError(out, e);
    outstream_putObjectRef(out, info.owner);
    outstream_putInt(out, info.entry_count);
    outstream_putInt(out, info.waiter_count);
    for (s32 i = 0; i < info.waiter_count; i++)
        outstream_putObjectRef(out, info.waiters[i]);
    jdwp_free(info.waiters);
}

void or_not_implemented(InStream*, OutStream* out) {
    outstream_setError(out, kJdwpNotImplemented);
}

void or_invoke_method(InStream* in, OutStream* out) {
    invoker_command(9, 6, in, out);
}

void or_disable_collection(InStream* in, OutStream* out) {
    if (read_object(in, out)) outstream_setError(out, kJdwpInvalidObject);
}

void or_enable_collection(InStream* in, OutStream* out) {
    read_object(in, out);
}

void or_is_collected(InStream* in, OutStream* out) {
    if (read_object(in, out)) outstream_putBoolean(out, 0);
}

const JdwpHandler kObjectReference[] = {or_reference_type, or_get_values,         or_set_values,
                                        nullptr,           or_monitor_info,       or_invoke_method,
                                        or_disable_collection, or_enable_collection, or_is_collected};

// --- StringReference --------------------------------------------------------------------------

void sr_value(InStream* in, OutStream* out) {
    ObjHandle* s = read_object(in, out);
    if (!s) return;
    if (!jdwp_isInstanceOf(s, jdwp_wellKnown.string_class))
        return outstream_setError(out, 506); // INVALID_STRING
    u32 n = 0;
    vm_stringChars(s, &n);
    char* text = static_cast<char*>(jdwp_alloc(n * 3 + 1));
    if (!text) return outstream_setError(out, kJdwpOutOfMemory);
    vm_stringToUtf8(s, text, n * 3 + 1);
    outstream_putString(out, text);
    jdwp_free(text);
}

const JdwpHandler kStringReference[] = {sr_value};

// --- ArrayReference ---------------------------------------------------------------------------

// The component tag of an array (second character of its class's signature).
u8 component_tag(ObjHandle* a) {
    switch (array_type(a)) {
    case kTypeObject: {
        ObjHandle* e = array_element_class(a);
        return e && class_name(e)[0] == '[' ? '[' : 'L';
    }
    case kTypeBoolean:
        return 'Z';
    case kTypeChar:
        return 'C';
    case kTypeFloat:
        return 'F';
    case kTypeDouble:
        return 'D';
    case kTypeByte:
        return 'B';
    case kTypeShort:
        return 'S';
    case kTypeInt:
        return 'I';
    case kTypeLong:
        return 'J';
    default:
        return 0;
    }
}

ObjHandle* read_array(InStream* in, OutStream* out) {
    ObjHandle* a = read_object(in, out);
    if (a && !handle_is_array(a)) {
        outstream_setError(out, 508);
        return nullptr;
    }
    return a;
}

// Reads firstIndex and length (-1: to the end) and checks them against the array.
bool read_range(ObjHandle* a, InStream* in, OutStream* out, u32* first, u32* count, bool to_end) {
    s32 index = instream_readInt(in);
    s32 length = instream_readInt(in);
    if (in->error) {
        outstream_setError(out, in->error);
        return false;
    }
    u32 n = handle_array_length(a);
    if (index < 0 || u32(index) >= n) {
        outstream_setError(out, kInvalidIndex);
        return false;
    }
    if (length == -1 && to_end) length = s32(n - u32(index));
    if (length < 0 || u32(length) > n - u32(index)) {
        outstream_setError(out, kInvalidLength);
        return false;
    }
    *first = u32(index);
    *count = u32(length);
    return true;
}

void ar_length(InStream* in, OutStream* out) {
    if (ObjHandle* a = read_array(in, out)) outstream_putInt(out, s32(handle_array_length(a)));
}

void ar_get_values(InStream* in, OutStream* out) {
    ObjHandle* a = read_array(in, out);
    u32 first, count;
    if (!a || !read_range(a, in, out, &first, &count, true)) return;
    u8 tag = component_tag(a);
    if (!tag) return outstream_setError(out, kInvalidTag);
    outstream_putByte(out, tag);
    outstream_putInt(out, s32(count));
    bool objects = tag == 'L' || tag == '[';
    u32 width = objects ? 4 : width_of(tag);
    for (u32 i = 0; i < count && !outstream_error(out); i++) {
        u64 v = load(object_data<u8>(a) + u64(first + i) * width, width);
        if (objects) {
            outstream_putValue(out, 'L', v);
        } else if (width == 8) {
            outstream_putLong(out, s64(v));
        } else if (width == 4) {
            outstream_putInt(out, s32(v));
        } else if (width == 2) {
            outstream_putChar(out, u16(v));
        } else {
            outstream_putByte(out, u8(v));
        }
    }
}

void ar_set_values(InStream* in, OutStream* out) {
    ObjHandle* a = read_array(in, out);
    u32 first, count;
    if (!a || !read_range(a, in, out, &first, &count, false)) return;
    u8 tag = component_tag(a);
    if (!tag) {
        ObjHandle* c = getClass(a);
        kprintf("Invalid array component signature: %s\n", c ? class_name(c) : "?");
        return outstream_setError(out, kJdwpTypeMismatch);
    }
    bool objects = tag == 'L' || tag == '[';
    u32 width = objects ? 4 : width_of(tag);
    ObjHandle* element = objects ? array_element_class(a) : nullptr;
    for (u32 i = 0; i < count; i++) {
        u64 v;
        if (!instream_readUntagged(in, objects ? 'L' : tag, &v))
            return outstream_setError(out, in->error);
        if (objects && v) {
            u32 id = u32(v);
            if (!gc_isHandleAddress(id) || !word_ptr<ObjHandle>(id)->data ||
                !element || !vm_isInstanceOf(word_ptr<ObjHandle>(id), element)) {
                // The later values are still stored.
                outstream_setError(out, kJdwpTypeMismatch);
                continue;
            }
        }
        store(object_data<u8>(a) + u64(first + i) * width, width, v);
    }
}

const JdwpHandler kArrayReference[] = {ar_length, ar_get_values, ar_set_values};

// --- ClassLoaderReference ---------------------------------------------------------------------

void cl_visible_classes(InStream* in, OutStream* out) {
    u32 id = instream_readId(in);
    if (in->error) return outstream_setError(out, in->error);
    JRef loader = jdwp_objectOfId(id, out, true);
    if (outstream_error(out)) return;
    if (loader && !jdwp_isInstanceOf(ref_handle(loader), jdwp_wellKnown.class_loader_class))
        return outstream_setError(out, kJdwpInvalidObject);
    s32 count = 0, boot_count = 0;
    JRef* classes = nullptr;
    JRef* boot = nullptr;
    if (u32 e = GetClassLoaderClasses(loader, &count, &classes)) return outstream_setError(out, e);
    // The boot loader's classes are visible through every loader (a debugger looks up the
    // types of a method's parameters here).
    if (loader) {
        if (u32 e = GetClassLoaderClasses(nullptr, &boot_count, &boot)) {
            jdwp_free(classes);
            return outstream_setError(out, e);
        }
    }
    outstream_putInt(out, count + boot_count);
    for (s32 i = 0; i < count + boot_count; i++) {
        JRef c = i < count ? classes[i] : boot[i - count];
        outstream_putByte(out, jdwp_refTypeTag(ref_handle(c)));
        outstream_putObjectRef(out, c);
    }
    jdwp_free(classes);
    jdwp_free(boot);
}

const JdwpHandler kClassLoaderReference[] = {cl_visible_classes};

// --- ClassType --------------------------------------------------------------------------------

void ct_superclass(InStream* in, OutStream* out) {
    if (JRef c = jdwp_classOfId(instream_readId(in), out))
        outstream_putObjectId(out, class_of_handle(ref_handle(c))->superclass);
}

void ct_set_values(InStream* in, OutStream* out) {
    // The first failure stops the stores; the reply is success whatever happened.
    OutStream scratch;
    scratch.error = 0;
    if (jdwp_classOfId(instream_readId(in), &scratch)) set_fields(nullptr, in);
    (void)out;
}

const JdwpHandler kClassType[] = {ct_superclass, ct_set_values, or_not_implemented,
                                  or_not_implemented};

// --- StackFrame -------------------------------------------------------------------------------

JavaFrame* read_frame(InStream* in, OutStream* out) {
    JRef thread = jdwp_threadOfId(instream_readId(in), out);
    u32 id = instream_readId(in);
    if (!thread) return nullptr;
    if (in->error) {
        outstream_setError(out, in->error);
        return nullptr;
    }
    return jdwp_frameOfId(thread, id, out);
}

bool slot_ok(JavaFrame* f, s32 slot, u8 tag, OutStream* out) {
    auto* m = word_ptr<VmMethod>(f->method);
    u32 words = (tag == 'J' || tag == 'D') ? 2 : 1;
    if (slot < 0 || u32(slot) + words > m->max_locals) {
        outstream_setError(out, kJdwpInvalidSlot);
        return false;
    }
    return true;
}

void sf_get_values(InStream* in, OutStream* out) {
    JavaFrame* f = read_frame(in, out);
    if (!f) return;
    s32 count = instream_readInt(in);
    if (in->error || count < 0 || u32(count) > instream_left(in) / 5)
        return outstream_setError(out, in->error ? in->error : 103u);
    outstream_putInt(out, count);
    for (s32 i = 0; i < count && !outstream_error(out); i++) {
        s32 slot = instream_readInt(in);
        u8 tag = instream_readByte(in);
        if (!slot_ok(f, slot, tag, out)) break;
        u32 e = 0;
        if (jdwp_isObjectTag(tag)) {
            JRef v = nullptr;
            e = GetLocalObject(f, slot, &v);
            if (!e) outstream_putValue(out, 'L', ptr_word(ref_handle(v)));
        } else if (tag == 'B' || tag == 'C' || tag == 'I' || tag == 'S' || tag == 'Z') {
            s32 v = 0;
            e = GetLocalInt(f, slot, &v);
            if (!e) outstream_putValue(out, tag, u64(u32(v)));
        } else if (tag == 'F') {
            float v = 0;
            e = GetLocalFloat(f, slot, &v);
            u32 bits;
            memcpy(&bits, &v, 4);
            if (!e) outstream_putValue(out, tag, bits);
        } else if (tag == 'D') {
            double v = 0;
            e = GetLocalDouble(f, slot, &v);
            u64 bits;
            memcpy(&bits, &v, 8);
            if (!e) outstream_putValue(out, tag, bits);
        } else if (tag == 'J') {
            s64 v = 0;
            e = GetLocalLong(f, slot, &v);
            if (!e) outstream_putValue(out, tag, u64(v));
        } else {
            e = kInvalidTag;
        }
        if (e) outstream_setError(out, e);
    }
}

void sf_set_values(InStream* in, OutStream* out) {
    JavaFrame* f = read_frame(in, out);
    if (!f) return;
    s32 count = instream_readInt(in);
    if (in->error || count < 0) return outstream_setError(out, in->error ? in->error : 103u);
    for (s32 i = 0; i < count && !outstream_error(out); i++) {
        s32 slot = instream_readInt(in);
        u8 tag;
        u64 v;
        if (!instream_readTagged(in, &tag, &v)) return outstream_setError(out, in->error);
        if (!slot_ok(f, slot, tag, out)) break;
        u32 e;
        if (jdwp_isObjectTag(tag)) {
            u32 id = u32(v);
            if (id && (!gc_isHandleAddress(id) || !word_ptr<ObjHandle>(id)->data)) {
                e = kJdwpInvalidObject;
            } else {
                e = SetLocalObject(f, slot, jdwp_ref(word_ptr<ObjHandle>(id)));
            }
        } else if (tag == 'B' || tag == 'C' || tag == 'I' || tag == 'S' || tag == 'Z') {
            s32 x = tag == 'B' ? s32(s8(v)) : tag == 'S' ? s32(s16(v)) : s32(u32(v));
            e = SetLocalInt(f, slot, x);
        } else if (tag == 'F') {
            float x;
            u32 bits = u32(v);
            memcpy(&x, &bits, 4);
            e = SetLocalFloat(f, slot, x);
        } else if (tag == 'D') {
            double x;
            memcpy(&x, &v, 8);
            e = SetLocalDouble(f, slot, x);
        } else if (tag == 'J') {
            e = SetLocalLong(f, slot, s64(v));
        } else {
            e = kInvalidTag;
        }
        if (e) outstream_setError(out, e);
    }
}

void sf_this_object(InStream* in, OutStream* out) {
    JavaFrame* f = read_frame(in, out);
    if (!f) return;
    auto* m = word_ptr<VmMethod>(f->method);
    if (m->access & kAccNative) {
        outstream_putValue(out, 'L', 0);
    } else if (m->access & kAccStatic) {
        outstream_putValue(out, 'c', m->clazz);
    } else {
        JRef v = nullptr;
        if (u32 e = GetLocalObject(f, 0, &v)) return outstream_setError(out, e);
        outstream_putValue(out, 'L', ptr_word(ref_handle(v)));
    }
}

// Popping frames needs a frame-pop operation the VM does not have: refused rather than
// pretended or waited for.
void sf_pop_frames(InStream* in, OutStream* out) {
    JRef thread = jdwp_threadOfId(instream_readId(in), out);
    if (!thread) return;
    if (jvmdi_isAgentThread(ptr_word(ref_handle(thread))))
        return outstream_setError(out, kJdwpInvalidThread);
    outstream_setError(out, kJdwpNotImplemented);
}

const JdwpHandler kStackFrame[] = {sf_get_values, sf_set_values, sf_this_object, sf_pop_frames};

} // namespace

const JdwpCommandTable jdwp_objectReferenceTable = {9, kObjectReference};
const JdwpCommandTable jdwp_stringReferenceTable = {1, kStringReference};
const JdwpCommandTable jdwp_arrayReferenceTable = {3, kArrayReference};
const JdwpCommandTable jdwp_classLoaderReferenceTable = {1, kClassLoaderReference};
const JdwpCommandTable jdwp_classTypeTable = {4, kClassType};
const JdwpCommandTable jdwp_stackFrameTable = {4, kStackFrame};
