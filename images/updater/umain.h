// The updater image: its start routine and one user-interface thread that checks the image, starts
// the modem from a modem image, insists on external power and a usable battery, notes whether
// the installed user data are known to be compatible, and offers the menu that updates, resets or
// prepares the handset.
#pragma once

#include "images/updater/ucheck.h"
#include "kits/flashkit/doc_regs.h"
#include "ruda/port/errors/errors.h"

struct FatEntry;

// The kernel init table of the updater (uinit.cpp).
constexpr u32 UPDATER_INIT_COUNT = 34;
extern void (*const updater_init_table[UPDATER_INIT_COUNT])();

// Error codes of the updater.
constexpr ErrorCode kUpdaterTooLarge = 0x807e2000u;   // a file larger than its limit
constexpr ErrorCode kUpdaterBadDigest = 0x80c10000u;  // digest mismatch
constexpr ErrorCode kUpdaterShortRead = 0x80c20000u;  // fewer bytes read than the file holds
constexpr ErrorCode kUpdaterFlashFault = 0x80c30000u; // a flash kit call failed (its status below)
constexpr ErrorCode kUpdaterBadKernel = 0x80c40000u;  // a kernel file whose directory does not fit

// Waits in 6.5 MHz ticks.
constexpr u64 kPowerPollTicks = 3250000; // 0.5 s
constexpr u64 kSdTryTicks = 1625000;     // 0.25 s
constexpr u64 kNoteTicks = 13000000;     // 2 s

// The reboot marker the boot code reads after a restart.
constexpr u32 kRebootMarkerAddress = 0x10800000u, kRebootMarker = 0x5555555Fu;

// The digests built into the image (made by the build, updater_digests.cpp): the modem image's,
// and those of the package files in the order of kPackageFiles (the last file's two digests
// last), then those of the two optional files of kExtraPackageFiles (all zero: none).
extern const u8 updater_gsm_digest[16];
constexpr u32 kPackageDigests = 7;
extern u8 updater_package_digests[kPackageDigests][16];

// The four package files in the SD card's root directory: name, size limit (-1: none) and
// their expected digests.
struct PackageFile {
    const char* name;
    s32 max_size;
    const u8 (*digests)[16];
    s32 count;
};
constexpr u32 kPackageFileCount = 4;
extern const PackageFile kPackageFiles[kPackageFileCount];
extern const u8 veltraDigestCount; // the digests of "veltra.zip" (2)
// The optional package files: installed only when the table gives them a digest.
struct ExtraPackageFile {
    const char* name;
    const u8 (*digest)[16];
};
constexpr u32 kExtraPackageFileCount = 2;
extern const ExtraPackageFile kExtraPackageFiles[kExtraPackageFileCount];
bool packageDigestGiven(const u8 digest[16]);

// The lists of compatible runtime identities ("\n"-separated lines): accepted by this updater,
// and written into "compat.db" as the ones this package declares itself compatible with.
// They lie in the image's initialised data, room for kCompatListMax bytes each.
constexpr u32 kCompatListMax = 512;
extern char compatAcceptList[kCompatListMax];
extern char compatWriteList[kCompatListMax];
// The expected digest of "rt-crvl.vpk" in lower-case hexadecimal: this updater's runtime
// identity (writeRuntimeId fills it).
extern char runtimeIdHex[33];
void writeRuntimeId();

// A menu entry (the flash utility's menus have the same form): kind 0 runs the handler.
struct MenuRecord {
    u32 kind;
    const char* label;
    u8 needsFfs, needsNetwork, confirm;
    const char* confirmText;
    void (*handler)();
};
// The updater's menu: the first three entries always, all five with the factory data file.
constexpr u32 kMenuEntries = 5, kMenuEntriesWithoutFactory = 3;
extern const MenuRecord updaterMenu[kMenuEntries];

// The SD card's root directory, as openFactoryData and findSdCardRoot found it (or null).
extern FatEntry* sdRoot;

// Start-up: the kernel init table, the keypad and the LCD console, then the user-interface thread
// again and again in a new group.
extern "C" [[noreturn]] void __start(u32 r0, u32 r1);
u32 updaterMainThread(u32 argument);

// The AC power check: 60 polls 0.5 s apart, the first seven only waiting; passes as soon as the
// power source is external (2) on four polls in a row.
bool acPowerCheck(u32 (*power_source)());
enum BatteryCheck : u32 { kBatteryPassed, kBatteryInsufficient, kBatteryTooLow };
// The battery check: at most 60 polls 0.5 s apart until four valid readings in a row (status not
// 0, the previous poll's status, and status 1 or a level not 0); their average level must be
// 35 or more unless the status is 1.
BatteryCheck batteryCheck(s32 (*status)(), s32 (*level)());

// The compatibility check of the installed user data against "compat.db" on the system volume;
// without a match it notes "unable to verify" on the console for 2 s.
bool compatCheck();

// true when "factory.dat" is in the SD card's root directory (sdRoot is looked up).
bool openFactoryData();
// Waits without limit until the SD card's root directory is found (sdRoot).
void findSdCardRoot();
// 0 when the file `name` of the SD card's root matches one of the digests; otherwise the failure
// is logged and the update ends with "Package Corrupt NAME" and a power-off (its error code is
// returned should the power-off return). The digest of the matching bytes is kept
// (checkedDigest).
ErrorCode checkMD5(const char* name, s32 max_size, const u8 (*digests)[16], s32 count);
// The digest checkMD5 found for the file (false when it has not passed the check in this run).
bool checkedDigest(const char* name, u8 out[16]);
// Removes a directory tree of the flash file system: 0 also when it does not exist.
ErrorCode removeFfsDirectory(const char* path, u32 volume);

// The console's progress line; a total of -1 counts steps of 10 with the updater's own counter.
void showProgress(u32 ignored, const char* text, s32 step, s32 total);
// The message in an "ERROR" box until OK is pressed, then the power-off.
void updateFatalError(const char* message);
void writeRebootMarker();

// The format hooks of the system manager in the updater: the modem's files backed up and restored
// around a format, the boot area written for a total reset.
void updaterFormatHooks();
// The menu loop, for ever; the factory entries with `factory`.
[[noreturn]] void updaterMenuLoop(bool factory);
// The flash file system cleaned (2) or formatted (1, 3) for an update of that type; false after
// the ERROR box of a fatal error.
bool prepareFlash(u32 type);
// Update (2), factory reset (1) or total reset (3): verify the package, format, install, and
// restart after a key; any failure ends in an ERROR box and a power-off.
void runUpdate(u32 type);
// The update from a boot server ("ADDR/DIR", tftpUpdate), then "compat.db", the marker and the
// restart after a key; a failure ends in its ERROR box and the power-off.
void runTftpUpdate(const char* where);
void updatePhone();
void factoryReset();
void totalReset();
void prepareForMfg();

// The package installation (uinstall.cpp): the kernel, the class archive and its optional
// companion, the applications archive and its optional companion, and "veltra.zip", in this
// order. Null when the package is installed, else the text of the ERROR box that stops the update
// ("Package Corrupt NAME" for a file whose bytes or contents are not sound).
const char* updateFromFat();
// true when the bytes have the digest checkMD5 kept for the file in this run, or one that the
// package table gives it.
bool packageBytesMatch(const char* name, const void* data, u32 length);
// true when the package table gives the file a digest (the optional files may have none).
bool packageDigestKnown(const char* name);
// The file read whole from the card when its digest is the one checkMD5 kept for it in this run,
// else one the package table gives it; null with the error otherwise (kUpdaterBadDigest for a
// mismatch or a file without a digest).
u8* readCheckedPackageFile(const u16* name, u32* size, ErrorCode* error);
// The kernel volume (volume 1) as the code pager reads it: the pages of the kernel file from
// sector 0, the directory (its first 4 N + 24 bytes, N its first word) zero-padded to whole sectors
// at kKernelDirectoryAt. 0 or the error; a failure after the volume's delete leaves no directory.
constexpr u32 kKernelDirectoryAt = DOC_KERNEL_DIRECTORY;
ErrorCode writePagingKernel(const u8* data, u32 size);
ErrorCode writePagingKernelToBDTL(const u16* name);
// A class archive into "/jre/lib/ext" ("rt-*.vpk" as "rt.vpk").
ErrorCode installRuntimeArchive(u32 volume, const char* name, const void* data, u32 length);
ErrorCode installRuntimeFromFat(u32 volume, const u16* name);
// A zip archive into the volume after zipCheckArchive passed it (kZipDamaged otherwise).
ErrorCode installZipArchive(u32 volume, const void* data, u32 size, bool apps);
ErrorCode installZipFromFat(u32 volume, const u16* name);
bool isAppsZip(const u16* name);
// "build_mgr_all.md5" off the user volume, once per installation run (installRunStart).
void deleteBuildMd5List();
void installRunStart();
void formatFfsForInstall();
void eraseFfsAndInstall();
// The boot area writer of a total reset, run after the platform-data backup: null when written,
// else the text of the ERROR box that stops the reset (installIPL of the 32 MB IPL with the
// low-level format).
const char* updaterInstallIpl();

// The boot area (uboot_area.cpp). The digests built into the updater of the boot-area files on
// the card: "crvl_mdoc.rom", "crvl_mdoc_64.rom" and "lcrvl.elf.gz" (all zero: none, and
// installIPL refuses the file).
constexpr u32 kBootDigests = 3;
extern u8 updater_boot_digests[kBootDigests][16];
// The IPL of that size (0x20: 32 MB devices, 0x40: 64 MB) into the binary partition "sipl" and
// the loader image into volume 0, with a low-level format first when asked. Both files are read
// and checked first: a missing one or one whose digest differs gives "Package Corrupt NAME" and
// the power-off before anything is written. Null when written, else the text of the failure.
const char* installIPL(u32 size, bool low_level);
// A file's bytes into a binary partition, each 512-byte sector twice (64 KB blocks); true when
// written. The partition is erased over erase_units 64 KB units first.
bool writeBinaryBytes(const u8* data, u32 size, u32 partition, const char* signature,
                      u32 erase_units);
bool writeBinaryPartition(const u16* name, u32 partition, const char* signature, u32 erase_units,
                          bool check_only);
// A file's bytes into a volume by absolute sectors from sector 0 (no delete first).
bool writeVolumeBytes(const u8* data, u32 size, u32 volume);
bool writeFileToPartition(const u16* name, u32 volume, bool check_only);
// An IPL of at most 2048 bytes through flWriteIPL ("File too big" beyond).
bool writeIplBytes(const u8* data, u32 size);
bool writeIplFromFile(const u16* name);
// The physical format with the board's layout, then the volumes mounted again.
bool lowLevelFormatMdoc();
bool eraseNandKernel();

// The flash utility (uflash.cpp): the fixed entries and up to kFlashExtraEntries added ones.
constexpr u32 kFlashFixedEntries = 10, kFlashExtraEntries = 7;
// A flash-utility entry: kind 0 runs run(), 1 and 4-7 pick a card file and run file() with it
// (4-7 with their default name preselected).
struct FlashMenuRecord {
    u32 kind;
    const char* label;
    u8 needsFfs, needsNetwork, confirm;
    const char* confirmText;
    void (*run)();
    void (*file)(const u16* name);
};
// Appends an entry; with kFlashExtraEntries already added logs the warning and drops it.
void menuAddItem(const FlashMenuRecord& record);
u32 flashMenuCount();
const FlashMenuRecord* flashMenuEntry(u32 index);
// The six added entries (in flashUtilityStart's order).
void flashUtilityAddEntries();
// One pass of the menu: the dialog, then the chosen entry; false when the dialog was cancelled.
bool flashUtilityStep();
[[noreturn]] void flashUtilityMenu();
// Runs the flash utility for ever when the keypad's last key code is 0xE0A0, else returns.
void flashUtilityStart();
// The IPL menu: until cancelled.
void iplMenu();
void updateFromTFTP();

// The modem (gsm_data.cpp): started from "gsm.raw" on the SD card, else "/gsm/gsm.raw"; where
// its image came from is gsm_image_source (ruda/omap/3.2/gsm-data/gsm_files.h).
bool updaterModemStart();
u32 gsmLoadFromSd();
ErrorCode gsmUnzipImage();
bool gsmVerifyMd5(const void* image, u32 size, u32 source);
