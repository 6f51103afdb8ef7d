// libFuzzer target: the bytecode verifier on any class a class loader can define. An input that
// starts with the class-file magic is a whole class file (the seeds are real class files);
// any other input is one method of a fixed class: flags, max stack, max locals, an exception
// table and its code, so that mutations reach the data flow instead of the format checks. The
// verifier answers true or false with a NUL-terminated message of at most 127 characters; it
// never crashes, hangs or reads outside the class. Classes it asks for come from the class
// library's class files, defined on first use for the boot loader.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/names.h"
#include "jvm/runtime/verifier.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/port/mem/heap.h"
#include "sim/sim.h"
#include "tests/jvm/fuzz/classbuild_doubles.h"
#include "tests/jvm/classfile_writer.h"
#include "tests/support/archive_files.h"

// The verifier's global references: a word of their own each. Local references are only made
// by vm_verifyClass, which the target does not call.
u32* vm_newGlobalRef(ObjHandle* handle) {
    auto* slot = static_cast<u32*>(emalloc(4));
    if (is_error_ptr(slot)) __builtin_trap();
    *slot = ptr_word(handle);
    return slot;
}
void vm_deleteGlobalRef(u32* ref) {
    efree(ref);
}
u32* vm_newLocalRef(ExecEnv*, ObjHandle*) {
    __builtin_trap();
}

namespace {

std::map<std::string, ObjHandle*> library;

ObjHandle* library_class(const std::string& name, u32 depth = 0) {
    auto found = library.find(name);
    if (found != library.end()) return found->second;
    if (depth > 32 || name.empty() || name[0] == '[') return nullptr;
    archive_files::Bytes bytes =
        archive_files::read_file(std::string(JAVALIB_CLASSES_DIR) + "/" + name + ".class");
    library[name] = nullptr; // a class that names itself somewhere up its chain stays missing
    if (bytes.empty()) return nullptr;
    static std::vector<archive_files::Bytes> kept;
    kept.push_back(bytes);
    ObjHandle* clazz = vm_defineClass(kept.back().data(), kept.back().data() + kept.back().size(),
                                      nullptr, name.c_str());
    vm_exception_word = 0;
    if (!clazz) return nullptr;
    VmClass* c = class_of_handle(clazz);
    if (c->super_name) {
        ObjHandle* super = library_class(word_ptr<const char>(c->super_name), depth + 1);
        if (!super) return nullptr;
        c->superclass = ptr_word(super);
    }
    library[name] = clazz;
    return clazz;
}

// The fixed class of the one-method inputs: a pool with entries of every kind the verifier
// reads, and the fields its Fieldrefs name.
Bytes one_method_class(const uint8_t* data, size_t size) {
    if (size < 4) return {};
    ClassFileWriter w;
    w.named("f/Fuzz", (data[0] & 8) ? "java/lang/Exception" : "java/lang/Object");
    w.member_ref(10, "java/lang/Object", "<init>", "()V");
    w.member_ref(10, "java/lang/Object", "toString", "()Ljava/lang/String;");
    w.member_ref(10, "java/lang/String", "length", "()I");
    w.member_ref(10, "f/Fuzz", "m", "(IJLjava/lang/String;[I)Ljava/lang/Object;");
    w.member_ref(10, "java/lang/Object", "clone", "()Ljava/lang/Object;");
    w.member_ref(10, "java/lang/Exception", "<init>", "()V");
    w.member_ref(9, "f/Fuzz", "i", "I");
    w.member_ref(9, "f/Fuzz", "o", "Ljava/lang/Object;");
    w.member_ref(9, "f/Fuzz", "d", "D");
    w.member_ref(11, "java/lang/Runnable", "run", "()V");
    w.member_ref(10, "java/lang/String", "valueOf", "(J)Ljava/lang/String;");
    w.cls("[I");
    w.cls("[[Ljava/lang/String;");
    w.cls("java/lang/Throwable");
    w.cls("java/lang/Runnable");
    w.cls("java/lang/Cloneable");
    w.integer(7);
    w.string("s");
    w.long_value(1);
    w.raw_entry({4, 0x3f, 0x80, 0, 0});
    w.raw_entry({6, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0}, 2);
    w.fields.push_back(w.member(0x0001, "i", "I"));
    w.fields.push_back(w.member(0x0004, "o", "Ljava/lang/Object;"));
    w.fields.push_back(w.member(0x0009, "d", "D"));
    static const char* const kSignatures[] = {"()V", "(I)I", "(JLjava/lang/Object;)J",
                                              "([ILjava/lang/String;D)Ljava/lang/String;"};
    bool constructor = data[0] & 2;
    const char* signature = constructor ? "(I)V" : kSignatures[(data[0] >> 2) & 3];
    uint16_t flags = (data[0] & 1) && !constructor ? 0x0009 : 0x0001;
    uint32_t handlers = data[3] & 3;
    size_t at = 4;
    if (size < at + handlers * 8) return {};
    Bytes body;
    put_u2(body, data[1]);
    put_u2(body, data[2]);
    size_t code_length = size - at - handlers * 8;
    put_u4(body, uint32_t(code_length));
    body.insert(body.end(), data + at + handlers * 8, data + size);
    put_u2(body, handlers);
    body.insert(body.end(), data + at, data + at + handlers * 8);
    put_u2(body, 0);
    w.methods.push_back(
        w.member(flags, constructor ? "<init>" : "m", signature, {w.attribute("Code", body)}));
    return w.bytes();
}

} // namespace

ObjHandle* vm_findClass(const char* name, bool, bool, ObjHandle*, bool, ObjHandle*) {
    ObjHandle* clazz = library_class(name);
    if (!clazz) vm_exception_word = kExceptionPending;
    return clazz;
}

bool vm_isSamePackage(ObjHandle* class1, ObjHandle* class2) {
    const char* a = class_name(class1);
    const char* b = class_name(class2);
    const char* sa = strrchr(a, '/');
    const char* sb = strrchr(b, '/');
    size_t na = sa ? size_t(sa - a) : 0, nb = sb ? size_t(sb - b) : 0;
    return class_loader(class1) == class_loader(class2) && na == nb && !strncmp(a, b, na);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (sim::host_init(), util_initNames());
    if (!started) __builtin_trap();
    bool whole =
        size >= 4 && data[0] == 0xCA && data[1] == 0xFE && data[2] == 0xBA && data[3] == 0xBE;
    // Copied so that reads past the end are caught.
    std::vector<uint8_t> file =
        whole ? std::vector<uint8_t>(data, data + size) : one_method_class(data, size);
    if (file.empty()) return 0;
    static ObjHandle loader;
    vm_exception_word = 0;
    last_block = nullptr;
    ObjHandle* clazz = vm_defineClass(file.data(), file.data() + file.size(), &loader, nullptr);
    if (!clazz) {
        if (last_block) {
            efree(word_ptr<void>(last_block->data));
            efree(last_block);
        }
        return 0;
    }
    VmClass* c = class_of_handle(clazz);
    ObjHandle* super = c->super_name ? library_class(word_ptr<const char>(c->super_name)) : nullptr;
    vm_exception_word = 0;
    if (super || !c->super_name) {
        c->superclass = ptr_word(super);
        char message[128];
        memset(message, 0x55, sizeof message);
        u32 slot = ptr_word(clazz);
        bool ok = vm_verifyClassBytecodes(nullptr, &slot, message, sizeof message);
        if (!memchr(message, 0, sizeof message)) __builtin_trap();
        if (!ok && message[0] == 0) __builtin_trap();
        if (ok && message[0] != 0) __builtin_trap();
    }
    void* block = word_ptr<void>(clazz->data);
    vm_freeClassData(clazz);
    efree(block);
    efree(clazz);
    return 0;
}
