// The collector as Java programs meet it: references, finalizers, conservative roots, deep and
// churning heaps, other threads' roots, class unloading; and the heap dump's lines.
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/gc/gc_entry.h"
#include "jvm/runtime/natives/nativebind.h"
#include "jvm/runtime/util/names.h"
#include "ruda/port/mem/heap.h"
#include "tests/jvm/java/vm_java.h"

using namespace sim::testing;

namespace {

const char* g_method;

RunResult run_gc(const char* method) {
    g_method = method;
    return vmjava::run("full", [] {
        JNIEnv* env = vmjava::create_vm();
        if (!vmjava::call_static(env, "t/Gc", g_method)) sim::testing::out("Java threw\n");
        sim::testing::out("Java done\n");
        return 0;
    });
}

void expect_lines(const RunResult& r, std::initializer_list<const char*> lines) {
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    vmjava::expect_in_order(r.output, lines);
    EXPECT_EQ(r.output.find("Java threw"), std::string::npos) << r.output;
}

TEST(Collector, SoftWeakAndPhantomReferences) {
    expect_lines(run_gc("references"),
                 {"ordinary: strong true, weak cleared true, soft kept true, phantom get null",
                  "queued: the weak one true, then null", "phantom queued true",
                  "GC: Clearing soft reference...",
                  "soft clearing: soft cleared true, strong kept true", "Java done"});
}

TEST(Collector, TheNativesTakeTheReferencesTheCollectorMadePending) {
    expect_lines(run_gc("pendingTaken"),
                 {"pending: both true, then null true, cleared true", "Java done"});
}

TEST(Collector, HeapStatisticsCountEachClassAndElementType) {
    expect_lines(run_gc("statistics"),
                 {"statistics: types true, classes in address order true, Counted 5 of 40 bytes, "
                  "then 6 of 48, int arrays 3 more of 21 more elements5",
                  "Java done"});
}

TEST(Collector, JavaFinalizersRunOnTheProcessFinalizerThreadBeforeTheObjectGoes) {
    RunResult r = run_gc("javaFinalizers");
    expect_lines(r, {"finalized 3, weak references cleared true",
                     "finalized after a second collection 3, alive 99", "Java done"});
    for (const char* id :
         {"finalize 0 on Finalizer", "finalize 1 on Finalizer", "finalize 2 on Finalizer"})
        EXPECT_NE(r.output.find(id), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("finalize 99"), std::string::npos) << r.output;
}

TEST(Collector, NativeFinalizersRunOnTheirThreadBeforeTheStorageIsFreed) {
    RunResult r = run_gc("nativeFinalizers");
    expect_lines(r, {"kept 7", "Java done"});
    for (const char* line : {"native finalize of value 11", "native finalize of value 22",
                             "native finalize of value 33",
                             "stack finalize of value 44 (method table cafe)"})
        EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("native finalize of value 7"), std::string::npos) << r.output;
}

TEST(Collector, AnIntThatLooksLikeAHandleKeepsItsObject) {
    expect_lines(run_gc("conservativeRoots"),
                 {"native local int keeps it true", "operand int keeps it true",
                  "nothing keeps it true", "Java done"});
}

TEST(Collector, ADeepListBelowTheWalkIsMarkedWhole) {
    expect_lines(run_gc("deepList"),
                 {"downward links true", "list intact true used true", "Java done"});
}

TEST(Collector, ATreeBelowTheWalkThatFillsTheWorkListIsMarkedWhole) {
    expect_lines(run_gc("deepTree"),
                 {"tree of 65535, downward edges true", "tree intact true", "Java done"});
}

TEST(Collector, AMillionShortLivedObjectsBesideALiveListRunInBoundedMemory) {
    expect_lines(run_gc("churn"), {"after a million: list intact true, the second half grew the "
                                   "handle space by 0 steps and the storage by under 64 KB true",
                                   "Java done"});
}

TEST(Collector, AWaitingThreadsFramesAreRoots) {
    expect_lines(run_gc("otherThreads"), {"the waiting thread's list intact true", "Java done"});
}

TEST(Collector, AClassOfALoaderThatIsGoneIsUnloaded) {
    expect_lines(run_gc("unloading"),
                 {"loaded true, an Unloadable with statics", "still reachable true",
                  "unloaded: class cleared true, loader cleared true", "Java done"});
}

TEST(Collector, TheHeapDumpPrintsEveryRootAndObjectInItsFormats) {
    RunResult r = vmjava::run("full", [] {
        JNIEnv* env = vmjava::create_vm();
        // Objects of each format, kept by global references.
        env->NewGlobalRef(env->NewStringUTF("dumped text"));
        env->NewGlobalRef(env->NewIntArray(5));
        jobjectArray strings = env->NewObjectArray(3, env->FindClass("java/lang/String"), nullptr);
        env->SetObjectArrayElement(strings, 1, env->NewStringUTF("in an array"));
        env->NewGlobalRef(strings);
        sim::testing::out("dump begins\n");
        gc_dumpHeap(0);
        sim::testing::out("dump ends\n");
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    size_t begin = r.output.find("dump begins"), end = r.output.find("dump ends");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::string dump = r.output.substr(begin, end - begin);
    const char* kinds = "HANDLE:|CLASS_STATIC:|CONSTANT_POOL:|JAVA_FRAME:|LOCAL_VAR:|JPROC:|"
                        "JPROC_CLASS_REF:|THREAD: |NATIVE_FRAME:|REFERENCE:|STICKY_CLASS:";
    const std::regex object(
        std::string("^(") + kinds +
        R"()\t([0-9a-f]+)\t([0-9a-f]+)\t(Array:|Class:)?([^\t\[]+)\t(\d+)(\t(.*))?$)");
    const std::regex array(std::string("^(") + kinds +
                           R"()\t([0-9a-f]+)\t([0-9a-f]+)\t([^\t\[]+)\[(\d+)\]\t(\d+)$)");
    const std::regex process(R"(^JPROC:\t([0-9a-f]+)\t0\t([^\t]*)\t0$)");
    std::map<std::string, std::string> by_handle; // each object's line
    std::set<std::string> kinds_seen, strings, arrays;
    size_t processes = 0, children = 0;
    std::istringstream in(dump);
    std::string line;
    std::getline(in, line); // "dump begins"
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::smatch m;
        if (std::regex_match(line, m, process)) {
            processes++;
            EXPECT_EQ(m[2], "system") << line;
            continue;
        }
        if (std::regex_match(line, m, array)) {
            arrays.insert(std::string(m[4]) + "[" + std::string(m[5]) + "] " + std::string(m[6]));
        } else if (std::regex_match(line, m, object)) {
            if (m[5] == "java/lang/String" && !m[4].matched) {
                EXPECT_TRUE(m[7].matched) << line;
                strings.insert(m[8]);
            }
        } else {
            ADD_FAILURE() << "unparsed line: " << line;
            continue;
        }
        kinds_seen.insert(m[1]);
        if (m[3] != "0") children++;
        // every object is printed once, when it is first reached
        EXPECT_TRUE(by_handle.emplace(m[2], line).second) << line << "\n" << by_handle[m[2]];
    }
    EXPECT_EQ(processes, 1u);
    EXPECT_GT(children, 20u);
    EXPECT_TRUE(strings.count("dumped text") && strings.count("in an array")) << dump;
    EXPECT_TRUE(arrays.count("int[5] 20") && arrays.count("java/lang/String[3] 12")) << dump;
    for (const char* kind :
         {"HANDLE:", "STICKY_CLASS:", "THREAD: ", "CONSTANT_POOL:", "CLASS_STATIC:", "JPROC:"})
        EXPECT_TRUE(kinds_seen.count(kind)) << kind << "\n" << dump;
}

TEST(Collector, IdleCollectionsAskAtMostEveryTenSeconds) {
    RunResult r = vmjava::run("full", [] {
        vmjava::create_vm();
        gc_resetCollectionCounts();
        for (int i = 0; i < 600; i++) // enough new storage for the memory manager to want one
            KCHECK(gc_newArray(kTypeInt, 256));
        gc_idleCollect(-1);
        KCHECK(gc_idleCollectionCount() == 1);
        for (int i = 0; i < 600; i++)
            KCHECK(gc_newArray(kTypeInt, 256));
        gc_idleCollect(-1); // within ten seconds: not asked
        KCHECK(gc_idleCollectionCount() == 1);
        gc_idleCollect(0); // now
        KCHECK(gc_idleCollectionCount() == 2 && gc_collectionCount() == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The kernel heap's pressure hook, called while the running thread holds a lock that the
// collection takes, also one another thread waits for: no collection (it would wait for itself
// or stop the system relocking), and once the lock is released one is made.
struct HeldLock {
    const char* name;
    volatile LockWord* (*word)();
    bool contended;
};
const HeldLock kHeldLocks[] = {
    {"class table, contended", []() -> volatile LockWord* { return &vm_classTableLock; }, true},
    {"link, contended", []() -> volatile LockWord* { return &vm_linkLock; }, true},
    {"heap, contended", []() -> volatile LockWord* { return &gc_heapLock; }, true},
    {"class table", []() -> volatile LockWord* { return &vm_classTableLock; }, false},
    {"statics of the process",
     []() -> volatile LockWord* { return &jproc_statics(group_current())->lock; }, false},
};
volatile LockWord* g_contended_word;

TEST(Collector, ThePressureHookDoesNotCollectInsideALockTheCollectionTakes) {
    RunResult r = vmjava::run("full", [] {
        vmjava::create_vm();
        for (const HeldLock& held : kHeldLocks) {
            volatile LockWord* word = held.word();
            lock_acquire(word);
            KernelThread* waiter = nullptr;
            if (held.contended) {
                g_contended_word = word;
                waiter = thr_create(
                    group_current(),
                    [](u32) -> u32 {
                        lock_acquire(g_contended_word);
                        lock_release(g_contended_word);
                        return 0;
                    },
                    0);
                KCHECK(!is_error_ptr(waiter));
                thr_set_priority(waiter, 20);
                thr_yield();
                KCHECK(*word == 1);
            }
            u64 before = gc_collectionCount();
            heap_run_gc(false);
            sim::testing::out("%s: collected %d\n", held.name, int(gc_collectionCount() - before));
            lock_release(word);
            thr_yield(); // the waiter takes the word and gives it back
            KCHECK(*word == 0);
        }
        util_lockNames();
        u64 before = gc_collectionCount();
        heap_run_gc(false);
        util_unlockNames();
        sim::testing::out("names: collected %d\n", int(gc_collectionCount() - before));
        before = gc_collectionCount();
        heap_run_gc(false);
        sim::testing::out("none held: collected %d\n", int(gc_collectionCount() - before));
        return 0;
    });
    expect_lines(r, {"class table, contended: collected 0", "link, contended: collected 0",
                     "heap, contended: collected 0", "class table: collected 0",
                     "statics of the process: collected 0", "names: collected 0",
                     "none held: collected 1"});
}

} // namespace
