// The TCP part of the host port's "net" commands (net_tcp.cpp).
#pragma once

#include "ruda/port/types.h"

// kind 1 echo, 2 sink: a listener on port with a thread per connection.
void net_tcp_serve(u32 kind, u32 port, char* answer, u32 size);
void net_tcp_send(u32 address, u32 port, u32 bytes, char* answer, u32 size);
// Appends the TCP counters, services and sockets (" | ..."); the characters written.
int net_tcp_show(char* answer, u32 size);
// The Ethernet part (net_ether.cpp): appends the ARP caches, the IGMP groups and the ICMP
// counters (" | ..."); "timesync ADDR" asks ADDR for the time and answers the clock's date.
int net_ether_show(char* answer, u32 size);
void net_timesync(u32 address, char* answer, u32 size);
