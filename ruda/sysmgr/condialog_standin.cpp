// Provisional console dialogs until the LCD text console lands: each box and each progress title
// is written to the kernel debug channel, and an error box is taken as answered with "OK" at once.
#include "ruda/port/print.h"
#include "ruda/sysmgr/condialog.h"

void con_error(const char* text) {
    kprintf("ERROR: %s\n", text);
}

void con_message(const char* text) {
    kprintf("%s\n", text);
}

void con_error_code(const char* text, ErrorCode code) {
    kprintf("%R\n", code);
    con_error(text);
}

void con_progress_show(const char* title, s32, s32) {
    if (title) kprintf("%s\n", title);
}

void con_progress_done() {}
