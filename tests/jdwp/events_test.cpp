// Breakpoints, exceptions, frame pops, the delivery switch and class events of the debug
// interface, driven by ecj-compiled classes (programs/d).
#include <string>

#include "jvm/jdwp/classtrack.h"
#include "tests/jdwp/agent_fixture.h"

namespace {

using namespace jdwptest;
using vmtest::run;

TEST(Breakpoints, LocationsDuplicatesAndRestoredCode) {
    run([] {
        // Before the agent is initialised.
        KCHECK(InitializeExecEnv(&vmtest::test_env, 0));
        ObjHandle* c = test_class("d/Targets");
        VmMethod* add = method_of(c, "add", "(II)I");
        KCHECK(SetBreakpoint(nullptr, add, 0) == kJdwpAccessDenied);
        start_agent();
        jproc_words(group_current())[kGroupFlags] |= 1;
        // Run once, so that its instructions are quickened before the bytes are kept.
        KCHECK(vm_callStaticMethod(nullptr, c, "add", "(II)I", 1, 1) == 2);
        u8* code = word_ptr<u8>(add->code);
        u32 length = add->code_length;
        std::string before(reinterpret_cast<char*>(code), length);
        // The last bytecode (ireturn) is a location; the code length is not.
        KCHECK(code[length - 1] == 0xac);
        KCHECK(SetBreakpoint(nullptr, add, length) == kJdwpInvalidLocation);
        KCHECK(SetBreakpoint(nullptr, add, -1) == kJdwpInvalidLocation);
        KCHECK(SetBreakpoint(nullptr, add, length - 1) == 0);
        KCHECK(SetBreakpoint(nullptr, add, 0) == 0);
        KCHECK(SetBreakpoint(nullptr, add, 0) == kJdwpDuplicate);
        KCHECK(code[0] == kBreakpointOpcode && code[length - 1] == kBreakpointOpcode);
        // Methods that are none, or have no code.
        KCHECK(SetBreakpoint(nullptr, nullptr, 0) == kJdwpInvalidMethodId);
        KCHECK(SetBreakpoint(nullptr, reinterpret_cast<VmMethod*>(add->code), 0) ==
               kJdwpInvalidMethodId);
        KCHECK(SetBreakpoint(nullptr, reinterpret_cast<VmMethod*>(0x12345678), 0) ==
               kJdwpInvalidMethodId);
        KCHECK(SetBreakpoint(nullptr, add + 0x100000, 0) == kJdwpInvalidMethodId);
        // Both are reported where they are, the thread's, and the method still adds.
        KCHECK(vm_callStaticMethod(nullptr, c, "add", "(II)I", 2, 3) == 5);
        KCHECK(count(kEventBreakpoint) == 2);
        KCHECK(seen[0].location == 0 && seen[1].location == s64(length - 1));
        KCHECK(seen[0].method == add && seen[0].clazz == ptr_word(c) &&
               seen[0].thread == ptr_word(g_thread));
        // Cleared twice: the second finds none. The code is as it was.
        KCHECK(ClearBreakpoint(nullptr, add, 0) == 0);
        KCHECK(ClearBreakpoint(nullptr, add, 0) == kJdwpNotFound);
        KCHECK(ClearBreakpoint(nullptr, add, length - 1) == 0);
        KCHECK(std::string(reinterpret_cast<char*>(code), length) == before);
        KCHECK(ClearBreakpoint(nullptr, add, length) == kJdwpInvalidLocation);
        seen.clear();
        KCHECK(vm_callStaticMethod(nullptr, c, "add", "(II)I", 2, 3) == 5);
        KCHECK(count(kEventBreakpoint) == 0);
        // Without a current Java thread.
        vm_currentEnv()->thread = 0;
        KCHECK(SetBreakpoint(nullptr, add, 0) == kJdwpUnattachedThread);
        vm_currentEnv()->thread = ptr_word(g_thread);
    });
}

TEST(Events, NothingIsDeliveredWhileNoDebuggerIsConnected) {
    run([] {
        start_agent();
        jvmdi_suppressEvents();
        // Class load and prepare, exceptions and breakpoints: nothing, though enabled.
        ObjHandle* c = test_class("d/Targets");
        VmMethod* add = method_of(c, "add", "(II)I");
        KCHECK(SetBreakpoint(nullptr, add, 0) == 0);
        KCHECK(vm_callStaticMethod(nullptr, c, "add", "(II)I", 4, 5) == 9);
        KCHECK(vm_callStaticMethod(nullptr, c, "caught", "(I)I", 1) == u32(-1));
        KCHECK(!vm_exceptionPending());
        KCHECK(count(kEventClassLoad) == 0 && count(kEventClassPrepare) == 0);
        KCHECK(count(kEventException) == 0 && count(kEventBreakpoint) == 0);
        // Connected: the breakpoint is reported again.
        jvmdi_resumeEvents();
        KCHECK(vm_callStaticMethod(nullptr, c, "add", "(II)I", 4, 5) == 9);
        KCHECK(count(kEventBreakpoint) == 1);
    });
}

TEST(Events, AnExceptionRethrownByFinallyIsReportedOnce) {
    run([] {
        start_agent();
        ObjHandle* c = test_class("d/Targets");
        VmMethod* rethrow = method_of(c, "rethrow", "(I)I");
        KCHECK(vm_callStaticMethod(nullptr, c, "caught", "(I)I", 1) == u32(-1));
        KCHECK(count(kEventException) == 1 && count(kEventExceptionCatch) == 0);
        const Seen* e = last(kEventException);
        KCHECK(e->method == rethrow && e->exception);
        KCHECK(!strcmp(class_name(instance_class(word_ptr<ObjHandle>(e->exception))),
                       "java/lang/IllegalStateException"));
        // The catch is the finally block's handler in rethrow itself.
        KCHECK(e->catch_method == rethrow && e->catch_class == ptr_word(c) &&
               e->catch_location > e->location);
        // A new exception object is reported again.
        KCHECK(vm_callStaticMethod(nullptr, c, "caught", "(I)I", 1) == u32(-1));
        KCHECK(count(kEventException) == 2);
        // With catches reported, each catch is seen (the finally block's and the caller's),
        // the rethrow still not reported.
        seen.clear();
        KCHECK(SetEventNotificationMode(1, kEventExceptionCatch, nullptr) == 0);
        KCHECK(vm_callStaticMethod(nullptr, c, "caught", "(I)I", 1) == u32(-1));
        if (count(kEventException) != 1 || count(kEventExceptionCatch) != 2)
            sim::testing::fail("%u exceptions, %u catches", count(kEventException),
                               count(kEventExceptionCatch));
        KCHECK(seen[0].kind == kEventException && seen[1].kind == kEventExceptionCatch &&
               seen[1].location == seen[0].catch_location && seen[1].method == rethrow);
        KCHECK(seen[2].method == method_of(c, "caught", "(I)I"));
        KCHECK(seen[1].exception == seen[0].exception && seen[2].exception == seen[0].exception);
        // An uncaught one has no catch location.
        seen.clear();
        vm_callStaticMethod(nullptr, c, "rethrow", "(I)I", 1);
        KCHECK(vm_exceptionPending());
        vm_clearException();
        const Seen* u = last(kEventException);
        KCHECK(u && u->catch_method == rethrow); // the finally handler still catches first
    });
}

// The frame-pop request made at a breakpoint: the hook asks for its own frame's pop.
JavaFrame* g_requested;
u32 g_request_result, g_second_result;
void request_pop(ExecEnv* env, JvmdiEvent* e) {
    record(env, e);
    if (e->kind != kEventBreakpoint) return;
    JavaFrame* frame;
    KCHECK(GetCurrentFrame(thread_ref(), &frame) == 0);
    g_requested = frame;
    g_request_result = NotifyFramePop(frame);
    g_second_result = NotifyFramePop(frame);
}

TEST(Events, FramePopsOfRequestedFramesOnly) {
    run([] {
        start_agent();
        ObjHandle* c = test_class("d/Targets");
        VmMethod* nested = method_of(c, "nested", "(I)I");
        SetEventHook(request_pop);
        // A breakpoint at the first instruction of nested: each of its four frames asks once.
        KCHECK(SetBreakpoint(nullptr, nested, 0) == 0);
        KCHECK(vm_callStaticMethod(nullptr, c, "nested", "(I)I", 3) == 3);
        KCHECK(g_request_result == 0 && g_second_result == kJdwpDuplicate);
        KCHECK(count(kEventBreakpoint) == 4 && count(kEventFramePop) == 4);
        // Innermost frame first; each pop names its frame and method; the bag is empty again.
        u32 pops = 0;
        for (const Seen& s : seen)
            if (s.kind == kEventFramePop) {
                KCHECK(s.method == nested && s.frame);
                pops++;
            }
        KCHECK(pops == 4 && bag_size(jvmdi.frame_pops) == 0);
        KCHECK(ClearBreakpoint(nullptr, nested, 0) == 0);
        // Unrequested frames pop silently; METHOD_EXIT is separate.
        seen.clear();
        KCHECK(vm_callStaticMethod(nullptr, c, "nested", "(I)I", 2) == 2);
        KCHECK(count(kEventFramePop) == 0);
        // A native method called from a requested frame: its exit is its own (location -1), and
        // the frame's pop comes when the frame returns.
        VmMethod* hashed = method_of(c, "hashed", "(Ljava/lang/Object;)I");
        KCHECK(SetBreakpoint(nullptr, hashed, 0) == 0);
        KCHECK(SetEventNotificationMode(1, kEventMethodExit, nullptr) == 0);
        seen.clear();
        ObjHandle* object = gc_newObject(vm_objectClass);
        vm_callStaticMethod(nullptr, c, "hashed", "(Ljava/lang/Object;)I", object);
        KCHECK(!vm_exceptionPending() && count(kEventFramePop) == 1);
        u32 at = 0;
        while (seen[at].kind != kEventMethodExit)
            at++;
        KCHECK(!strcmp(word_ptr<const char>(seen[at].method->name), "hashCode") &&
               seen[at].location == -1 && !seen[at].frame);
        KCHECK(seen[at + 1].kind == kEventFramePop && seen[at + 1].method == hashed &&
               seen[at + 2].kind == kEventMethodExit && seen[at + 2].method == hashed);
        KCHECK(ClearBreakpoint(nullptr, hashed, 0) == 0);
        KCHECK(SetEventNotificationMode(0, kEventMethodExit, nullptr) == 0);
        // Frames that are none: 30; a transition frame has no method: 30.
        KCHECK(NotifyFramePop(nullptr) == kJdwpInvalidFrameId);
        KCHECK(NotifyFramePop(reinterpret_cast<JavaFrame*>(0x11110000)) == kJdwpInvalidFrameId);
        KCHECK(NotifyFramePop(env_frame(vm_currentEnv())) == kJdwpInvalidFrameId);
        // A stale entry (a frame whose pop never came) is dropped, not a system stop.
        auto* p = static_cast<JvmdiFramePop*>(bag_add(jvmdi.frame_pops));
        *p = {ptr_word(g_requested), 0x10};
        seen.clear();
        KCHECK(vm_callStaticMethod(nullptr, c, "nested", "(I)I", 1) == 1);
        KCHECK(count(kEventFramePop) == 0);
    });
}

TEST(Events, ClassLoadPrepareAndUnloadOnceWithTheSignature) {
    run([] {
        start_agent();
        ObjHandle* targets = test_class("d/Targets");
        // A loader of its own for the class that goes again.
        vmtest::DirLoader* l = vmtest::new_dir_loader(JDWP_CLASSES);
        seen.clear();
        ObjHandle* c = vmtest::load_linked("d/Unloaded", l);
        KCHECK(count(kEventClassLoad) == 1 && count(kEventClassPrepare) == 1);
        KCHECK(last(kEventClassLoad)->clazz == ptr_word(c) &&
               last(kEventClassPrepare)->clazz == ptr_word(c) &&
               last(kEventClassPrepare)->thread == ptr_word(g_thread));
        // Linking again reports nothing.
        KCHECK(vm_ensureClassLinked(c));
        KCHECK(count(kEventClassPrepare) == 1);
        u32 slot = ptr_word(c);
        char* signature;
        KCHECK(GetClassSignature(&slot, &signature) == 0 && !strcmp(signature, "Ld/Unloaded;"));
        jdwp_free(signature);
        // Class tracking, as the agent's prepare handler feeds it.
        u32 tracked = classTrack_count();
        classTrack_addPreparedClass(&slot);
        classTrack_addPreparedClass(&slot);
        KCHECK(classTrack_count() == tracked + 1);
        Bag* none = classTrack_processUnloads();
        KCHECK(bag_size(none) == 0 && classTrack_count() == tracked + 1);
        bag_destroy(none);
        // The collector unloads it (as its sweep would: reported, then freed).
        jvmdi_notifyClassUnload(c);
        vm_freeClassData(c);
        KCHECK(count(kEventClassUnload) == 1 && last(kEventClassUnload)->clazz == ptr_word(c));
        Bag* gone = classTrack_processUnloads();
        KCHECK(bag_size(gone) == 1);
        KCHECK(!strcmp(*static_cast<char**>(static_cast<void*>(gone->items)), "Ld/Unloaded;"));
        jdwp_free(*reinterpret_cast<char**>(gone->items));
        bag_destroy(gone);
        Bag* again = classTrack_processUnloads();
        KCHECK(bag_size(again) == 0 && classTrack_count() == tracked);
        bag_destroy(again);
        // The buckets are spread by the keyed hash: class handles (8 bytes apart) do not all
        // fall in a few buckets.
        bool used[kClassTrackBuckets] = {};
        for (u32 i = 0; i < 263 * 4; i++)
            used[classTrack_bucket(ptr_word(targets) + 8 * i)] = true;
        u32 distinct = 0;
        for (bool u : used)
            distinct += u;
        KCHECK(distinct > 200);
    });
}

} // namespace
