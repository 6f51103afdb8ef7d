// The loader image: its start routine, the boot URL, the boot from the SD card's FAT volume with
// the package's signature, the boot buffer and the start of the loaded image.
#pragma once

#include "images/loader/sig_check.h"
#include "ruda/port/errors/errors.h"

struct FatEntry;
struct FatFile;

// The kernel init table of the loader (linit.cpp).
constexpr u32 LOADER_INIT_COUNT = 28;
extern void (*const loader_init_table[LOADER_INIT_COUNT])();

// The loader's boot URL.
constexpr const char* kLoaderBootUrl = "file:///ucrvl.image";

// Waits in 6.5 MHz ticks.
constexpr u64 kSdWaitTicks = 65000000; // 10 s for the SD card
constexpr u64 kSdTryTicks = 1625000;   // 0.25 s between tries
constexpr u64 kNoteTicks = 13000000;   // 2 s before a restart
// Reads of the first cluster before the loader gives up and restarts.
constexpr u32 kFirstReadTries = 8;

// The boot buffer: physically contiguous, 4 to 32 MB; its last page holds the trampoline.
constexpr u32 kBootBufferMin = 0x400000, kBootBufferMax = 0x2000000, kBootPage = 4096;
// The trampoline's code at the start of that page; the copy of the program headers after it.
constexpr u32 kTrampolineBytes = 0x11C;
constexpr u32 kPlainPiece = 0x8000;
// Where a raw image runs.
constexpr u32 kRawImageAddress = 0x10400000u;
// The system call that runs the trampoline, and the one that cleans the data cache.
constexpr u32 kSlotBootTrampoline = 0x40;

using BootProgress = void (*)(u32 done, u32 total);

[[noreturn]] void bootFromUrl(const char* url);
void bootProgress(u32 done, u32 total);
[[noreturn]] void tftpBootStub(u32 address, const char* path, BootProgress progress);
// Loads the named file from the card and starts it; returns when the file cannot be opened.
void fatBoot(const char* path, BootProgress progress);
// A "file:" URL (parsed as bootFromUrl does) booted through fatBoot for ever; any other URL
// panics "bad boot url". The loader's start boots through bootFromUrl instead.
[[noreturn]] void fileUrlBoot(const char* url, BootProgress progress);
// The FAT boot entry of a loader built without FAT boot: it panics. The loader links fatBoot.
[[noreturn]] void fatBootStub(const char* path, BootProgress progress);

// The signature of the package in the card's root directory: 0, or an error code (logged).
ErrorCode readSignatureFile(FatEntry* root, u8 digest[kSigDigestBytes],
                            u8 signature[kSigBlockBytes], const char* package);
// pkcs1CheckWith over the loader's key, with its messages.
s32 pkcs1Check(const u8 signature[kSigBlockBytes], const u8 digest[kSigDigestBytes]);

// The boot buffer: its physical address and size (in and out), mapped; its kernel address.
u32 allocBootBuffer(u32* physical, u32* size);
// The rejection dump of the image's first 256 bytes, then a halt.
[[noreturn]] void invalidBootImage(const u8* image, const char* why);
// Starts the image of length bytes at the start of the boot buffer.
[[noreturn]] void bootStart(u32 buffer_physical, u32 buffer_virtual, u32 size, u32 length);
