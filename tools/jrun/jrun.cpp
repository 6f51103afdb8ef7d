// jrun: runs a Java program on the simulated handset. The class path (directories of class
// files, jar and zip archives, packed class archives) is read first; the handset then boots its
// kernel and the VM with the class library as the built-in archive, loads the main class through
// a class loader of its own (so the program's classes get a class loader's checks, never a boot
// class's trust) and calls its main. Archives of the class path are read by the class archive
// repository's reader inside the handset, but never join the boot class path. The program's
// standard output comes on stdout (the kernel's debug channel only when the run fails), an uncaught
// exception's stack trace on stderr with status 1.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/stacktrace.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/javai.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "jvm/veltra/vrep.h"
#include "ruda/arm/sched/group.h"
#include "ruda/port/dev/chardev.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/mem/heap.h"
#include "tests/support/archive_files.h"
#include "tests/threads/kernel_fixture.h"
#include <cerrno>

#include "jvm/runtime/util/string_verb.h"
#include "ruda/port/errors/errors.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/rtc_wake.h"
#include "tools/jrun/jrun_classpath.h"
#include "tools/jrun/jrun_debug.h"
#include "tools/jrun/jrun_volumes.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/port/audio/audio_queue.h"
#include "sim/control.h"

namespace fs = std::filesystem;

namespace {

// One entry of the class path: the class files of a directory, or the bytes of an archive.
struct PathEntry {
    std::string path;
    std::map<std::string, std::vector<u8>> classes; // a directory
    std::vector<u8> archive;                        // an archive
    VrepArchive* reader = nullptr;                  // its reader in the handset
};
std::vector<PathEntry> g_path;
std::vector<u8> g_runtime;
std::string g_main;
std::vector<std::string> g_args;
std::string g_sd, g_nand, g_sound;
std::vector<std::string> g_debug;
bool g_real_time;

constexpr const char* kUsage =
    "usage: jrun [-cp PATH] [--sd IMAGE] [--nand IMAGE] [--sound WAV] [--debug OPTION]...\n"
    "            [--time virtual|real] MAIN [ARGS...]\n"
    "Runs the static main(String[]) of class MAIN (dots or slashes) on the simulated handset.\n"
    "  -cp PATH, -classpath PATH  directories of class files, jar or zip archives and packed\n"
    "                             class archives (.vpk), separated by ':' (default .)\n"
    "  --sd IMAGE                 an SD card image (a FAT volume, or partitions holding\n"
    "                             them): the program's /sd, written in place\n"
    "  --nand IMAGE               a flash image (as nandimg makes): its volumes are /ffs0\n"
    "                             and /ffs1, written in place\n"
    "  --sound WAV                the audio path as start-up sets it up (DMA, audio queue,\n"
    "                             EAC driver and sound engine); what the EAC plays is\n"
    "                             written to WAV\n"
    "  --debug OPTION             run the program as a debuggable process; each OPTION is\n"
    "                             one option string of the process: port=PORT (the JDWP\n"
    "                             agent's port, forwarded from 127.0.0.1:PORT on the host),\n"
    "                             suspend=n (run at once; by default the program waits\n"
    "                             until a debugger resumes it), trace=y (every command\n"
    "                             the agent answers is traced on the output), e.g.\n"
    "                             --debug port=8000\n"
    "                             and then jdb -attach 127.0.0.1:8000\n"
    "  --time virtual|real        the handset's clock: virtual (the default) counts work,\n"
    "                             not host time: 2 us for each system call (a yield\n"
    "                             among them), 1024 ticks (158 us) for each 1024 backward\n"
    "                             branches, calls and returns of the interpreter, and\n"
    "                             while every thread waits it moves straight to the next\n"
    "                             deadline; code that makes none of these steps for 2 ms\n"
    "                             of host processor time moves it 2 ms (to the next\n"
    "                             deadline when nearer); so a run that waits and calls\n"
    "                             repeats exactly, and a busy thread is still preempted;\n"
    "                             real follows the host's clock, for programs that time\n"
    "                             their own work\n"
    "  --help                     this text\n"
    "The RAM volume /ramfs starts empty in every run.\n"
    "The program's output goes to stdout; an uncaught exception prints its stack trace on\n"
    "stderr and ends with status 1; System.exit(STATUS) ends it with STATUS.\n";

void read_directory(PathEntry& entry) {
    std::error_code ec;
    const std::string& dir = entry.path;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".class") continue;
        std::string name = fs::relative(it->path(), dir).replace_extension().generic_string();
        entry.classes[name] = archive_files::read_file(it->path().string());
    }
}

// A zip (or jar) archive, an empty one, or a packed class archive, by its first word.
bool is_archive(const std::vector<u8>& bytes) {
    if (bytes.size() < 22) return false;
    u32 magic = u32(bytes[0]) | u32(bytes[1]) << 8 | u32(bytes[2]) << 16 | u32(bytes[3]) << 24;
    return magic == 0x04034b50u || magic == 0x06054b50u || magic == kVrepPackedMagic;
}

// Adds a class path entry; false (with a message) when it is neither a directory nor an archive.
bool add_path_entry(const std::string& path) {
    std::error_code ec;
    PathEntry entry;
    entry.path = path;
    if (fs::is_directory(path, ec)) {
        read_directory(entry);
    } else {
        entry.archive = archive_files::read_file(path);
        if (!is_archive(entry.archive)) return false;
    }
    g_path.push_back(std::move(entry));
    return true;
}

// The archives' readers in the handset (never on the boot class path).
bool open_archives() {
    for (PathEntry& e : g_path) {
        if (e.archive.empty()) continue;
        static const u16 kName[] = {'c', 'p', 0};
        e.reader = vrep_newArchive(kName, &vrep_archive_ops[kVrepBuiltIn - 1], e.archive.data());
        if (is_error_ptr(e.reader)) return false;
        e.reader->size = u32(e.archive.size());
        e.reader->ops->open(e.reader);
    }
    return true;
}

void fail_uncaught() {
    ObjHandle* exception = vm_pendingException();
    vm_clearException();
    if (exception) {
        jrun_write(2, "Exception in thread \"main\" ", 27);
        vm_writeStackTrace(exception,
                           [](const char* text, u32 length) { jrun_write(2, text, length); });
    } else {
        jrun_write(2, "uncaught exception\n", 19);
    }
}

// The line on the kernel's debug channel that says the run's status is the program's own
// (System.exit), not that of a failed run.
constexpr const char* kProgramStatusLine = "jrun: the program's own exit status\n";

// The status that Runtime.halt recorded, or -1 when the program did not halt.
s32 halt_status() {
    ObjHandle* runtime = vm_findLoadedClass(nullptr, "java/lang/Runtime");
    VmClass* c = runtime ? class_of_handle(runtime) : nullptr;
    for (u32 i = 0; c && i < c->field_count; i++) {
        VmField* f = &class_fields(c)[i];
        if ((f->access & kAccStatic) && !strcmp(word_ptr<const char>(f->name), "haltStatus"))
            return s32(*vm_staticFieldAddress(f));
    }
    return -1;
}

// The program's console: the standard output device of its thread group, written to stdout.
s32 console_transfer(CharDevice*, u32, IoVector* output, IoVector*) {
    if (!output) return -1;
    jrun_write(1, word_ptr<const char>(output->buffer), output->length);
    return s32(output->length);
}
CharDevice console = {0};

// Its standard error device, written to stderr.
s32 console_err_transfer(CharDevice*, u32, IoVector* output, IoVector*) {
    if (!output) return -1;
    jrun_write(2, word_ptr<const char>(output->buffer), output->length);
    return s32(output->length);
}
CharDevice console_err = {0};

// The program on the VM's main thread, as start-up runs vje_main: the VM group made the system
// process, the VM created, System initialised (System.out and System.err print on the console),
// then the class loader, the main class and its main.
int run_program() {
    ThreadGroup* group = group_current();
    group->name = ptr_word("JVM");
    vm_group = group;
    JProcStatics* statics = vm_newJProcStatics();
    if (!statics) return 2;
    jproc_words(group)[kGroupStatics] = ptr_word(statics);
    JavaVM* vm;
    JNIEnv* env;
    if (jni_CreateJavaVM(&vm, &env) != JNI_OK) return 2;
    // The VM's first thread runs the program's main, and is named after it as java names it.
    ObjHandle* main_thread = word_ptr<ObjHandle>(vm_currentEnv()->thread);
    u32 main_name = ptr_word(vm_newStringFromUtf8("main"));
    vm_invokeMethod(nullptr, main_thread, "setName", "(Ljava/lang/String;)V", nullptr, false,
                    &main_name);
    ObjHandle* system = vm_findClass("java/lang/System", true, true, nullptr, true, nullptr);
    if (!system || !vm_initClassIfNeeded(system)) {
        fail_uncaught();
        return 1;
    }
    ObjHandle* loader_class =
        vm_findClass("com/veltra/loader/PathClassLoader", true, true, nullptr, true, nullptr);
    ObjHandle* loader = loader_class ? gc_newObject(loader_class) : nullptr;
    if (loader) vm_invokeMethod(nullptr, loader, "<init>", "()V", nullptr, false, nullptr);
    if (!loader || vm_exceptionPending()) {
        fail_uncaught();
        return 1;
    }
    // A debuggable program waits here for its debugger when the options ask for it.
    jrun_debug_start_agent();
    ObjHandle* main_class = vm_findClass(g_main.c_str(), true, false, loader, true, nullptr);
    if (!main_class) {
        fail_uncaught();
        return 1;
    }
    ObjHandle* string_class =
        vm_findClass("[Ljava/lang/String;", false, true, nullptr, true, nullptr);
    ObjHandle* string_element =
        vm_findClass("java/lang/String", false, true, nullptr, true, nullptr);
    ObjHandle* args =
        string_class ? gc_newObjectArray(string_element, s32(g_args.size())) : nullptr;
    if (!args) {
        fail_uncaught();
        return 1;
    }
    for (size_t i = 0; i < g_args.size(); i++)
        object_data(args)[i] = ptr_word(vm_newStringFromUtf8(g_args[i].c_str()));
    u32 argument = ptr_word(args);
    vm_invokeMethod(nullptr, main_class, "main", "([Ljava/lang/String;)V", nullptr, true,
                    &argument);
    // System.exit in the system process ends only the calling thread, by ThreadDeath: the
    // program's status is the one it gave.
    s32 halted = halt_status();
    if (vm_exceptionPending() && halted >= 0) {
        vm_clearException();
        sim::testing::out("%s", kProgramStatusLine);
        return halted & 0xFF;
    }
    if (vm_exceptionPending()) {
        fail_uncaught();
        return 1;
    }
    return 0;
}

int g_status;
Semaphore* g_done;

int run_main() {
    // With the print verbs of the class library's messages (%S a String, %R a kernel code),
    // the RAM file system's range, the clock and the OS event queue, as start-up has them.
    kt::boot(
        true,
        [] {
            gc_initHandleSpace();
            vm_installStringVerb();
            fmt_errcode_install();
            ramfs_range_init();
            cache_ops_init();  // the RAM file system cleans its pages
            rtc_access_init(); // the clock of file times
            osEventInit();     // the storage layers post their mounts
            devicemgr_init();  // the device list with the system device
        },
        true);
    nv_cfg_none();         // no NV record exists here, writes are dropped
    timed_callback_init(); // the RTC's wake list, which sleeps counted in RTC seconds wait on
    jrun_debug_start_network();
    jrun_mount_volumes(!g_nand.empty());
    if (!g_sound.empty()) {
        panic_swi_register();
        dma_init();
        audio_init();
        eac_init();
        sim::control_command("audio playback " + g_sound);
    }
    if (vrep_initImageFrom(g_runtime.data(), u32(g_runtime.size())) != 0 || !open_archives())
        return 2;
    // The VM group takes the console as its standard devices from the group it is made in.
    console.transfer = fn_word(console_transfer);
    group_set_std_device(group_current(), 1, ptr_word(&console));
    console_err.transfer = fn_word(console_err_transfer);
    group_set_std_device(group_current(), 2, ptr_word(&console_err));
    ThreadGroup* group = group_create(group_current());
    g_done = sem_create();
    if (is_error_ptr(group) || is_error_ptr(g_done)) return 2;
    KernelThread* start = thr_create(
        group,
        [](u32) -> u32 {
            g_status = run_program();
            jrun_debug_end();
            jrun_unmount_card();
            if (!g_sound.empty()) sim::control_command("audio playback none");
            sem_signal(g_done);
            return 0;
        },
        0);
    if (is_error_ptr(start)) return 2;
    thr_set_priority(start, 10);
    // The VM group never ends (its reference handler waits for ever): the program's thread says
    // when it is done.
    sem_wait(g_done);
    return g_status;
}

} // namespace

const u8* jrun_findClassFile(const char* name, u32* length) {
    static VrepMember member; // the last member read from an archive
    if (member.buffer) efree(member.buffer);
    member = {};
    for (PathEntry& e : g_path) {
        if (!e.reader) {
            auto it = e.classes.find(name);
            if (it == e.classes.end()) continue;
            *length = u32(it->second.size());
            return it->second.data();
        }
        std::string path = std::string(name) + ".class";
        u8 digest[16];
        if (vrep_digestPath(path.c_str(), u32(path.size()), digest) != 0) return nullptr;
        lock_acquire(&e.reader->lock);
        ErrorCode rc = vrep_readMember(e.reader, digest, &member);
        lock_release(&e.reader->lock);
        if (rc == 0) {
            *length = member.length;
            return static_cast<const u8*>(member.buffer);
        }
        member = {};
    }
    return nullptr;
}

void jrun_write(int which, const char* text, u32 length) {
    sim::blocking_begin();
    ssize_t ignored = write(which == 2 ? 2 : 1, text, length);
    (void)ignored;
    sim::blocking_end();
}

int main(int argc, char** argv) {
    std::string path = ".";
    int i = 1;
    for (; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            return 0;
        }
        if ((a == "-cp" || a == "-classpath") && i + 1 < argc) {
            path = argv[++i];
            continue;
        }
        if (a == "--sd" && i + 1 < argc) {
            g_sd = argv[++i];
            continue;
        }
        if (a == "--debug" && i + 1 < argc) {
            g_debug.push_back(argv[++i]);
            continue;
        }
        if (a == "--sound" && i + 1 < argc) {
            g_sound = argv[++i];
            continue;
        }
        if (a == "--nand" && i + 1 < argc) {
            g_nand = argv[++i];
            continue;
        }
        if (a == "--time" && i + 1 < argc) {
            std::string mode = argv[++i];
            if (mode != "virtual" && mode != "real") {
                fprintf(stderr, "jrun: --time takes virtual or real, not %s\n", mode.c_str());
                return 2;
            }
            g_real_time = mode == "real";
            continue;
        }
        if (a[0] == '-') {
            fprintf(stderr, "jrun: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
        break;
    }
    if (i >= argc) {
        fputs(kUsage, stderr);
        return 2;
    }
    g_main = argv[i++];
    for (char& c : g_main)
        if (c == '.') c = '/';
    for (; i < argc; i++)
        g_args.push_back(argv[i]);
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string entry = path.substr(start, end - start);
        if (!entry.empty() && !add_path_entry(entry))
            fprintf(stderr,
                    "jrun: class path entry %s is neither a directory nor an archive (skipped)\n",
                    entry.c_str());
        start = end + 1;
    }
    const char* runtime = getenv("JRUN_RT_VPK");
    g_runtime = archive_files::read_file(runtime ? runtime : JRUN_RT_VPK);
    if (g_runtime.empty()) {
        fprintf(stderr, "jrun: cannot read the class library %s\n",
                runtime ? runtime : JRUN_RT_VPK);
        return 2;
    }
    std::string why;
    if (!g_sd.empty() && !jrun_open_card(g_sd, &why)) {
        fprintf(stderr, "jrun: cannot use the card image %s: %s\n", g_sd.c_str(), why.c_str());
        return 2;
    }
    if (!g_nand.empty() && access(g_nand.c_str(), R_OK | W_OK) != 0) {
        fprintf(stderr, "jrun: cannot use the flash image %s: %s\n", g_nand.c_str(),
                strerror(errno));
        return 2;
    }
    if (!g_debug.empty() && !jrun_debug_listen(g_debug, &why)) {
        fprintf(stderr, "jrun: cannot listen for a debugger on 127.0.0.1: %s\n", why.c_str());
        return 2;
    }
    sim::testing::RunOptions options;
    options.timeout_s = 600;
    // Virtual time moves with the work done, so that a busy thread is preempted and its
    // neighbours' timers come due.
    options.virtual_ticks_per_call = sim::kVirtualTicksPerCall;
    if (g_real_time) options.virtual_time = false;
    if (!g_debug.empty()) {
        // A debugging session waits on a person, in real time.
        options.virtual_time = false;
        options.timeout_s = 24 * 3600;
    }
    if (!g_nand.empty()) options.nand_image = g_nand.c_str();
    sim::testing::RunResult r = sim::testing::run_kernel(run_main, options);
    // The kernel's debug channel is shown only when the run itself failed.
    bool program_status = r.output.find(kProgramStatusLine) != std::string::npos;
    if (r.exit_code != 0 && r.exit_code != 1 && !program_status)
        fwrite(r.output.data(), 1, r.output.size(), stderr);
    fwrite(r.errors.data(), 1, r.errors.size(), stderr);
    fflush(nullptr);
    if (r.timed_out) return 124;
    return r.exit_code;
}
