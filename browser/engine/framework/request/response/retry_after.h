// The hosts that answered 503 with a Retry-After: three slots of host, port and expiry (seconds
// of device uptime). New requests to a listed host and port fail with 503 until the slot
// expires.
#pragma once

#include <cstdint>

constexpr int32_t kRetryAfterSlots = 3, kRetryAfterDefault = 180, kRetryAfterMax = 1800,
                  kRetryAfterHostMax = 64;

// Records the URL's host and port for the Retry-After value (seconds when it is all digits,
// else 180; at most 1800): the seconds recorded, 0 when the URL has no host or one longer than
// 64 characters. Expired slots go first; a full list loses the slot that expires first.
int32_t RetryAfterRecord(const char* url, const char* value);
// True while a slot holds the URL's host (without ASCII case) and port and has not expired; a
// matching slot that has expired is removed.
bool RetryAfterCheck(const char* url);
void RetryAfterListClear();
void RetryAfterListInit();
