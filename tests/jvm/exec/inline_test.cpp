// The simple-method inliner: the replacement chosen for each short body shape, the verdicts kept
// in the callee, and a call site that the interpreter rewrites once its callee has run.
#include <cstring>
#include <vector>

#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/exec/inline.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "ruda/port/mem/heap.h"
#include "tests/jvm/vm_boot.h"

namespace {

using vmtest::run;
using vmtest::test_env;

constexpr u8 NOP = 0x00, POP = 0x57, POP2 = 0x58, DUP = 0x59, SWAP = 0x5f, EMPTY = 0xdc,
             NONNULL = 0xe5;
constexpr u16 kFinal = kAccFinal | kAccNonvirtual;

ObjHandle* some_class(const char* name) {
    ObjHandle* c = vm_findClass(name, false, true, nullptr, true, nullptr);
    KCHECK(c);
    return c;
}

// A method block and its code, in the handset's memory (every address is a 32-bit word).
struct Callee {
    u8 code[16];
    VmMethod method;
    void set_code(const std::vector<u8>& bytes) {
        memcpy(code, bytes.data(), bytes.size());
        method.code = ptr_word(code);
        method.code_length = u16(bytes.size());
    }
};

// A method block over the code with the access flags and argument words (receiver included).
Callee* callee(const std::vector<u8>& code, u16 access, u16 args, ObjHandle* clazz = nullptr) {
    auto* c = static_cast<Callee*>(emallocz(sizeof(Callee)));
    KCHECK(!is_error_ptr(c) && code.size() <= sizeof c->code);
    c->method.clazz = ptr_word(clazz ? clazz : vm_objectClass);
    c->method.access = access;
    c->method.argument_words = args;
    c->set_code(code);
    return c;
}

VmMethod* caller_in(ObjHandle* clazz) {
    static VmMethod* m = static_cast<VmMethod*>(emallocz(sizeof(VmMethod)));
    m->clazz = ptr_word(clazz);
    return m;
}

const u8 kProposedDirect[3] = {0xd7, 0, 1};

struct Offer {
    s32 answer;
    u8 out[3];
};

Offer offer(Callee* c, const u8* proposed = kProposedDirect, ObjHandle* from = nullptr) {
    Offer o{0, {0xff, 0xff, 0xff}};
    o.answer =
        vm_inlineSimpleMethod(proposed, caller_in(from ? from : vm_objectClass), &c->method, o.out);
    return o;
}

bool replaced_by(Callee* c, std::vector<u8> expected, ObjHandle* from = nullptr) {
    Offer o = offer(c, kProposedDirect, from);
    return o.answer == 0 && std::vector<u8>(o.out, o.out + 3) == expected;
}

TEST(Inliner, ShortBodiesBecomeThreeBytesOfTheirWork) {
    run([] {
        struct Case {
            const char* what;
            std::vector<u8> code;
            u16 access, args;
            std::vector<u8> replacement;
        } cases[] = {
            {"getter", {0x2a, 0xce, 3, 0, 0xb0}, kFinal, 1, {0xce, 3, 0}},
            {"setter", {0x2a, 0x1b, 0xcf, 5, 0, 0xb1}, kFinal, 2, {0xcf, 5, 0}},
            {"pair getter", {0x2a, 0xd0, 4, 0, 0xad}, kFinal, 1, {0xd0, 4, 0}},
            {"empty instance method", {0xb1}, kFinal, 2, {EMPTY, 2, 1}},
            {"empty static method", {0xb1}, kAccStatic, 3, {EMPTY, 3, 0}},
            {"static identity", {0x1a, 0xac}, kAccStatic, 1, {EMPTY, 0, 0}},
            {"first of two", {0x1a, 0xac}, kAccStatic, 2, {EMPTY, 1, 0}},
            {"second of two", {0x1b, 0xac}, kAccStatic, 2, {NOP, SWAP, POP}},
            {"constant of a receiver", {0x04, 0xac}, kFinal, 1, {NOP, NONNULL, 0x04}},
            {"constant of a static", {0x08, 0xac}, kAccStatic, 1, {POP, NOP, 0x08}},
            {"bipush of two words", {0x10, 42, 0xac}, kAccStatic, 2, {POP2, 0x10, 42}},
            {"negation of the argument", {0x1b, 0x74, 0xac}, kFinal, 2, {SWAP, NONNULL, 0x74}},
            {"sum of the arguments", {0x1b, 0x1c, 0x60, 0xac}, kFinal, 3, {0x60, SWAP, NONNULL}},
            {"array store", {0x2a, 0x1b, 0x1c, 0x4f, 0xb1}, kAccStatic, 3, {NOP, NOP, 0x4f}},
            {"array length", {0x2a, 0xbe, 0xac}, kAccStatic, 1, {NOP, NOP, 0xbe}},
            {"receiver with an argument", {0x2a, 0xb0}, kFinal, 2, {POP, DUP, NONNULL}},
            // The array is local 1: the receiver below it still needs its own check.
            {"array of an argument", {0x2a, 0x2b, 0xbe, 0xac}, kFinal, 2, {SWAP, NONNULL, 0xbe}},
            {"inner empty call", {0x2a, 0xdc, 1, 1, 0xb1}, kFinal, 1, {EMPTY, 1, 1}},
            {"null check then constant", {0x2a, 0xe5, 0x03, 0xac}, kFinal, 1, {NOP, NONNULL, 0x03}},
        };
        for (Case& c : cases) {
            Callee* m = callee(c.code, c.access, c.args);
            if (!replaced_by(m, c.replacement)) sim::testing::fail("%s", c.what);
            // The verdict holds the replacement; a second offer answers from it alone.
            u32 verdict = m->method.inline_verdict;
            KCHECK((verdict & 0xFFFFFF) == (u32(c.replacement[0]) | u32(c.replacement[1]) << 8 |
                                            u32(c.replacement[2]) << 16));
            m->code[0] = 0xca;
            KCHECK(replaced_by(m, c.replacement));
        }
    });
}

TEST(Inliner, BodiesThatCannotBeReplacedAreNeverOfferedAgain) {
    run([] {
        struct Case {
            const char* what;
            std::vector<u8> code;
            u16 access, args, handlers;
        } cases[] = {
            {"division may throw", {0x1b, 0x1c, 0x6c, 0xac}, kFinal, 3, 0},
            {"the receiver alone", {0x2a, 0xb0}, kFinal, 1, 0},
            {"a branch", {0x1a, 0x99, 0, 3, 0x04, 0xac}, kAccStatic, 1, 0},
            {"loads out of order", {0x1c, 0x1b, 0x60, 0xac}, kFinal, 3, 0},
            {"no return after the work", {0x04, 0x05, 0xac}, kAccStatic, 0, 0},
            {"synchronized", {0xb1}, kFinal | kAccSynchronized, 1, 0},
            {"native", {0xb1}, kFinal | kAccNative, 1, 0},
            {"abstract", {0xb1}, kAccAbstract, 1, 0},
            {"exception handler", {0xb1}, kAccStatic, 0, 1},
            {"breakpoint", {0xca}, kAccStatic, 0, 0},
            // the running process's System.out: not a word of a static the caller could read
            {"a process's standard stream", {0xe6, 2, 0, 0xb0}, kAccStatic, 0, 0},
        };
        for (Case& c : cases) {
            Callee* m = callee(c.code, c.access, c.args);
            m->method.handler_count = c.handlers;
            Offer o = offer(m);
            if (o.answer != -1 || m->method.inline_verdict != kInlineNever)
                sim::testing::fail("%s: answer %d verdict %x", c.what, o.answer,
                                   m->method.inline_verdict);
            m->set_code({0xb1});
            KCHECK(offer(m).answer == -1);
        }
    });
}

TEST(Inliner, UnresolvedInstructionsPutTheAnalysisOff) {
    run([] {
        Callee* getter = callee({0x2a, 0xb4, 0, 7, 0xac}, kFinal, 1);
        Offer o = offer(getter);
        KCHECK(o.answer == 1 && getter->method.inline_verdict == 0);
        KCHECK(o.out[0] == 0xff); // nothing to write
        // Once the getter has run, its access is quick and a new offer inlines it.
        getter->code[1] = 0xce;
        getter->code[2] = 3;
        getter->code[3] = 0;
        KCHECK(replaced_by(getter, {0xce, 3, 0}));
    });
}

TEST(Inliner, VirtualCallsInlineOnlyWhatNothingOverrides) {
    run([] {
        const u8 slot[3] = {0xd6, 5, 1}, wide[3] = {0xe2, 0, 9}, object[3] = {0xdb, 2, 1};
        for (const u8* proposed : {slot, wide, object}) {
            // Overridable: refused before its code or verdict is looked at.
            Callee* overridable = callee({0xb1}, 0, 1);
            overridable->method.inline_verdict = 0x123456;
            KCHECK(offer(overridable, proposed).answer == -1);
            KCHECK(overridable->method.inline_verdict == 0x123456);
            // Nonvirtual (final, private or of a final class): inlined through any of them.
            Callee* fixed = callee({0xb1}, kFinal, 1);
            Offer o = offer(fixed, proposed);
            KCHECK(o.answer == 0 && o.out[0] == EMPTY && o.out[1] == 1 && o.out[2] == 1);
        }
        // An empty java/lang/Object method (finalize) reached virtually: subclasses may override.
        VmMethod* finalize = vm_findMethodInChain(vm_objectClass, util_lookupUtf8("finalize"),
                                                  util_lookupUtf8("()V"));
        KCHECK(finalize && !(finalize->access & kAccNonvirtual));
        u8 out[3];
        KCHECK(vm_inlineSimpleMethod(object, caller_in(vm_objectClass), finalize, out) == -1);
    });
}

TEST(Inliner, PoolIndexesStayInTheirClassAndTheSwitchTurnsItOff) {
    run([] {
        ObjHandle* own = some_class("java/lang/String");
        ObjHandle* other = some_class("java/lang/Integer");
        Callee* statics = callee({0xd2, 0, 4, 0xac}, kAccStatic, 0, own);
        KCHECK(replaced_by(statics, {0xd2, 0, 4}, own));
        KCHECK(statics->method.inline_verdict & kInlineSameClass);
        KCHECK(offer(statics, kProposedDirect, other).answer == -1);
        Callee* getter = callee({0x2a, 0xce, 3, 0, 0xb0}, kFinal, 1, own);
        KCHECK(replaced_by(getter, {0xce, 3, 0}, other));
        KCHECK(!(getter->method.inline_verdict & kInlineSameClass));

        vm_rewritingSwitch = 1;
        KCHECK(offer(callee({0xb1}, kAccStatic, 0)).answer == -1);
        KCHECK(offer(getter).answer == -1);
        vm_rewritingSwitch = 0;
    });
}

// A class with an int field x, a final getter, and static callers of it.
ObjHandle* getter_class() {
    ClassFileWriter w;
    w.named("t/Inl");
    w.fields.push_back(w.member(0, "x", "I"));
    u16 field = w.member_ref(9, "t/Inl", "x", "I");
    u16 getter = w.member_ref(10, "t/Inl", "getX", "()I");
    auto code = [&](u16 stack, u16 locals, Bytes bytes) {
        return std::vector<Bytes>{w.attribute("Code", w.code(stack, locals, bytes))};
    };
    w.methods.push_back(
        w.member(0x11, "getX", "()I", code(1, 1, {0x2a, 0xb4, u8(field >> 8), u8(field), 0xac})));
    w.methods.push_back(w.member(0x09, "call", "(Lt/Inl;)I",
                                 code(1, 1, {0x2a, 0xb6, u8(getter >> 8), u8(getter), 0xac})));
    ObjHandle* c = vmtest::define(w.bytes(), nullptr, "t/Inl");
    KCHECK(c && vm_ensureClassLinked(c));
    return c;
}

TEST(Inliner, ACallSiteBecomesTheGetterOnceTheGetterHasRun) {
    run([] {
        KCHECK(InitializeExecEnv(&test_env, 0));
        ObjHandle* clazz = getter_class();
        ObjHandle* object = gc_newObject(clazz);
        VmField* x = &class_fields(class_of_handle(clazz))[0];
        object_data(object)[x->position / 4] = 41;
        VmMethod* call =
            vm_findMethodInChain(clazz, util_lookupUtf8("call"), util_lookupUtf8("(Lt/Inl;)I"));
        const u8* site = word_ptr<const u8>(call->code) + 1;
        u32 argument = ptr_word(object);
        // First call: the getter's field access is not quick yet, so the call is made as it
        // stands; on its return the getter can be inlined.
        KCHECK(vm_invokeMethod(nullptr, clazz, nullptr, nullptr, call, true, &argument) == 41);
        KCHECK(site[0] == 0xce && site[1] == x->position / 4 && site[2] == 0);
        object_data(object)[x->position / 4] = 42;
        KCHECK(vm_invokeMethod(nullptr, clazz, nullptr, nullptr, call, true, &argument) == 42);
        // A null receiver still raises NullPointerException at the replaced site.
        u32 none = 0;
        vm_invokeMethod(nullptr, clazz, nullptr, nullptr, call, true, &none);
        ObjHandle* e = vm_pendingException();
        KCHECK(e && !strcmp(class_name(instance_class(e)), "java/lang/NullPointerException"));
        vm_clearException();
    });
}

} // namespace
