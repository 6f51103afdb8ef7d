// The kit's logger: lines with a level and a tag, to the calling thread group's standard output
// (the console unless redirected); lines below the threshold are dropped.
#pragma once

#include "ruda/port/types.h"

enum : u32 { KIT_LOG_DEBUG = 0, KIT_LOG_INFO = 1, KIT_LOG_WARNING = 2, KIT_LOG_ERROR = 3 };

void kit_log_set_level(u32 level); // the lowest level printed (KIT_LOG_INFO at start)
u32 kit_log_lines();               // lines printed so far
void kit_log(u32 level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Where lines go instead of standard output (each line with its newline); null: standard
// output again. Nothing is attached by default: a person debugging attaches the media log.
using KitLogSink = void (*)(const char* line);
void kit_log_set_sink(KitLogSink sink);
