// The engine's name resolution: the device layer's answer to a pending query.
#pragma once

#include <cstdint>

// The answer for the pending query of the handle: count addresses (IPv4, most significant byte
// first); a count of 0 completes the query as failed.
void DnsResult(uint32_t handle, const uint32_t* addresses, uint32_t count);

// What the stand-in of the engine's name resolution keeps of the answers it was handed.
struct DnsStandinLog {
    uint32_t answers;           // DnsResult calls
    uint32_t last_handle;       // the last call's handle
    uint32_t last_count;        // its count
    uint32_t last_addresses[4]; // its first addresses
};
DnsStandinLog* dns_standin_log();
