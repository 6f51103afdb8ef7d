// The FAT stream natives when the card goes, called directly on a booted kernel and VM: a stream
// open on the card fails with "hard drive missing", the next open with "Hard drive missing",
// and the card put back holds its file as it was before the stream was opened.
#include <cstring>
#include <string>

#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/string_verb.h"
#include "native/stub_preamble.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/print/print.h"
#include "tests/jvm/vm_boot.h"
#include "tests/support/fat_ramdisk.h"

extern "C" {
u8 fatout_open(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 fatout_write(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 fatout_close(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 fatout_release(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 fatin_open(ObjHandle*, VmMethod*, u32*, ExecEnv*);
}

namespace {

using Native = u8 (*)(ObjHandle*, VmMethod*, u32*, ExecEnv*);

u32 call(Native f, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
    u32 args[5] = {a, b, c, d, 0};
    f(nullptr, nullptr, args, nullptr);
    return args[0];
}

std::string pending_text() {
    ObjHandle* e = vm_pendingException();
    std::string text = e ? class_name(instance_class(e)) : "";
    if (e) {
        auto* message = word_ptr<ObjHandle>(object_data(e)[2]);
        char buffer[200];
        if (message) text += std::string(": ") + vm_stringToUtf8(message, buffer, sizeof buffer);
    }
    vm_clearException();
    return text;
}

// The pending exception as "class: message" ("" for none), cleared; printed when unexpected.
bool raised(const char* want) {
    std::string got = pending_text();
    if (got != want) kprintf("raised \"%s\", want \"%s\"\n", got.c_str(), want);
    return got == want;
}

u32 object(const char* class_name) {
    ObjHandle* c = vm_findClass(class_name, true, true, nullptr, true, nullptr);
    KCHECK(c);
    return ptr_word(gc_newObject(c));
}

u32 string(const char* s) {
    return ptr_word(vm_newStringFromUtf8(s));
}

TEST(FatNatives, ACardRemovedUnderAnOpenStream) {
    vmtest::run([] {
        KCHECK(vm_installStringVerb() == 0);
        fmt_errcode_install();
        static const char kOld[] = "old";
        FatTestFile files[] = {{"f.txt", kOld, 3}};
        KCHECK(fat_test_volume(files, 1) == 0);
        RamDisk* disk = fat_test_disk();
        u32 volume = object("com/veltra/io/FatVolume");
        native_fields(native_object(volume))[0] = ptr_word(fat_volume_at(0));
        native_fields(native_object(volume))[1] = string("/sd");
        u32 out = object("com/veltra/io/FatOutput");
        call(fatout_open, out, volume, string("f.txt"), 1);
        KCHECK(raised(""));
        ObjHandle* bytes = gc_newArray(kTypeByte, 4);
        memcpy(native_fields<u8>(bytes), "more", 4);
        call(fatout_write, out, ptr_word(bytes), 0, 4);
        KCHECK(raised(""));

        fat_lock_device(&disk->device); // the card goes
        fat_unmount_device(&disk->device);
        block_device_gone(&disk->device);
        call(fatout_write, out, ptr_word(bytes), 0, 4);
        KCHECK(raised("java/io/IOException: hard drive missing"));
        u32 in = object("com/veltra/io/FatInput");
        call(fatin_open, in, volume, string("f.txt"));
        KCHECK(raised("java/io/FileNotFoundException: /sd/f.txt (Hard drive missing)"));

        KCHECK(fat_mount(&disk->device, 0, disk->sectors, 1) == 0); // and comes back
        call(fatout_write, out, ptr_word(bytes), 0, 4);
        KCHECK(raised("java/io/IOException: hard drive missing"));
        call(fatout_close, out);
        pending_text();
        call(fatout_release, out);
        FatEntry* root = fat_root(fat_volume_at(0));
        FatEntry* f = fat_lookup_utf8(root, "f.txt", 5);
        KCHECK(!is_error_ptr(f) && fat_entry_size(f) == 3);
        FatFile* h = fat_entry_open(f, kFatRead);
        char back[8] = {};
        KCHECK(fat_read(h, back, 8) == 3 && memcmp(back, "old", 3) == 0);
        fat_file_release(h);
        fat_entry_put(f);
        fat_entry_put(root);
    });
}

} // namespace
