// Stand-in for the engine's name resolution until the engine exists: it keeps the last answer
// the device layer hands it and prints each one on the console as one line.
#include "browser/engine/framework/net/nq_dns.h"

#include "ruda/port/print/print.h"

namespace {

DnsStandinLog g_log;

char* put_number(char* at, uint32_t v) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        *at++ = digits[--n];
    return at;
}

} // namespace

DnsStandinLog* dns_standin_log() {
    return &g_log;
}

void DnsResult(uint32_t handle, const uint32_t* addresses, uint32_t count) {
    g_log.answers++;
    g_log.last_handle = handle;
    g_log.last_count = count;
    char line[4 * 16 + 1] = {};
    char* at = line;
    for (uint32_t i = 0; i < count && i < 4; i++) {
        g_log.last_addresses[i] = addresses[i];
        for (int b = 3; b >= 0; b--) {
            *at++ = b == 3 ? ' ' : '.';
            at = put_number(at, addresses[i] >> (8 * b) & 255);
        }
    }
    *at = 0;
    kprintf("DnsResult: query %d, %d addresses%s\n", int32_t(handle), int32_t(count), line);
}
