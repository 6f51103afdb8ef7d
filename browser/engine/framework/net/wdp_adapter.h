// The WAP stack's datagram adapter, as the device port reaches it: a datagram waits for the
// channel (a, b, port), and the adapter fetches it with DevReceivePDU.
#pragma once

#include <cstdint>

void WdpDatagramArrived(int16_t a, int16_t b, uint16_t port);

// What the stand-in of the adapter keeps of the datagrams it fetched, for tests.
struct WdpStandinLog {
    uint32_t arrivals;  // WdpDatagramArrived calls
    uint32_t fetched;   // datagrams DevReceivePDU gave
    int32_t lastLength; // the last one's length, source and source port
    uint8_t lastSource[4];
    uint32_t lastSourcePort;
    uint8_t lastData[64]; // its first bytes
};
const WdpStandinLog* wdp_standin_log();
