#include "kits/mediakit/oscl.h"

// Seconds from 1900 to 1970.
constexpr u32 NTP_UNIX_OFFSET = 0x83AA7E80u;

OsclNtpTime oscl_ntp_from_ms(u64 ms) {
    // 4294967 is 2^32 / 1000, truncated; the product's upper word carries into the seconds.
    u64 fraction = (ms % 1000) * 4294967ull;
    OsclNtpTime t;
    t.seconds = u32(ms / 1000 + NTP_UNIX_OFFSET + (fraction >> 32));
    t.fraction = u32(fraction);
    return t;
}
