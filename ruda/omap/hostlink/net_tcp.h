// The TCP part of the host port's "net" commands (net_tcp.cpp).
#pragma once

#include "ruda/port/types.h"

// kind 1 echo, 2 sink: a listener on port with a thread per connection.
void net_tcp_serve(u32 kind, u32 port, char* answer, u32 size);
void net_tcp_send(u32 address, u32 port, u32 bytes, char* answer, u32 size);
// Appends the TCP counters, services and sockets (" | ..."); the characters written.
int net_tcp_show(char* answer, u32 size);
