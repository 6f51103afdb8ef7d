// The network layer's random bytes, for the TLS library's random pool and the WTLS layer: one
// process-wide generator (ChaCha20 with the key replaced after every fill), seeded on first
// use from the device's entropy.
#pragma once

#include <cstdint>

void NqRandomFill(void* buffer, int32_t length);

// The ChaCha20 block function (RFC 8439): 64 bytes of key stream for a 256-bit key, a block
// counter and a 96-bit nonce.
void NqChaCha20Block(const uint8_t key[32], uint32_t counter, const uint8_t nonce[12],
                     uint8_t out[64]);
