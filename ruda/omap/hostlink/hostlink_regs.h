// The engineering host port (32-bit registers at regblock::engineering_port), as the host link
// polls it and the port's model answers: the status shows a waiting command line, whose bytes
// the command register gives one a read (HOSTPORT_END after the last); the answer goes byte by
// byte to the answer register, and writing 1 to the end register hands it over.
#pragma once

#include "ruda/port/types.h"

constexpr u32 HOSTPORT_STATUS = 0x0, HOSTPORT_COMMAND = 0x4, HOSTPORT_ANSWER = 0x8,
              HOSTPORT_ANSWER_END = 0xC;
constexpr u32 HOSTPORT_COMMAND_WAITING = 1; // of the status
constexpr u32 HOSTPORT_END = 0xFFFFFFFFu;
