// The system manager's console dialogs on the LCD text console: a scrolling list chosen with
// the arrow keys (or screen taps), and on it confirmation, message, error and warning boxes,
// the progress lines and a picker for a file in the root of the default FAT volume. One dialog
// at a time.
#pragma once

#include "ruda/port/errors/errors.h"

// Key codes the dialogs read.
enum : u32 {
    kDialogUp = 0xE0B2,
    kDialogDown = 0xE0B3,
    kDialogCancel = 0xE0B4,
    kDialogSelect = 0xE0B5
};

// Opens the LCD text console (once; later calls do nothing).
void con_dialog_open();
// Preselects a choice of the next dialog (one beyond the last selects the last).
void con_dialog_set_default(s32 index);
void con_dialog_clear();
// Shows title, message (or null) and the choices; the index chosen, or -1 when cancelled.
s32 con_dialog(const char* title, const char* message, const char* const* choices, s32 count);
// "Are you sure?" with "NO" and "YES": true for "YES".
bool con_confirm(const char* message);
// The single choice "OK" until it is chosen (a cancel shows it again).
void con_message(const char* title, const char* text);
// An "ERROR" box with the text and the single choice "OK".
void con_error(const char* text);
// A box with the text and the single choice "OK" (no title).
void con_message(const char* text);
// The code with "%R\n" on the kernel debug channel, then con_error(text).
void con_error_code(const char* text, ErrorCode code);
// A "WARNING" box with "OK" that waits for one key.
void con_warning(const char* text);
// The progress lines: a title (or null to keep the current one) and done of total (-1: only the
// count changes).
void con_progress_show(const char* title, s32 done, s32 total);
void con_progress_done();
// Lets the user pick a file of the default FAT volume's root (default_name, NUL-terminated
// UTF-16, preselected when listed): a new heap UTF-16 copy of the chosen name, or null when
// cancelled, a directory was chosen or there is nothing to choose.
u16* con_pick_fat_file(const u16* default_name);
