// The engineering host port: command lines from the development host, each answered with one
// line. A thread polls the port and hands every line to the handler registered for its first
// word.
#pragma once

#include "ruda/port/types.h"

constexpr u32 HOSTLINK_LINE = 256, HOSTLINK_ANSWER = 1024;
constexpr u32 HOSTLINK_ARGS = 8;

// words[0] is the handler's own word; the answer ("ok ..." or "error ...") goes to answer.
using HostlinkHandler = void (*)(u32 count, char** words, char* answer, u32 size);
// false when the table of handlers is full.
bool hostlink_register(const char* word, HostlinkHandler handler);
// Maps the port and starts the polling thread (priority 8, every 100 ms).
void hostlink_start();
// The "net" commands of the IP stack (net_commands.cpp); hostlink_start registers them.
void net_commands_register();
// One command line through the handlers, as the polling thread runs it.
void hostlink_run(char* line, char* answer, u32 size);
