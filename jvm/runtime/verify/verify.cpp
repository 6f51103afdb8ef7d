// The class verifier: structural checks for every class, and for classes of class loaders the
// data-flow verification of every method's bytecode before the class is linked.
#include <cstdarg>
#include <cstring>

#include "jvm/runtime/classcheck.h"
#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/jni/jni.h"
#include "jvm/runtime/jni/jniref.h"
#include "jvm/runtime/util/names.h"
#include "jvm/runtime/verifier.h"
#include "jvm/runtime/verify/verify_context.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace verify {

namespace {

constexpr const char* kOutOfMemory = "Out Of Memory";
// The local references a verification may leave (its class lookups through Java loaders).
constexpr jint kVerifierLocalFrame = 100;

bool failed(const void* p) {
    return !p || is_error_ptr(p);
}

// The block header is one word: the next block.
constexpr u32 kBlockHeader = 4;

} // namespace

void fail(Context* x, const char* format, ...) {
    char* out = x->message;
    s32 size = s32(x->message_size);
    const char* name = class_name(x->clazz);
    s32 n;
    if (x->method)
        n = ksnprintf(out, size, "(class: %s, method: %s signature: %s) ", name,
                      word_ptr<const char>(x->method->name),
                      word_ptr<const char>(x->method->signature));
    else
        n = ksnprintf(out, size, "(class: %s) ", name);
    if (n < 0) n = 0;
    if (n < size) {
        va_list ap;
        va_start(ap, format);
        kvsnprintf(out + n, size - n, format, ap);
        va_end(ap);
    }
    jump_back(&x->jump);
}

void fail_out_of_memory(Context* x) {
    if (x->message_size) ksnprintf(x->message, s32(x->message_size), "%s", kOutOfMemory);
    x->out_of_memory = true;
    jump_back(&x->jump);
}

void* arena_alloc(Context* x, u32 size) {
    size = (size + 3) & ~3u;
    if (size > kArenaBlock - kBlockHeader) {
        // A block of its own, kept behind the current one so the current one stays in use.
        auto* block = static_cast<u32*>(emallocz(size + kBlockHeader));
        if (failed(block)) fail_out_of_memory(x);
        if (x->arena) {
            u32* current = word_ptr<u32>(x->arena);
            block[0] = current[0];
            current[0] = ptr_word(block);
        } else {
            x->arena = ptr_word(block);
            x->arena_used = kArenaBlock; // the next small request starts a fresh block
        }
        return block + 1;
    }
    if (!x->arena || x->arena_used + size > kArenaBlock) {
        auto* block = static_cast<u32*>(emalloc(kArenaBlock));
        if (failed(block)) fail_out_of_memory(x);
        block[0] = x->arena;
        x->arena = ptr_word(block);
        x->arena_used = kBlockHeader;
    }
    u8* p = word_ptr<u8>(x->arena) + x->arena_used;
    x->arena_used += size;
    memset(p, 0, size);
    return p;
}

void arena_free(Context* x) {
    u32 block = x->arena;
    while (block) {
        u32 next = word_ptr<u32>(block)[0];
        efree(word_ptr<void>(block));
        block = next;
    }
    x->arena = 0;
    x->arena_used = 0;
}

namespace {

// The registers of instruction 0 from the descriptor, `this` first for instance methods.
void initial_state(Context* x) {
    VmMethod* m = x->method;
    const char* sig = word_ptr<const char>(m->signature);
    const char* end = sig + strlen(sig);
    u32 words = m->argument_words;
    Type* regs = arena_new<Type>(x, words ? words : 1);
    u32 at = 0;
    u16 or_flags = kOrReached;
    if (!(m->access & kAccStatic)) {
        if (x->constructor && x->self_n != x->object_n) {
            regs[at++] = make_type(kItemInitObject, 0, x->self_n);
            or_flags |= kOrConstructor;
        } else {
            regs[at++] = object_type(x->self_n);
        }
    }
    const char* p = sig + 1;
    while (p < end && *p != ')') {
        Type t = descriptor_type(x, &p, end, false);
        if (t == kBogus) fail(x, "Illegal type in constant pool");
        if (at >= words) fail(x, "Illegal local variable number");
        u32 item = type_item(t);
        if (type_dimensions(t) == 0 && (item == kItemLong || item == kItemDouble)) {
            if (at + 1 >= words) fail(x, "Illegal local variable number");
            regs[at++] = t;
            regs[at++] = make_type(item + 1, 0, 0);
        } else {
            regs[at++] = t;
        }
    }
    if (p >= end) fail(x, "Illegal type in constant pool");
    p++;
    x->return_type = descriptor_type(x, &p, end, true);
    if (x->return_type == kBogus) fail(x, "Illegal type in constant pool");
    State& s = x->instrs[0].state;
    s.stack = 0;
    s.stack_size = 0;
    s.register_count = s32(at);
    s.registers = ptr_word(regs);
    s.mask_count = 0;
    s.masks = 0;
    s.or_flags = or_flags;
    s.and_flags = 0;
    x->instrs[0].flags |= kChanged;
}

void verify_method(Context* x, VmMethod* m) {
    x->method = m;
    x->constructor = word_ptr<const char>(m->name) == vm_names.init;
    x->code_length = m->code_length;
    x->max_stack = m->max_stack;
    x->max_locals = m->max_locals;
    x->bitmap_words = (m->max_locals + 31) / 32;
    x->code = arena_new<u8>(x, x->code_length ? x->code_length : 1);
    if (x->code_length) memcpy(x->code, word_ptr<u8>(m->code), x->code_length);
    walk_instructions(x);
    decode_instructions(x);
    read_handlers(x);
    initial_state(x);
    run_data_flow(x);
    const u32* pool = class_pool(class_of_handle(x->clazz));
    const u8* tags = pool_tags(pool);
    u32 pool_count = class_of_handle(x->clazz)->constant_count;
    const u16* thrown = word_ptr<const u16>(m->thrown);
    for (u32 i = 0; i < m->thrown_count; i++) {
        u32 index = thrown[i];
        if (index == 0 || index >= pool_count || (tags[index] & 0x7F) != kPoolClass)
            fail(x, "Illegal type in constant pool");
    }
    arena_free(x);
    x->method = nullptr;
}

// The well-known numbers, the verified class, its superclass and all its superclasses.
void number_classes(Context* x) {
    x->object_n = class_number(x, "java/lang/Object", 16);
    x->string_n = class_number(x, "java/lang/String", 16);
    x->throwable_n = class_number(x, "java/lang/Throwable", 19);
    x->cloneable_n = class_number(x, "java/lang/Cloneable", 19);
    x->serializable_n = class_number(x, "java/io/Serializable", 20);
    const char* self = class_name(x->clazz);
    x->self_n = class_number(x, self, u32(strlen(self)));
    set_class_of(x, x->self_n, x->clazz);
    u32 depth = 0;
    for (ObjHandle* s = word_ptr<ObjHandle>(class_of_handle(x->clazz)->superclass); s;
         s = word_ptr<ObjHandle>(class_of_handle(s)->superclass))
        depth++;
    x->superclasses = static_cast<u16*>(emallocz((depth + 1) * 2));
    if (failed(x->superclasses)) {
        x->superclasses = nullptr;
        fail_out_of_memory(x);
    }
    u32 at = 0;
    for (ObjHandle* s = word_ptr<ObjHandle>(class_of_handle(x->clazz)->superclass); s;
         s = word_ptr<ObjHandle>(class_of_handle(s)->superclass)) {
        const char* name = class_name(s);
        u16 n = class_number(x, name, u32(strlen(name)));
        set_class_of(x, n, s);
        x->superclasses[at++] = n;
    }
    x->super_n = depth ? x->superclasses[0] : 0;
}

void check_access_bits(Context* x) {
    VmClass* c = class_of_handle(x->clazz);
    for (u32 i = 0; i < c->method_count; i++) {
        u16 access = class_methods(c)[i].access;
        if ((access & kAccPublic) && (access & (kAccPrivate | kAccProtected)))
            fail(x, "Inconsistent access bits.");
    }
}

void verify_methods(Context* x) {
    VmClass* c = class_of_handle(x->clazz);
    check_access_bits(x);
    for (u32 i = c->method_count; i-- > 0;) {
        VmMethod* m = &class_methods(c)[i];
        if (m->access & (kAccNative | kAccAbstract)) continue;
        verify_method(x, m);
    }
}

} // namespace

} // namespace verify

using namespace verify;

bool vm_verifyClassBytecodes(ExecEnv* env, JRef clazz, char* message, u32 size) {
    if (size) message[0] = 0;
    auto* x = static_cast<Context*>(emallocz(sizeof(Context)));
    if (failed(x)) {
        if (size) ksnprintf(message, s32(size), "Out Of Memory");
        return false;
    }
    x->env = env;
    x->clazz = ref_handle(clazz);
    x->message = message;
    x->message_size = size;
    bool ok = false;
    if (!jump_arm(&x->jump)) {
        number_classes(x);
        verify_methods(x);
        ok = true;
    }
    arena_free(x);
    free_class_numbers(x);
    if (x->superclasses) efree(x->superclasses);
    efree(x);
    return ok;
}

bool vm_verifyClass(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    if (c->state & kClassVerified) return true;
    const char* name = class_name(clazz);
    if (c->access & kAccInterface) {
        if (word_ptr<const char>(c->super_name) != vm_names.object_class) {
            vm_throwByClassName(nullptr, "java/lang/VerifyError", "Interface %s has bad superclass",
                                name);
            return false;
        }
        for (u32 i = 0; i < c->method_count; i++) {
            VmMethod* m = &class_methods(c)[i];
            if ((m->access & kAccStatic) && word_ptr<const char>(m->name) != vm_names.clinit) {
                vm_throwByClassName(nullptr, "java/lang/VerifyError",
                                    "Illegal static method %s in interface %s",
                                    word_ptr<const char>(m->name), name);
                return false;
            }
        }
    } else if (!c->super_name && name != vm_names.object_class) {
        vm_throwByClassName(nullptr, "java/lang/VerifyError", "Class %s does not have superclass",
                            name);
        return false;
    }
    if ((vm_processFlags() & kProcessTrusted) || !c->loader) {
        c->state |= kClassVerified;
        return true;
    }
    // In a local frame of its own: what the class lookups leave there goes with it.
    char message[128];
    ExecEnv* env = vm_currentEnv();
    JNIEnv* jni = env ? jni_env(env) : nullptr;
    if (jni && jni->PushLocalFrame(kVerifierLocalFrame) != JNI_OK) return false;
    u32 slot = ptr_word(clazz);
    JRef ref = jni ? vm_newLocalRef(env, clazz) : &slot;
    bool ok = ref && vm_verifyClassBytecodes(env, ref, message, sizeof message);
    if (jni) jni->PopLocalFrame(nullptr);
    if (!ok) {
        if (vm_exceptionPending()) return false;
        if (!strcmp(message, "Out Of Memory"))
            vm_throwOutOfMemoryError();
        else
            vm_throwVerifyError(message);
        return false;
    }
    c->state |= kClassVerified;
    return true;
}
