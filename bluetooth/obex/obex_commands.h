// The engineering host port's "obex" commands: "start usb|irda|bt" creates the three servers
// on that transport with flash roots (what the Java OBEX service does at its start) and starts
// the transport; "state" lists the servers, clients and transports.
#pragma once

#include "ruda/port/types.h"

void obex_commands_register();
// The "state" answer: "ok usb=... irda=..." and each server with its clients.
void obex_state_text(char* answer, u32 size);
