// The class path on the flash file system: archives in "jre/lib/ext" of formatted NAND volumes,
// found and read through the file system's own calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "jvm/veltra/vrep.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/jvm/classfile_writer.h"
#include "tests/support/archive_files.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using archive_files::Bytes;
namespace fs = std::filesystem;

namespace {

std::string text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// A jar made by the system's jar tool from files {path: content}.
std::string make_jar(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string dir = archive_files::temp_dir();
    for (auto& [path, content] : files)
        archive_files::write_file(dir + "/in/" + path, Bytes(content.begin(), content.end()));
    EXPECT_TRUE(archive_files::run_in(dir, "jar cf x.jar -C in ."));
    return text(archive_files::read_file(dir + "/x.jar"));
}

void make_ext_dir(u32 volume) {
    KCHECK(ffs_mkdir(volume, "/jre") == 0);
    KCHECK(ffs_mkdir(volume, "/jre/lib") == 0);
    KCHECK(ffs_mkdir(volume, "/jre/lib/ext") == 0);
}

// The member at path as a string, or "<error 0x...>".
std::string member(const char* path, bool extension = false) {
    VrepMember m{};
    ErrorCode rc = extension ? vrep_openExtensionFile(path, &m) : vrep_openFile(path, &m);
    if (rc) {
        char b[32];
        snprintf(b, sizeof b, "<error 0x%08x>", rc);
        return b;
    }
    std::string out(static_cast<const char*>(m.buffer), m.length);
    efree(m.buffer);
    return out;
}

std::string extension_member(const char* path) {
    return member(path, true);
}

TEST(FlashClassPath, ArchivesOfFormattedVolumesAreFoundInSearchOrder) {
    const std::string runtime = text(archive_files::read_file(RT_VPK));
    const std::string string_class =
        text(archive_files::read_file(JAVALIB_CLASSES_DIR "/java/lang/String.class"));
    ASSERT_GT(runtime.size(), 4u * 4096); // spans several clusters of the volume
    const std::string first =
        make_jar({{"shared.txt", "volume 0"}, {"only/first.txt", std::string(20000, 'f')}});
    const std::string second =
        make_jar({{"shared.txt", "volume 1"}, {"java/lang/String.class", "shadowed"}});
    ffstest::ScratchImage image;
    RunResult r = run_kernel([&] {
        ffstest::attach(image.path);
        ffstest::format_volume(0);
        ffstest::format_volume(1);
        make_ext_dir(0);
        make_ext_dir(1);
        KCHECK(ffstest::put(0, "/jre/lib/ext/rt.vpk", runtime) == 0);
        KCHECK(ffstest::put(0, "/jre/lib/ext/a.jar", first) == 0);
        KCHECK(ffstest::put(0, "/jre/lib/ext/notes.txt", "not an archive") == 0);
        KCHECK(ffstest::put(1, "/jre/lib/ext/c.jar", second) == 0);
        KCHECK(vrep_setupClassPath() == 0);
        // volume 0's rt.vpk first, then its later archives; the user volume's archive never
        // shadows a system class, it is an extension archive
        KCHECK(member("java/lang/String.class") == string_class);
        KCHECK(member("/java/lang/String.class") == string_class);
        KCHECK(member("shared.txt") == "volume 0");
        KCHECK(extension_member("shared.txt") == "volume 1");
        KCHECK(extension_member("java/lang/String.class") == "shadowed");
        KCHECK(extension_member("only/first.txt") == "<error 0x80720000>");
        KCHECK(member("only/first.txt") == std::string(20000, 'f'));
        KCHECK(member("notes.txt") == "<error 0x80720000>");
        KCHECK(vrep_hasEntry("java/lang/Object.class") == 1);
        KCHECK(vrep_hasEntry("only/missing.txt") == 0);
        int archives = 0;
        for (VrepArchive* a = vrep_firstArchive(); a; a = a->next)
            archives++;
        KCHECK(archives == 2);
        KCHECK(vrep_firstExtensionArchive() && !vrep_firstExtensionArchive()->next);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(FlashClassPath, NoListableVolumeGivesAnEmptyClassPathBuiltOnce) {
    const std::string runtime = text(archive_files::read_file(RT_VPK));
    ffstest::ScratchImage image;
    RunResult r = run_kernel([&] {
        ffstest::attach(image.path);
        ffstest::format_volume(0);
        KCHECK(ffs_mkdir(0, "/jre") == 0);
        KCHECK(ffstest::put(0, "/jre/rt.vpk", runtime) == 0); // not in jre/lib/ext
        KCHECK(member("java/lang/Object.class") == "<error 0x80720000>");
        KCHECK(vrep_setupClassPath() == -1);
        // the class path is built once: a directory made later is not seen
        KCHECK(ffs_mkdir(0, "/jre/lib") == 0);
        KCHECK(ffs_mkdir(0, "/jre/lib/ext") == 0);
        KCHECK(ffstest::put(0, "/jre/lib/ext/rt.vpk", runtime) == 0);
        KCHECK(member("java/lang/Object.class") == "<error 0x80720000>");
        KCHECK(vrep_setupClassPath() == -1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The pending exception's class and message, cleared.
std::string take_exception() {
    ObjHandle* e = vm_pendingException();
    vm_clearException();
    if (!e) return "<none>";
    std::string out = class_name(instance_class(e));
    char text[200];
    if (ObjHandle* m = word_ptr<ObjHandle>(object_data(e)[2]))
        out += std::string(": ") + vm_stringToBytes(m, text, sizeof text);
    return out;
}

TEST(FlashClassPath, ClassesOfUserVolumesAreOnlyEverAClassLoadersClasses) {
    const std::string runtime = text(archive_files::read_file(RT_VPK));
    const std::string shared = text(archive_files::read_file(TEST_CLASSES_DIR "/k/Shared.class"));
    ClassFileWriter evil;
    evil.named("java/lang/Evil");
    const Bytes evil_bytes = evil.bytes();
    const std::string user_jar =
        make_jar({{"k/Shared.class", shared}, {"java/lang/Evil.class", text(evil_bytes)}});
    ffstest::ScratchImage image;
    RunResult r = run_kernel([&] {
        ffstest::attach(image.path);
        ffstest::format_volume(0);
        ffstest::format_volume(1);
        make_ext_dir(0);
        make_ext_dir(1);
        KCHECK(ffstest::put(0, "/jre/lib/ext/rt.vpk", runtime) == 0);
        KCHECK(ffstest::put(1, "/jre/lib/ext/user.jar", user_jar) == 0);
        // threads and monitors for the class loaders, staying in the flash stack's mode
        lock_init();
        sem_init();
        thr_init();
        group_init();
        mon_subsystem_init();
        KCHECK(util_initNames());
        static ExecEnv env;
        vm_current_env = ptr_word(&env);
        vm_beginBootstrap();
        KCHECK(vm_findClass("java/lang/Object", false, true, nullptr, true, nullptr));
        // the boot loader never sees a user volume's class, not even in a system package
        for (const char* name : {"k/Shared", "java/lang/Evil"}) {
            KCHECK(vm_findClass(name, false, false, nullptr, true, nullptr) == nullptr);
            KCHECK(take_exception() == std::string("java/lang/NoClassDefFoundError: ") + name);
        }
        // a class loader defines it, with a loader's checks
        ObjHandle* loader = gc_newObject(vm_findClass("com/veltra/loader/VeltraClassLoader", true,
                                                      false, nullptr, true, nullptr));
        ObjHandle* clazz = vm_defineExtensionClass(loader, "k/Shared");
        KCHECK(clazz && class_loader(clazz) == loader);
        KCHECK(vm_defineExtensionClass(loader, "java/lang/Evil") == nullptr);
        KCHECK(take_exception() ==
               "java/lang/SecurityException: Prohibited package name: java/lang/Evil");
        KCHECK(vm_defineExtensionClass(loader, "not/There") == nullptr && !vm_exceptionPending());
        KCHECK(vm_defineExtensionClass(nullptr, "k/Shared") == nullptr);
        KCHECK(take_exception() ==
               "java/lang/IllegalArgumentException: extension classes need a class loader");
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
