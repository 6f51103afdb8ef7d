// For tests of the system manager's tools: their console dialogs replaced (at link time, with
// --wrap) by lines on the kernel debug channel, each box taken as answered with "OK" at once, so
// that a test reads what the tools reported from the run's output. The dialogs themselves are
// tested with scripted keys in tests/sysmgr/condialog_test.cpp.
#include "ruda/port/print/print.h"

extern "C" {

void __wrap__Z9con_errorPKc(const char* text) {
    kprintf("ERROR: %s\n", text);
}

void __wrap__Z14con_error_codePKcj(const char* text, u32 code) {
    kprintf("%R\n", code);
    kprintf("ERROR: %s\n", text);
}

void __wrap__Z17con_progress_showPKcii(const char* title, s32, s32) {
    if (title) kprintf("%s\n", title);
}

void __wrap__Z17con_progress_donev() {}

bool __wrap__Z11con_confirmPKc(const char* text) {
    kprintf("CONFIRM: %s\n", text);
    return true;
}
}
