// The device layer's datagram calls for host builds: each (bearer, local port) channel is a UDP
// socket on 127.0.0.1 (inside whatever network namespace the test runs in); a fetch waits up to
// two seconds for a datagram. Transactions are counted, and the bearers' own addresses are
// 127.0.0.1 and, for the SMS bearer, the number below.
#pragma once

#include <cstdint>

struct DevHostWdpLog {
    int32_t starts, ends; // DevStartTransaction / DevEndTransaction calls
    int32_t lastA, lastB, lastC;
    int32_t sent, received;
};
DevHostWdpLog* DevHostWdp();
constexpr char kDevHostSmsNumber[] = "4915550100";
// The interface state DevGetInterfaceState answers for every bearer from now on (-1: the
// host's default again: 4, idle, for an IP bearer, 0 otherwise).
void DevHostSetInterfaceState(int32_t state);
// Closes every channel socket.
void DevHostWdpReset();
