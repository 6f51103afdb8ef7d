// The system manager's console dialogs: error boxes and progress lines.
// (Only the dialogs that the flash tools use are declared so far.)
#pragma once

#include "ruda/port/errors.h"

// An "ERROR" box with the text and the single choice "OK".
void con_error(const char* text);
// A box with the text and the single choice "OK".
void con_message(const char* text);
// The code with "%R\n" on the kernel debug channel, then con_error(text).
void con_error_code(const char* text, ErrorCode code);
// The progress lines: a title (or null to keep the current one) and done of total (-1: only the
// count changes).
void con_progress_show(const char* title, s32 done, s32 total);
void con_progress_done();
