// The modem's files on the flash file system: the firmware "/gsm/gsm.raw" (raw or zipped), the
// images of the modem's own file system ("/gsm/factory.ffs", "/gsm/backup.ffs", enciphered
// with the die identification), the dump after a modem abort and the master-reset marker.
#pragma once

#include "ruda/port/types.h"

constexpr u32 GSM_FFS_MAGIC = 0x23736646; // "Ffs#" as a little-endian word

// Loads the firmware into code memory; its physical address, 0 on failure. The code memory's
// addresses and the firmware's size go to the modem link's state.
u32 gsmLoadCodeImage();
// Where the firmware in code memory came from: the flash file system's "/gsm/gsm.raw" (the
// system image's) or the SD card's "gsm.raw" (the updater's, when the card has one).
enum : u32 { GSM_SOURCE_NONE = 0, GSM_SOURCE_FLASH = 2, GSM_SOURCE_SD = 3 };
extern u32 gsm_image_source;
// Code memory for a firmware of size bytes (1, 2 or 4 MB, 1 MB-aligned, mapped), freeing it, and
// the zip archive in code memory replaced by its member 0: false after logging why.
bool gsm_code_alloc(u32 size);
void gsm_code_free();
bool gsm_code_unpack();
u32 gsm_code_size_round(u32 size); // 1, 2 or 4 MB
// Whether data begins with the firmware's vector table (eight forward branches).
bool gsm_code_valid(const void* data, u32 size);
// Loads an image file (UTF-16 path on the GSM volume) as the held image: 1 when one is held.
u32 check_gsm_ffs(const u16* path);
// Chooses the held image for the modem's boot request; the run mode (GSM_MODE_*).
u32 gsm_choose_image();
void gsm_drop_held_image();
// Maps size bytes of the modem's memory at offset in its code memory; the address or 0.
u32 gsm_modem_memory(u32 offset, u32 size);
void gsm_dump(u32 offset, u32 length);
// Saves the modem's file system into "/gsm/factory.ffs" (factory 1) or "/gsm/backup.ffs";
// 1 when saved. After gsm_ffs_backup_disable, calls with factory 0 only log.
u32 gsm_ffs_backup(u32 factory);
void gsm_ffs_backup_disable();
// The three modem files to and from the SD card's root ("gsm.raw" is kept there unless
// overwrite; the images are always replaced). Files saved, or -1.
s32 gsm_save_to_sd(u32 overwrite);
s32 gsm_save_to_sd_all();
s32 gsm_install_file_from_sd(const u16* sd_name, const u16* flash_path); // 0 or -1
u32 gsm_install_from_sd();                                               // files installed
void gsm_update_from_sd(u32 network);
// The files that must survive a reformat of the flash, kept in memory across it.
u32 gsm_backup_files();
u32 gsm_restore_files();
void gsm_master_reset();
// The console menu "GSM Menu", until "Return to main menu" (or a cancel) is chosen.
void gsm_menu();
// The default image inside the system image: a zip archive whose member 0 is "factory.ffs"
// (empty when the image carries none).
extern const u8 gsm_default_ffs_zip[];
extern const u32 gsm_default_ffs_zip_size;
