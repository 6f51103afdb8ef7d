// The class-file checker. Every error found at any depth formats its message and jumps straight
// back to vm_checkClassFormat, which frees the scratch memory and returns the result code.
#include "jvm/runtime/classcheck.h"

#include <cstdarg>
#include <cstring>

#include "jvm/runtime/classcheck_internal.h"
#include "jvm/runtime/javaid.h"
#include "jvm/runtime/jumpbuf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace classcheck {

u32 no_process_flags() {
    return 0;
}
ProcessFlagsSource process_flags = no_process_flags;

// ---- errors ----

void append(Checker* c, u32* used, const char* format, va_list ap) {
    if (!c->message || *used + 1 >= c->message_size) return;
    int n = kvsnprintf(c->message + *used, int(c->message_size - *used), format, ap);
    if (n < 0) return;
    *used += u32(n);
    if (*used >= c->message_size) *used = c->message_size - 1;
}

void append_text(Checker* c, u32* used, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    append(c, used, format, ap);
    va_end(ap);
}

[[noreturn]] void raise_with_code(Checker* c, s32 code, const char* format, va_list ap) {
    u32 used = 0;
    if (c->expected_name) append_text(c, &used, "%s (", c->expected_name);
    append(c, &used, format, ap);
    if (c->expected_name) append_text(c, &used, ")");
    c->result = code;
    jump_back(&c->jump);
}

[[noreturn]] void cf_raiseFormatError(Checker* c, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    raise_with_code(c, kClassFormatError, format, ap);
}

[[noreturn]] void cf_raiseVersionError(Checker* c, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    raise_with_code(c, kClassBadVersion, format, ap);
}

[[noreturn]] void cf_raiseOutOfMemory(Checker* c) {
    c->result = kClassOutOfMemory;
    jump_back(&c->jump);
}

// A quoted name: copied into a bounded buffer first.
void quote(Name n, char* buffer, u32 limit) {
    u32 len = n.length < limit ? n.length : limit;
    memcpy(buffer, n.bytes, len);
    buffer[len] = 0;
}

// ---- reading ----

u32 remaining(const Checker* c) {
    return u32(c->end - c->cursor);
}

void need(Checker* c, u32 n) {
    if (remaining(c) < n) cf_raiseFormatError(c, "Truncated class file");
}

u32 cf_readU1(Checker* c) {
    need(c, 1);
    return *c->cursor++;
}

u32 cf_readU2(Checker* c) {
    need(c, 2);
    u32 v = (u32(c->cursor[0]) << 8) | c->cursor[1];
    c->cursor += 2;
    return v;
}

u32 cf_readU4(Checker* c) {
    need(c, 4);
    u32 v = (u32(c->cursor[0]) << 24) | (u32(c->cursor[1]) << 16) | (u32(c->cursor[2]) << 8) |
            c->cursor[3];
    c->cursor += 4;
    return v;
}

void cf_skip(Checker* c, u32 n) {
    need(c, n);
    c->cursor += n;
}

// The counted string of a UTF-8 entry (its value word is the entry's offset in the file).
Name utf8_at(const Checker* c, u32 index) {
    const u8* p = c->start + c->values[index];
    return Name{p + 2, (u32(p[0]) << 8) | p[1]};
}

bool is_tag(const Checker* c, u32 index, u8 tag) {
    return index != 0 && index < c->pool_count && c->tags[index] == tag;
}

Name cf_utf8Entry(Checker* c, u32 index) {
    if (!is_tag(c, index, kUtf8)) cf_raiseFormatError(c, "Illegal constant pool index");
    return utf8_at(c, index);
}

Name cf_readUtf8Index(Checker* c) {
    return cf_utf8Entry(c, cf_readU2(c));
}

Name cf_getClassName(Checker* c, u32 index) {
    if (!is_tag(c, index, kClass)) cf_raiseFormatError(c, "Illegal constant pool index");
    return cf_utf8Entry(c, c->values[index]);
}

void cf_checkConstantIndex(Checker* c, u32 index, u8 tag, const char* label) {
    if (c->skip_checks) return;
    if (index == 0 || index >= c->pool_count)
        cf_raiseFormatError(c, "%s has bad constant pool index", label);
    if (c->tags[index] != tag) cf_raiseFormatError(c, "%s has bad constant type", label);
}

bool name_is(Name n, const char* text) {
    u32 len = u32(strlen(text));
    return n.length == len && memcmp(n.bytes, text, len) == 0;
}

// ---- duplicates ----

int compare_names(Name a, Name b) {
    if (a.length != b.length) return a.length < b.length ? -1 : 1;
    return memcmp(a.bytes, b.bytes, a.length);
}

int cf_compareNamePairs(const NamePair* a, const NamePair* b) {
    int r = compare_names(a->name, b->name);
    if (r != 0 || !a->descriptor.bytes || !b->descriptor.bytes) return r;
    return compare_names(a->descriptor, b->descriptor);
}

void sift_down(NamePair* pairs, u32 root, u32 n) {
    for (;;) {
        u32 child = 2 * root + 1;
        if (child >= n) return;
        if (child + 1 < n && cf_compareNamePairs(&pairs[child], &pairs[child + 1]) < 0) child++;
        if (cf_compareNamePairs(&pairs[root], &pairs[child]) >= 0) return;
        NamePair t = pairs[root];
        pairs[root] = pairs[child];
        pairs[child] = t;
        root = child;
    }
}

bool has_duplicate(NamePair* pairs, u32 n) {
    for (u32 i = n / 2; i-- > 0;)
        sift_down(pairs, i, n);
    for (u32 end = n; end > 1; end--) {
        NamePair t = pairs[0];
        pairs[0] = pairs[end - 1];
        pairs[end - 1] = t;
        sift_down(pairs, 0, end - 1);
    }
    for (u32 i = 1; i < n; i++)
        if (cf_compareNamePairs(&pairs[i - 1], &pairs[i]) == 0) return true;
    return false;
}

// Pair storage for a list of n: the stack array, or a heap array kept in the context so that
// every way out frees it.
NamePair* pair_storage(Checker* c, NamePair* stack_pairs, u32 n) {
    if (n <= kStackPairs) return stack_pairs;
    void* p = emalloc(n * u32(sizeof(NamePair)));
    if (is_error_ptr(p) || !p) cf_raiseOutOfMemory(c);
    c->heap_pairs = static_cast<NamePair*>(p);
    return c->heap_pairs;
}

void check_duplicates(Checker* c, NamePair* pairs, u32 n, const char* message) {
    bool duplicate = has_duplicate(pairs, n);
    if (c->heap_pairs) {
        efree(c->heap_pairs);
        c->heap_pairs = nullptr;
    }
    if (duplicate) cf_raiseFormatError(c, "%s", message);
}

// ---- constant pool ----

bool well_formed_utf8(const u8* p, u32 length) {
    const u8* end = p + length;
    while (p < end) {
        u8 b = *p++;
        if (b == 0) return false;
        if (b < 0x80) continue;
        u32 more;
        if (b >= 0xC0 && b <= 0xDF)
            more = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            more = 2;
        else
            return false;
        if (u32(end - p) < more) return false;
        for (u32 i = 0; i < more; i++)
            if (!continuation(*p++)) return false;
    }
    return true;
}

void read_constant_pool(Checker* c) {
    u32 count = c->pool_count;
    for (u32 i = 1; i < count; i++) {
        u32 tag = cf_readU1(c);
        c->tags[i] = u8(tag);
        switch (tag) {
        case kUtf8: {
            c->values[i] = u32(c->cursor - c->start);
            u32 length = cf_readU2(c);
            const u8* bytes = c->cursor;
            cf_skip(c, length);
            if (!c->skip_checks && !well_formed_utf8(bytes, length))
                cf_raiseFormatError(c, "Illegal UTF8 string in constant pool");
            break;
        }
        case kInteger:
        case kFloat:
            cf_skip(c, 4);
            break;
        case kLong:
        case kDouble:
            cf_skip(c, 8);
            if (i + 1 >= count) cf_raiseFormatError(c, "Invalid constant pool entry");
            i++; // the empty second slot keeps tag 0
            break;
        case kClass:
        case kString:
            c->values[i] = cf_readU2(c);
            break;
        case kFieldref:
        case kMethodref:
        case kInterfaceMethodref:
        case kNameAndType:
            c->values[i] = cf_readU4(c);
            break;
        default:
            cf_raiseFormatError(c, "Illegal constant pool type");
        }
    }
}

void check_constant_indices(Checker* c) {
    u32 count = c->pool_count;
    for (u32 i = 1; i < count; i++) {
        u32 v = c->values[i];
        u32 high = v >> 16, low = v & 0xFFFF;
        switch (c->tags[i]) {
        case kUtf8:
        case kInteger:
        case kFloat:
            break;
        case kLong:
        case kDouble:
            if (i + 1 >= count || c->tags[i + 1] != 0)
                cf_raiseFormatError(c, "Improper constant pool long/double #%d", int(i));
            i++;
            break;
        case kClass:
        case kString:
            if (!is_tag(c, v, kUtf8))
                cf_raiseFormatError(c, "Bad index in constant pool #%d", int(i));
            break;
        case kFieldref:
        case kMethodref:
        case kInterfaceMethodref:
            if (!is_tag(c, high, kClass) || !is_tag(c, low, kNameAndType))
                cf_raiseFormatError(c, "Bad index in constant pool #%d", int(i));
            break;
        case kNameAndType:
            if (high == 0 || high >= count || low == 0 || low >= count)
                cf_raiseFormatError(c, "Bad index in constant pool #%d", int(i));
            if (c->tags[high] != kUtf8 || c->tags[low] != kUtf8)
                cf_raiseFormatError(c, "Bad index in constant pool.");
            break;
        default:
            cf_raiseFormatError(c, "Illegal constant pool type at #%d", int(i));
        }
    }
}

void check_constant_names(Checker* c) {
    for (u32 i = 1; i < c->pool_count; i++) {
        u8 tag = c->tags[i];
        if (tag == kClass) {
            cf_checkName(c, utf8_at(c, c->values[i]), kClassName);
        } else if (tag == kFieldref || tag == kMethodref || tag == kInterfaceMethodref) {
            u32 nat = c->values[i] & 0xFFFF;
            Name name = utf8_at(c, c->values[nat] >> 16);
            Name descriptor = utf8_at(c, c->values[nat] & 0xFFFF);
            if (tag == kFieldref) {
                cf_checkName(c, name, kFieldName);
                cf_checkFieldSignature(c, name, descriptor);
            } else {
                cf_checkName(c, name, tag == kMethodref ? kMethodRefName : kMethodName);
                cf_checkMethodSignature(c, name, descriptor);
            }
        } else if (tag == kLong || tag == kDouble) {
            i++;
        }
    }
}

// ---- class, fields, methods ----

void read_this_class(Checker* c, Name* this_name) {
    Name name = cf_getClassName(c, cf_readU2(c));
    cf_checkName(c, name, kClassName);
    if (name.length > 0 && name.bytes[0] == '[') cf_raiseFormatError(c, "Bad name");
    if (c->expected_name) {
        u32 len = u32(strlen(c->expected_name));
        if (len != name.length || memcmp(c->expected_name, name.bytes, len) != 0) {
            char found[256];
            quote(name, found, 255);
            if (c->message && c->message_size > 0)
                ksnprintf(c->message, int(c->message_size), "%s (wrong name: %s)", c->expected_name,
                          found);
            c->result = kClassWrongName;
            jump_back(&c->jump);
        }
    }
    *this_name = name;
}

void read_super_class(Checker* c, Name this_name) {
    u32 index = cf_readU2(c);
    if (index == 0) {
        if (!name_is(this_name, "java/lang/Object")) cf_raiseFormatError(c, "Bad superclass index");
        return;
    }
    cf_checkConstantIndex(c, index, kClass, "Superclass name");
    Name name = cf_getClassName(c, index);
    cf_checkName(c, name, kClassName);
    if (name.length > 0 && name.bytes[0] == '[') cf_raiseFormatError(c, "Bad superclass name");
}

void read_interfaces(Checker* c) {
    u32 n = cf_readU2(c);
    c->counts->interfaces = n;
    NamePair stack_pairs[kStackPairs];
    NamePair* pairs = pair_storage(c, stack_pairs, n);
    for (u32 i = 0; i < n; i++) {
        u32 index = cf_readU2(c);
        cf_checkConstantIndex(c, index, kClass, "Interface name");
        Name name = cf_getClassName(c, index);
        cf_checkName(c, name, kClassName);
        if (name.length > 0 && name.bytes[0] == '[') cf_raiseFormatError(c, "Bad interface name");
        pairs[i] = NamePair{name, Name{nullptr, 0}};
    }
    check_duplicates(c, pairs, n, "Repetitive interface name");
}

void read_constant_value(Checker* c, Name descriptor) {
    u32 index = cf_readU2(c);
    if (c->skip_checks) return;
    if (index == 0 || index >= c->pool_count) cf_raiseFormatError(c, "Bad initial value");
    u8 tag = c->tags[index];
    switch (descriptor.length > 0 ? descriptor.bytes[0] : 0) {
    case 'B':
    case 'C':
    case 'I':
    case 'S':
    case 'Z':
        if (tag != kInteger) cf_raiseFormatError(c, "Bad index into constant pool");
        break;
    case 'D':
        if (tag != kDouble) cf_raiseFormatError(c, "Bad index into constant pool");
        break;
    case 'F':
        if (tag != kFloat) cf_raiseFormatError(c, "Bad index into constant pool");
        break;
    case 'J':
        if (tag != kLong) cf_raiseFormatError(c, "Bad index into constant pool");
        break;
    case 'L':
        if (!name_is(descriptor, "Ljava/lang/String;") || tag != kString)
            cf_raiseFormatError(c, "Bad string initial value");
        break;
    default:
        cf_raiseFormatError(c, "Unable to set initial value");
    }
}

void read_fields(Checker* c) {
    u32 n = cf_readU2(c);
    c->counts->fields = n;
    NamePair stack_pairs[kStackPairs];
    NamePair* pairs = pair_storage(c, stack_pairs, n);
    for (u32 i = 0; i < n; i++) {
        u32 flags = cf_readU2(c) & 0xDF;
        Name name = cf_readUtf8Index(c);
        Name descriptor = cf_readUtf8Index(c);
        cf_checkFieldModifiers(c, flags);
        cf_checkName(c, name, kFieldName);
        cf_checkFieldSignature(c, name, descriptor);
        bool is_static = flags & kStatic;
        bool have_value = false;
        u32 attributes = cf_readU2(c);
        for (u32 a = 0; a < attributes; a++) {
            Name attribute = cf_readUtf8Index(c);
            u32 length = cf_readU4(c);
            if (is_static && name_is(attribute, "ConstantValue")) {
                if (length != 2) cf_raiseFormatError(c, "Wrong size for VALUE attribute");
                if (have_value) cf_raiseFormatError(c, "Multiple ConstantValue attributes");
                have_value = true;
                read_constant_value(c, descriptor);
            } else {
                cf_skip(c, length);
            }
        }
        if (is_static) {
            u32 words = (descriptor.length > 0 &&
                         (descriptor.bytes[0] == 'J' || descriptor.bytes[0] == 'D'))
                            ? 2
                            : 1;
            if (flags & kFinal)
                c->counts->static_final_words += words;
            else
                c->counts->static_words += words;
        }
        pairs[i] = NamePair{name, descriptor};
    }
    check_duplicates(c, pairs, n, "Repetitive field name/signature");
}

void read_line_numbers(Checker* c, u32 length, u32 code_length) {
    const u8* start = c->cursor;
    u32 n = cf_readU2(c);
    if (c->in_clinit)
        c->counts->clinit_lines += n;
    else
        c->counts->lines += n;
    for (u32 i = 0; i < n; i++) {
        u32 start_pc = cf_readU2(c);
        cf_readU2(c);
        if (start_pc >= code_length) cf_raiseFormatError(c, "Invalid pc in line number table");
    }
    if (u32(c->cursor - start) != length)
        cf_raiseFormatError(c, "Line number table has wrong length");
}

void read_local_variables(Checker* c, u32 length, u32 code_length) {
    const u8* start = c->cursor;
    u32 n = cf_readU2(c);
    if (c->in_clinit)
        c->counts->clinit_locals += n;
    else
        c->counts->locals += n;
    for (u32 i = 0; i < n; i++) {
        u32 start_pc = cf_readU2(c);
        u32 range = cf_readU2(c);
        u32 name_index = cf_readU2(c);
        u32 descriptor_index = cf_readU2(c);
        cf_readU2(c); // slot
        if (start_pc >= code_length || start_pc + range > code_length)
            cf_raiseFormatError(c, "Invalid start_pc/length in local var table");
        if (c->skip_checks) continue;
        cf_checkConstantIndex(c, name_index, kUtf8, "Local variable name");
        cf_checkConstantIndex(c, descriptor_index, kUtf8, "Local variable signature");
        Name name = utf8_at(c, name_index);
        cf_checkName(c, name, kLocalName);
        cf_checkFieldSignature(c, name, utf8_at(c, descriptor_index));
    }
    if (u32(c->cursor - start) != length)
        cf_raiseFormatError(c, "Local variables table has wrong length");
}

void read_code(Checker* c, u32 length, u32 argument_words) {
    const u8* start = c->cursor;
    u32 max_locals, code_length;
    if (c->major == 45 && c->minor <= 2) {
        cf_readU1(c);
        max_locals = cf_readU1(c);
        code_length = cf_readU2(c);
    } else {
        cf_readU2(c);
        max_locals = cf_readU2(c);
        code_length = cf_readU4(c);
    }
    if (code_length >= 65536) cf_raiseFormatError(c, "Code of a method longer than 65535 bytes");
    u32 rounded = (code_length + 3) & ~3u;
    if (c->in_clinit)
        c->counts->clinit_code += rounded;
    else
        c->counts->code += rounded;
    if (max_locals < argument_words) cf_raiseFormatError(c, "Arguments can't fit into locals");
    cf_skip(c, code_length);
    u32 handlers = cf_readU2(c);
    if (c->in_clinit)
        c->counts->clinit_handlers += handlers;
    else
        c->counts->handlers += handlers;
    cf_skip(c, handlers * 8);
    u32 attributes = cf_readU2(c);
    for (u32 a = 0; a < attributes; a++) {
        Name attribute = cf_readUtf8Index(c);
        u32 attribute_length = cf_readU4(c);
        if (name_is(attribute, "LineNumberTable"))
            read_line_numbers(c, attribute_length, code_length);
        else if (name_is(attribute, "LocalVariableTable"))
            read_local_variables(c, attribute_length, code_length);
        else
            cf_skip(c, attribute_length);
    }
    if (u32(c->cursor - start) != length) cf_raiseFormatError(c, "Code segment has wrong length");
}

void read_exceptions(Checker* c, u32 length) {
    const u8* start = c->cursor;
    u32 n = cf_readU2(c);
    if (c->in_clinit)
        c->counts->clinit_exceptions += n;
    else
        c->counts->exceptions += n;
    for (u32 i = 0; i < n; i++)
        cf_checkConstantIndex(c, cf_readU2(c), kClass, "Exception name");
    if (u32(c->cursor - start) != length)
        cf_raiseFormatError(c, "Exceptions attribute has wrong length");
}

void read_methods(Checker* c) {
    u32 n = cf_readU2(c);
    c->counts->methods = n;
    NamePair stack_pairs[kStackPairs];
    NamePair* pairs = pair_storage(c, stack_pairs, n);
    for (u32 i = 0; i < n; i++) {
        u32 flags = cf_readU2(c) & 0xFFF & ~0x2C0u;
        Name name = cf_readUtf8Index(c);
        Name descriptor = cf_readUtf8Index(c);
        if (name_is(name, "<clinit>") && name_is(descriptor, "()V")) {
            flags = kStatic;
            c->in_clinit = 1;
        } else {
            cf_checkMethodModifiers(c, flags, name);
        }
        cf_checkName(c, name, kMethodName);
        u32 words = cf_checkMethodSignature(c, name, descriptor) + ((flags & kStatic) ? 0 : 1);
        if (words > 255) cf_raiseFormatError(c, "Too many arguments in signature");
        bool have_code = false, have_exceptions = false;
        u32 attributes = cf_readU2(c);
        for (u32 a = 0; a < attributes; a++) {
            Name attribute = cf_readUtf8Index(c);
            u32 length = cf_readU4(c);
            if (name_is(attribute, "Code")) {
                if (flags & (kNative | kAbstract))
                    cf_raiseFormatError(c, "Code attribute in native or abstract methods");
                if (have_code) cf_raiseFormatError(c, "Multiple Code attributes");
                have_code = true;
                read_code(c, length, words);
            } else if (name_is(attribute, "Exceptions")) {
                if (have_exceptions) cf_raiseFormatError(c, "Multiple Exceptions attributes");
                have_exceptions = true;
                read_exceptions(c, length);
            } else {
                cf_skip(c, length);
            }
        }
        c->in_clinit = 0;
        pairs[i] = NamePair{name, descriptor};
    }
    check_duplicates(c, pairs, n, "Repetitive method name/signature");
}

void read_inner_classes(Checker* c) {
    u32 n = cf_readU2(c);
    c->counts->inner_classes = n;
    if (c->skip_checks) {
        cf_skip(c, n * 8);
        return;
    }
    for (u32 i = 0; i < n; i++) {
        u32 inner = cf_readU2(c);
        u32 outer = cf_readU2(c);
        u32 name = cf_readU2(c);
        u32 flags = cf_readU2(c);
        cf_checkConstantIndex(c, inner, kClass, "inner_class_info_index");
        if (outer) cf_checkConstantIndex(c, outer, kClass, "outer_class_info_index");
        if (name) cf_checkConstantIndex(c, name, kUtf8, "inner_name_index");
        if (inner == outer) cf_raiseFormatError(c, "Class is both outer and inner class");
        cf_checkClassModifiers(c, flags);
    }
}

void read_class_attributes(Checker* c) {
    bool have_source = false, have_inner = false;
    u32 attributes = cf_readU2(c);
    for (u32 a = 0; a < attributes; a++) {
        Name attribute = cf_readUtf8Index(c);
        u32 length = cf_readU4(c);
        if (name_is(attribute, "SourceFile")) {
            if (length != 2) cf_raiseFormatError(c, "Wrong size for VALUE attribute");
            if (have_source) cf_raiseFormatError(c, "Multiple SourceFile attributes");
            have_source = true;
            cf_readUtf8Index(c);
        } else if (name_is(attribute, "InnerClasses")) {
            if (have_inner) cf_raiseFormatError(c, "Multiple InnerClasses attributes");
            have_inner = true;
            read_inner_classes(c);
        } else {
            cf_skip(c, length);
        }
    }
}

void check_pass(Checker* c) {
    if (cf_readU4(c) != 0xCAFEBABEu) cf_raiseFormatError(c, "Bad magic number");
    c->minor = u16(cf_readU2(c));
    c->major = u16(cf_readU2(c));
    bool supported = (c->major >= 45 && c->major <= 47) || (c->major == 48 && c->minor == 0);
    if (!supported)
        cf_raiseVersionError(c, "Unsupported major.minor version %d.%d", int(c->major),
                             int(c->minor));

    c->pool_count = cf_readU2(c);
    c->counts->constant_pool_count = c->pool_count;
    if (c->pool_count == 0) cf_raiseFormatError(c, "Illegal constant pool size");
    void* scratch = emallocz(c->pool_count * 5);
    if (is_error_ptr(scratch) || !scratch) cf_raiseOutOfMemory(c);
    c->values = static_cast<u32*>(scratch);
    c->tags = reinterpret_cast<u8*>(c->values + c->pool_count);
    read_constant_pool(c);
    if (!c->skip_checks) {
        check_constant_indices(c);
        check_constant_names(c);
    }

    u32 flags = cf_readU2(c) & 0x631;
    c->interface_class = (flags & kInterface) != 0;
    cf_checkClassModifiers(c, flags);
    Name this_name;
    read_this_class(c, &this_name);
    read_super_class(c, this_name);
    read_interfaces(c);
    read_fields(c);
    read_methods(c);
    read_class_attributes(c);
    if (!c->relaxed && c->cursor != c->end)
        cf_raiseFormatError(c, "Extra bytes at the end of the class file");
}

} // namespace classcheck

using namespace classcheck;

void vm_setProcessFlagsSource(ProcessFlagsSource source) {
    process_flags = source ? source : no_process_flags;
}

s32 vm_checkClassFormat(const char* expected_name, const u8* bytes, u32 length,
                        ClassFileCounts* counts, char* message, u32 message_size, bool skip_checks,
                        bool relaxed) {
    Checker c;
    memset(&c, 0, sizeof c);
    memset(counts, 0, sizeof *counts);
    c.cursor = bytes;
    c.start = bytes;
    c.end = bytes + length;
    c.counts = counts;
    c.expected_name = expected_name;
    c.message = message;
    c.message_size = message_size;
    c.skip_checks = skip_checks;
    c.relaxed = relaxed;
    if (message && message_size > 0) message[0] = 0;
    // The context lives in this frame; the jump comes back here with the result in it.
    Checker* volatile context = &c;
    if (!jump_arm(&c.jump)) {
        check_pass(context);
        context->result = kClassOk;
    }
    if (context->values) efree(context->values);
    if (context->heap_pairs) efree(context->heap_pairs);
    return context->result;
}

bool vm_checkClassNameSyntax(const char* name, bool allow_array) {
    u32 length = u32(strlen(name));
    if (length == 0) return false;
    const u8* p = reinterpret_cast<const u8*>(name);
    if (p[0] == '[') {
        if (!allow_array) return false;
        return cf_skipOverFieldSignature(p, false, length) == p + length;
    }
    return cf_skipOverFieldName(p, true, length) == p + length;
}

bool vm_dotsToSlashes(char* name) {
    bool had_slash = false;
    u8* p = reinterpret_cast<u8*>(name);
    while (*p) {
        if (*p == '/') had_slash = true;
        if (*p == '.') *p = '/';
        if (*p < 0x80) {
            p++;
            continue;
        }
        // Step over a multi-byte character whole, never past the terminator.
        u32 more = (*p >= 0xE0 && *p <= 0xEF) ? 2 : (*p >= 0xC0 && *p <= 0xDF) ? 1 : 0;
        p++;
        while (more-- > 0 && *p && continuation(*p))
            p++;
    }
    return had_slash;
}

u16 utf8_nextChar(const u8** cursor) {
    // A third byte is read only after a continuation byte, which is never the terminator, so a
    // NUL-terminated string is never read past its end.
    return next_char(cursor, *cursor + 3);
}

u32 vm_processFlags() {
    return process_flags();
}
