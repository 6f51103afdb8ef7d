// The boot entries that the loader's start does not use: a "file:" URL booted by itself, and the
// FAT boot entry of a loader built without the card's file system.
#include "images/loader/boot_image.h"
#include "images/loader/loader.h"
#include "ruda/arm/crash/panic.h"

namespace {
constexpr const char* kSource = "ruda/port/lmain";
}

void fileUrlBoot(const char* url, BootProgress progress) {
    BootUrl u = bootUrlParse(url);
    if (u.kind != kBootUrlFile) panic(kSource, 167, "bad boot url: %s", url ? url : "");
    for (;;)
        fatBoot(u.path, progress);
}

void fatBootStub(const char*, BootProgress) {
    panic(kSource, 84, "FAT Boot support not linked in");
}
