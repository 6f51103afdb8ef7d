#include "kits/mediakit/kit_log.h"

#include <cstdarg>

#include "ruda/port/print/print.h"

namespace {

volatile u32 g_level = KIT_LOG_INFO;
volatile u32 g_lines;
KitLogSink volatile g_sink;
const char* const kLevelName[] = {"debug", "info", "warning", "error"};

} // namespace

void kit_log_set_sink(KitLogSink sink) {
    g_sink = sink;
}

void kit_log_set_level(u32 level) {
    g_level = level;
}

u32 kit_log_lines() {
    return g_lines;
}

void kit_log(u32 level, const char* tag, const char* format, ...) {
    if (level < g_level) return;
    char line[200];
    va_list ap;
    va_start(ap, format);
    kvsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    g_lines = g_lines + 1;
    const char* name = kLevelName[level > KIT_LOG_ERROR ? KIT_LOG_ERROR : level];
    KitLogSink sink = g_sink;
    if (sink) {
        char full[260];
        ksnprintf(full, sizeof full, "media %s %s: %s\n", name, tag ? tag : "-", line);
        sink(full);
        return;
    }
    stdio_printf("media %s %s: %s\n", name, tag ? tag : "-", line);
}
