// The class builder's second pass over a checked class file: the class record, its constant pool,
// fields, methods, statics, code and tables, carved from two blocks sized by the checker's counts.
#include "jvm/runtime/classes/classbuild.h"

#include <cstring>

#include "jvm/runtime/classcheck.h"
#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/jumpbuf.h"
#include "jvm/runtime/util/names.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/port/mem/heap.h"

namespace {

const char* const kProhibitedAlways[] = {
    "java/",           "javax/swing/",        "javax/comm/",
    "javax/wireless/", "javax/microedition/", "javax/crypto/",
    "javax/imageio/",  "javax/bluetooth/",    "javax/net/",
    "javax/obex/",     "javax/security/",     "javax/xml/",
    "net/veltra/",     "org/ietf/",           "org/w3c/",
    "org/xml/",
};
const char* const kProhibitedForLoaders[] = {
    "com/veltra/",  "sun/",        "sunw/",         "com/mirtal/", "com/zevodevi/",
    "org/jsyncml/", "org/syncml/", "org/wapforum/", "com/oz/",
};

constexpr u32 kMessageSize = 200;

u32 round4(u32 n) {
    return (n + 3) & ~3u;
}

bool failed(const void* p) {
    return !p || is_error_ptr(p);
}

// Offsets of the records inside block A and block B.
struct Layout {
    u32 pool, tags, fields, methods, interfaces, statics, final_statics, inner, code, thrown,
        handlers, lines, locals, size;
    u32 b_code, b_thrown, b_handlers, b_lines, b_locals, b_size;
};

Layout layout_of(const ClassFileCounts& n, bool keep_tables) {
    Layout l{};
    u32 at = 0;
    auto take = [&at](u32 bytes) {
        u32 here = at;
        at += round4(bytes);
        return here;
    };
    l.pool = take(n.constant_pool_count * 4);
    l.tags = take(n.constant_pool_count);
    l.fields = take(n.fields * sizeof(VmField));
    l.methods = take(n.methods * sizeof(VmMethod));
    l.interfaces = take(n.interfaces * 2);
    l.statics = take(n.static_words * 4);
    l.final_statics = take(n.static_final_words * 4);
    l.inner = take(n.inner_classes * sizeof(VmInnerClass));
    l.code = take(n.code);
    l.thrown = take(n.exceptions * 2);
    l.handlers = take(n.handlers * sizeof(VmHandler));
    l.lines = take(keep_tables ? n.lines * sizeof(VmLineNumber) : 0);
    l.locals = take(keep_tables ? n.locals * sizeof(VmLocalVariable) : 0);
    l.size = at;
    at = 0;
    l.b_code = take(n.clinit_code);
    l.b_thrown = take(n.clinit_exceptions * 2);
    l.b_handlers = take(n.clinit_handlers * sizeof(VmHandler));
    l.b_lines = take(keep_tables ? n.clinit_lines * sizeof(VmLineNumber) : 0);
    l.b_locals = take(keep_tables ? n.clinit_locals * sizeof(VmLocalVariable) : 0);
    l.b_size = at;
    return l;
}

// Where the next record of each kind goes.
struct Cursors {
    u8 *code, *thrown, *handlers, *lines, *locals;
};

struct Builder {
    JumpBuffer jump;
    const u8* at;
    const u8* end;
    ObjHandle* clazz;
    VmClass* c;
    u8* block_a;
    u8* block_b;
    Layout layout;
    Cursors a, b;
    u16 major, minor;
    bool boot;        // defined by the boot loader: API attributes apply, no line or local tables
    bool keep_tables; // line-number and local-variable tables are kept
    u32 static_next, final_next;
};

u32 rd1(Builder* b) {
    return *b->at++;
}
u32 rd2(Builder* b) {
    u32 v = u32(b->at[0]) << 8 | b->at[1];
    b->at += 2;
    return v;
}
u32 rd4(Builder* b) {
    u32 v = rd2(b) << 16;
    return v | rd2(b);
}

u32* pool(Builder* b) {
    return class_pool(b->c);
}
const char* utf8_at(Builder* b, u32 index) {
    return word_ptr<const char>(pool(b)[index]);
}

[[noreturn]] void fail(Builder* b) {
    jump_back(&b->jump);
}

void read_pool(Builder* b) {
    u32 count = rd2(b);
    u32* words = pool(b);
    u8* tags = pool_tags(words);
    for (u32 i = 1; i < count; i++) {
        u8 tag = u8(rd1(b));
        tags[i] = tag;
        switch (tag) {
        case kPoolUtf8: {
            u32 length = rd2(b);
            const char* name = util_internUtf8(reinterpret_cast<const char*>(b->at), length);
            b->at += length;
            if (!name) {
                vm_throwOutOfMemoryError();
                fail(b);
            }
            words[i] = ptr_word(name);
            tags[i] |= kPoolResolved;
            break;
        }
        case kPoolInteger:
        case kPoolFloat:
            words[i] = rd4(b);
            tags[i] |= kPoolResolved;
            break;
        case kPoolLong:
        case kPoolDouble: { // the host's layout: low word first
            u32 high = rd4(b);
            words[i] = rd4(b);
            words[i + 1] = high;
            tags[i] |= kPoolResolved;
            i++;
            break;
        }
        case kPoolClass:
        case kPoolString:
            words[i] = rd2(b);
            break;
        case kPoolNameAndType:
            words[i] = rd4(b);
            tags[i] |= kPoolResolved;
            break;
        default: // member references: class index high, name-and-type index low
            words[i] = rd4(b);
            break;
        }
    }
}

bool api_attribute(Builder* b, const char* name, u32 length, u16* flags) {
    if (name != vm_names.api_attribute) return false;
    if (b->boot && length == 1) *flags |= u16(u32(b->at[0]) << 12);
    return true;
}

void skip(Builder* b, u32 length) {
    b->at += length;
}

// Fills the static word(s) of a field from its ConstantValue entry.
void store_constant(Builder* b, const char* descriptor, u32 index, u32* slot) {
    u32* words = pool(b);
    u32 value = words[index];
    switch (descriptor[0]) {
    case 'B':
        slot[0] = u32(s32(s8(value)));
        break;
    case 'C':
        slot[0] = value & 0xFFFF;
        break;
    case 'S':
        slot[0] = u32(s32(s16(value)));
        break;
    case 'Z':
        slot[0] = value != 0;
        break;
    case 'I':
    case 'F':
        slot[0] = value;
        break;
    case 'J':
    case 'D':
        slot[0] = value;
        slot[1] = words[index + 1];
        break;
    case 'L':
        if (!(pool_tags(words)[index] & kPoolResolved) &&
            !vm_resolvePoolEntry(b->clazz, words, index))
            fail(b);
        slot[0] = words[index];
        break;
    default:
        break;
    }
}

void read_fields(Builder* b) {
    u32 count = rd2(b);
    b->c->field_count = u16(count);
    VmField* fields = class_fields(b->c);
    u32* statics = word_ptr<u32>(b->c->statics);
    u32* final_statics = word_ptr<u32>(b->c->final_statics);
    for (u32 i = 0; i < count; i++) {
        VmField* f = &fields[i];
        f->clazz = ptr_word(b->clazz);
        f->access = u16(rd2(b) & 0x30DF);
        f->name = pool(b)[rd2(b)];
        f->signature = pool(b)[rd2(b)];
        const char* descriptor = word_ptr<const char>(f->signature);
        u32 value_index = 0;
        u32 attributes = rd2(b);
        for (u32 a = 0; a < attributes; a++) {
            const char* name = utf8_at(b, rd2(b));
            u32 length = rd4(b);
            if ((f->access & kAccStatic) && name == vm_names.constant_value) {
                value_index = u32(b->at[0]) << 8 | b->at[1];
                skip(b, length);
            } else {
                api_attribute(b, name, length, &f->access);
                skip(b, length);
            }
        }
        if (!(f->access & kAccStatic)) continue;
        u32 words = (descriptor[0] == 'J' || descriptor[0] == 'D') ? 2 : 1;
        bool is_final = f->access & kAccFinal;
        u32* next = is_final ? &b->final_next : &b->static_next;
        f->position = u16(*next);
        u32* slot = (is_final ? final_statics : statics) + *next;
        *next += words;
        if (value_index) store_constant(b, descriptor, value_index, slot);
    }
    b->c->static_size = u16(b->static_next * 4);
}

u32 descriptor_words(const char* d) {
    u32 words = 0;
    for (d++; *d && *d != ')'; d++) {
        if (*d == 'J' || *d == 'D') {
            words += 2;
            continue;
        }
        words++;
        while (*d == '[')
            d++;
        if (*d == 'L')
            while (*d && *d != ';')
                d++;
    }
    return words;
}

int compare_lines(const VmLineNumber& x, const VmLineNumber& y) {
    return int(x.start_pc) - int(y.start_pc);
}

void sort_lines(VmLineNumber* lines, u32 count) {
    for (u32 i = 1; i < count; i++) { // insertion sort: tables are short and nearly sorted
        VmLineNumber v = lines[i];
        u32 j = i;
        while (j > 0 && compare_lines(lines[j - 1], v) > 0) {
            lines[j] = lines[j - 1];
            j--;
        }
        lines[j] = v;
    }
}

void read_code(Builder* b, VmMethod* m, Cursors* to) {
    u32 code_length;
    if (b->major == 45 && b->minor <= 2) {
        m->max_stack = u16(rd1(b));
        m->max_locals = u16(rd1(b));
        code_length = rd2(b);
    } else {
        m->max_stack = u16(rd2(b));
        m->max_locals = u16(rd2(b));
        code_length = rd4(b);
    }
    m->code_length = u16(code_length);
    m->code = ptr_word(to->code);
    memcpy(to->code, b->at, code_length);
    to->code += round4(code_length);
    skip(b, code_length);
    u32 handlers = rd2(b);
    m->handler_count = u16(handlers);
    m->handlers = handlers ? ptr_word(to->handlers) : 0;
    for (u32 h = 0; h < handlers; h++) {
        auto* e = reinterpret_cast<VmHandler*>(to->handlers);
        e->start_pc = u16(rd2(b));
        e->end_pc = u16(rd2(b));
        e->handler_pc = u16(rd2(b));
        e->catch_type = u16(rd2(b));
        e->catch_class = 0;
        to->handlers += sizeof(VmHandler);
    }
    u32 attributes = rd2(b);
    for (u32 a = 0; a < attributes; a++) {
        const char* name = utf8_at(b, rd2(b));
        u32 length = rd4(b);
        if (b->keep_tables && name == vm_names.line_number_table) {
            u32 n = rd2(b);
            if (!m->line_numbers) m->line_numbers = ptr_word(to->lines);
            for (u32 i = 0; i < n; i++) {
                auto* e = reinterpret_cast<VmLineNumber*>(to->lines);
                e->start_pc = u16(rd2(b));
                e->line = u16(rd2(b));
                to->lines += sizeof(VmLineNumber);
            }
            m->line_number_count += n;
        } else if (b->keep_tables && name == vm_names.local_variable_table) {
            u32 n = rd2(b);
            if (!m->local_variables) m->local_variables = ptr_word(to->locals);
            for (u32 i = 0; i < n; i++) {
                auto* e = reinterpret_cast<VmLocalVariable*>(to->locals);
                e->start_pc = u16(rd2(b));
                e->length = u16(rd2(b));
                e->name_index = u16(rd2(b));
                e->descriptor_index = u16(rd2(b));
                e->slot = u16(rd2(b));
                to->locals += sizeof(VmLocalVariable);
            }
            m->local_variable_count += n;
        } else {
            skip(b, length);
        }
    }
    if (m->line_number_count > 1)
        sort_lines(word_ptr<VmLineNumber>(m->line_numbers), m->line_number_count);
}

void read_methods(Builder* b) {
    u32 count = rd2(b);
    b->c->method_count = u16(count);
    VmMethod* methods = class_methods(b->c);
    bool final_class = b->c->access & kAccFinal;
    for (u32 i = 0; i < count; i++) {
        VmMethod* m = &methods[i];
        m->clazz = ptr_word(b->clazz);
        u16 flags = u16(rd2(b) & 0x3D3F);
        m->name = pool(b)[rd2(b)];
        m->signature = pool(b)[rd2(b)];
        bool clinit = word_ptr<const char>(m->name) == vm_names.clinit &&
                      word_ptr<const char>(m->signature) == vm_names.void_signature;
        if (clinit) {
            flags = kAccStatic;
        } else if (((flags & (kAccPrivate | kAccFinal)) || final_class) &&
                   !(flags & (kAccSynchronized | kAccNative))) {
            flags |= kAccNonvirtual;
        }
        m->argument_words =
            u16(descriptor_words(word_ptr<const char>(m->signature)) + !(flags & kAccStatic));
        Cursors* to = clinit ? &b->b : &b->a;
        u32 attributes = rd2(b);
        for (u32 a = 0; a < attributes; a++) {
            const char* name = utf8_at(b, rd2(b));
            u32 length = rd4(b);
            const u8* next = b->at + length;
            if (name == vm_names.code && !(flags & (kAccNative | kAccAbstract))) {
                read_code(b, m, to);
            } else if (name == vm_names.exceptions) {
                u32 n = rd2(b);
                m->thrown_count = u16(n);
                m->thrown = ptr_word(to->thrown);
                for (u32 t = 0; t < n; t++) {
                    reinterpret_cast<u16*>(to->thrown)[0] = u16(rd2(b));
                    to->thrown += 2;
                }
            } else if (!clinit) {
                api_attribute(b, name, length, &flags);
            }
            b->at = next;
        }
        m->access = flags;
    }
}

void read_class_attributes(Builder* b) {
    u32 attributes = rd2(b);
    auto* inner = word_ptr<VmInnerClass>(b->c->inner_classes);
    for (u32 a = 0; a < attributes; a++) {
        const char* name = utf8_at(b, rd2(b));
        u32 length = rd4(b);
        const u8* next = b->at + length;
        if (name == vm_names.source_file) {
            const char* source = utf8_at(b, rd2(b));
            if (strchr(source, '.') && !strchr(source, ':')) b->c->source_file = ptr_word(source);
        } else if (name == vm_names.inner_classes) {
            u32 n = rd2(b);
            for (u32 i = 0; i < n; i++, inner++) {
                inner->inner_index = u16(rd2(b));
                inner->outer_index = u16(rd2(b));
                inner->name_index = u16(rd2(b));
                u16 flags = u16(rd2(b) & 0x63F);
                if (flags & kAccInterface) flags |= kAccAbstract;
                inner->flags = flags;
                b->c->inner_class_count++;
            }
        } else {
            api_attribute(b, name, length, &b->c->access);
        }
        b->at = next;
    }
}

void release_pool_names(VmClass* c) {
    u32* words = class_pool(c);
    if (!words) return;
    u8* tags = pool_tags(words);
    for (u32 i = 1; i < c->constant_count; i++) {
        if ((tags[i] & 0x7F) == kPoolUtf8 && words[i])
            util_releaseUtf8(word_ptr<const char>(words[i]));
        if ((tags[i] & 0x7F) == kPoolLong || (tags[i] & 0x7F) == kPoolDouble) i++;
    }
}

void build(Builder* b, ObjHandle* loader) {
    VmClass* c = b->c;
    u8* a = b->block_a;
    const Layout& l = b->layout;
    c->loader = ptr_word(loader);
    c->constant_pool = ptr_word(a + l.pool);
    c->fields = ptr_word(a + l.fields);
    c->methods = ptr_word(a + l.methods);
    c->interfaces = ptr_word(a + l.interfaces);
    c->statics = ptr_word(a + l.statics);
    c->final_statics = ptr_word(a + l.final_statics);
    c->inner_classes = ptr_word(a + l.inner);
    pool(b)[0] = ptr_word(a + l.tags);
    b->a = {a + l.code, a + l.thrown, a + l.handlers, a + l.lines, a + l.locals};
    u8* bb = b->block_b;
    b->b = {bb + l.b_code, bb + l.b_thrown, bb + l.b_handlers, bb + l.b_lines, bb + l.b_locals};

    b->at += 4; // magic
    b->minor = u16(rd2(b));
    b->major = u16(rd2(b));
    c->constant_count = u16(u32(b->at[0]) << 8 | b->at[1]);
    read_pool(b);

    u16 access = u16(rd2(b) & 0x3631);
    if (access & kAccInterface) access |= kAccAbstract;
    c->access = access;
    u32 this_index = rd2(b);
    c->name = pool(b)[pool(b)[this_index]];
    // The superclass's name is read before this class's own entry becomes its handle: a class
    // may name itself as its superclass (resolution refuses it as circular).
    u32 super_index = rd2(b);
    if (super_index) c->super_name = pool(b)[pool(b)[super_index]];
    pool(b)[this_index] = ptr_word(b->clazz);
    pool_tags(pool(b))[this_index] |= kPoolResolved;
    const char* name = word_ptr<const char>(c->name);
    if (loader && vm_isProhibitedPackage(name, false)) {
        vm_throwByClassName(nullptr, "java/lang/SecurityException", "Prohibited package name: %s",
                            name);
        fail(b);
    }
    u32 interfaces = rd2(b);
    c->interface_count = u16(interfaces);
    auto* indices = word_ptr<u16>(c->interfaces);
    for (u32 i = 0; i < interfaces; i++)
        indices[i] = u16(rd2(b));
    read_fields(b);
    read_methods(b);
    read_class_attributes(b);
}

} // namespace

bool vm_isProhibitedPackage(const char* name, bool first_list_only) {
    for (const char* prefix : kProhibitedAlways)
        if (!strncmp(name, prefix, strlen(prefix))) return true;
    if (first_list_only) return false;
    for (const char* prefix : kProhibitedForLoaders)
        if (!strncmp(name, prefix, strlen(prefix))) return true;
    return false;
}

ObjHandle* vm_defineClass(const u8* start, const u8* end, ObjHandle* loader,
                          const char* expected_name) {
    Builder builder{};
    Builder* b = &builder;
    bool trusted = !loader || (vm_processFlags() & kProcessTrusted);
    ClassFileCounts counts{};
    char message[kMessageSize];
    s32 result = vm_checkClassFormat(expected_name, start, u32(end - start), &counts, message,
                                     sizeof message, trusted, trusted);
    switch (result) {
    case kClassOk:
        break;
    case kClassOutOfMemory:
        vm_throwOutOfMemoryError();
        return nullptr;
    case kClassFormatError:
        vm_throwByClassName(nullptr, "java/lang/ClassFormatError", "%s", message);
        return nullptr;
    case kClassBadVersion:
        vm_throwByClassName(nullptr, "java/lang/UnsupportedClassVersionError", "%s", message);
        return nullptr;
    case kClassWrongName:
        vm_throwByClassName(nullptr, "java/lang/NoClassDefFoundError", "%s", message);
        return nullptr;
    default:
        panic("jvm/runtime/classload", 488, "Unknown class verifer error");
    }
    b->boot = !loader;
    // The boot loader's classes leave their line-number and local-variable tables out to save
    // memory, except in a debugged process, whose debugger needs them for breakpoints, steps
    // and locals in the application's own classes.
    b->keep_tables = loader != nullptr || vm_currentProcessDebugged();
    b->layout = layout_of(counts, b->keep_tables);
    b->block_a = b->layout.size ? static_cast<u8*>(emallocz_nogc(b->layout.size)) : nullptr;
    b->block_b = b->layout.b_size ? static_cast<u8*>(emallocz_nogc(b->layout.b_size)) : nullptr;
    if ((b->layout.size && failed(b->block_a)) || (b->layout.b_size && failed(b->block_b))) {
        if (!failed(b->block_a)) efree(b->block_a);
        if (!failed(b->block_b)) efree(b->block_b);
        vm_throwOutOfMemoryError();
        return nullptr;
    }
    b->clazz = gc_newClassBlock();
    if (!b->clazz) {
        if (b->block_a) efree(b->block_a);
        if (b->block_b) efree(b->block_b);
        vm_throwOutOfMemoryError();
        return nullptr;
    }
    b->c = class_of_handle(b->clazz);
    b->at = start;
    b->end = end;
    if (jump_arm(&b->jump)) {
        // A failure after the class object exists: the object becomes garbage.
        VmClass* c = b->c;
        release_pool_names(c);
        c->constant_pool = c->fields = c->methods = 0;
        c->statics = c->final_statics = 0;
        if (b->block_a) efree(b->block_a);
        if (b->block_b) efree(b->block_b);
        return nullptr;
    }
    build(b, loader);
    b->c->class_block = ptr_word(b->block_a);
    b->c->clinit_block = ptr_word(b->block_b);
    if (!vm_registerClass(b->clazz)) {
        vm_freeClassData(b->clazz);
        return nullptr;
    }
    if (debugger_enabled && vm_currentProcessDebugged()) jvmdi_notifyClassLoad(b->clazz);
    vm_countStat(nullptr, kStatClasses);
    return b->clazz;
}

void vm_markPermanent(ObjHandle* clazz) {
    class_of_handle(clazz)->state |= kClassPermanent;
}

ObjHandle* vm_newPrimitiveClass(const char* name, char signature_char, u8 type_code, u8 slot_size,
                                u8 element_size) {
    ObjHandle* clazz = gc_newClassBlock();
    auto* words = static_cast<u32*>(emallocz_nogc(3 * 4 + 4));
    const char* interned = util_internUtf8(name, u32(strlen(name)));
    const char* object = util_internUtf8("java/lang/Object", 16);
    if (!clazz || failed(words) || !interned || !object) {
        if (!failed(words)) efree(words);
        if (interned) util_releaseUtf8(interned);
        if (object) util_releaseUtf8(object);
        return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    }
    u8* tags = reinterpret_cast<u8*>(words + 3);
    words[0] = ptr_word(tags);
    words[1] = ptr_word(interned);
    words[2] = ptr_word(object);
    tags[1] = tags[2] = kPoolUtf8 | kPoolResolved;
    VmClass* c = class_of_handle(clazz);
    c->name = ptr_word(interned);
    c->super_name = ptr_word(object);
    c->constant_pool = ptr_word(words);
    c->class_block = ptr_word(words);
    c->constant_count = 1;
    c->access = kAccPublic | kAccFinal | kAccAbstract;
    c->type_code = type_code;
    c->signature_char = u8(signature_char);
    c->slot_size = slot_size;
    c->element_size = element_size;
    c->state = kClassPrimitive | kClassPermanent;
    return clazz;
}

ObjHandle* vm_newArrayClass(const char* name, u8 element_type, u32 dimensions,
                            ObjHandle* element_class, ObjHandle* loader) {
    ObjHandle* clazz = gc_newClassBlock();
    auto* words = static_cast<u32*>(emallocz_nogc(6 * 4 + 8));
    const char* interned = util_internUtf8(name, u32(strlen(name)));
    const char* object = util_internUtf8("java/lang/Object", 16);
    if (!clazz || failed(words) || !interned || !object) {
        if (!failed(words)) efree(words);
        if (interned) util_releaseUtf8(interned);
        if (object) util_releaseUtf8(object);
        return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    }
    u8* tags = reinterpret_cast<u8*>(words + 6);
    words[0] = ptr_word(tags);
    words[1] = dimensions;
    words[2] = element_type;
    words[3] = ptr_word(element_class);
    words[4] = ptr_word(interned);
    words[5] = ptr_word(object);
    tags[1] = tags[2] = kPoolInteger | kPoolResolved;
    tags[3] = element_class ? (kPoolClass | kPoolResolved) : (kPoolInteger | kPoolResolved);
    tags[4] = tags[5] = kPoolUtf8 | kPoolResolved;
    VmClass* c = class_of_handle(clazz);
    c->name = ptr_word(interned);
    c->super_name = ptr_word(object);
    c->loader = ptr_word(loader);
    c->constant_pool = ptr_word(words);
    c->class_block = ptr_word(words);
    c->constant_count = 6;
    c->access = element_class ? u16((class_of_handle(element_class)->access & kAccPublic) | 0x410)
                              : u16(0x411);
    if (!vm_registerClass(clazz)) {
        vm_freeClassData(clazz);
        return nullptr;
    }
    return clazz;
}

void vm_freeClassData(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    vm_removeClassFromTables(clazz);
    VmMethod* methods = class_methods(c);
    for (u32 i = 0; methods && i < c->method_count; i++)
        if (methods[i].terse_signature)
            util_releaseUtf8(word_ptr<const char>(methods[i].terse_signature));
    auto* stubs = word_ptr<VmMethod>(c->stub_methods);
    for (u32 i = 0; stubs && i < c->stub_count; i++) {
        util_releaseUtf8(word_ptr<const char>(stubs[i].name));
        if (stubs[i].terse_signature)
            util_releaseUtf8(word_ptr<const char>(stubs[i].terse_signature));
    }
    release_pool_names(c);
    if (c->clinit_block) efree(word_ptr<void>(c->clinit_block));
    if (c->class_block) efree(word_ptr<void>(c->class_block));
    if (c->reference_map) efree(word_ptr<void>(c->reference_map));
    if (stubs) efree(stubs);
    if (c->method_table_alloc) efree(word_ptr<void>(c->method_table_alloc));
    if (c->interface_table && (c->interface_count || (c->access & kAccInterface)))
        efree(word_ptr<void>(c->interface_table));
    memset(c, 0, sizeof *c);
}
