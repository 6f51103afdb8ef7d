// Provisional formatted output until the kernel's print engine lands: the C library's engine,
// and the debug channel directly.
#include "ruda/port/print.h"

#include <cstdio>

#include "ruda/omap/dbgchan.h"

int kvsnprintf(char* buf, int size, const char* format, va_list ap) {
    return vsnprintf(buf, size_t(size), format, ap);
}

int ksnprintf(char* buf, int size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = kvsnprintf(buf, size, format, ap);
    va_end(ap);
    return n;
}

int kvprintf(const char* format, va_list ap) {
    static char buf[1024];
    int n = kvsnprintf(buf, sizeof buf, format, ap);
    for (const char* s = buf; *s; s++) {
        if (*s == '\n') dbgchan_putc('\r');
        dbgchan_putc(*s);
    }
    return n;
}

int kprintf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = kvprintf(format, ap);
    va_end(ap);
    return n;
}
