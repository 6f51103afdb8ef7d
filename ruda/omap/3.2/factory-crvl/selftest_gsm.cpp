// The self-test's questions to the modem on its AT-command channel.
#include <cstring>

#include "ruda/omap/3.2/factory-crvl/selftest.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kReply = 64;
constexpr u64 kReplyWait = 500 * 6500;

// The reply as text: at most 63 characters and a zero.
void terminate(char* reply) {
    reply[kReply - 1] = 0;
}

bool is_blank(char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == 0;
}

// The reply's first line holding anything but blanks and an "OK".
const char* reply_value(char* reply, u32* length) {
    char* p = reply;
    for (;;) {
        while (*p && is_blank(*p))
            p++;
        if (!*p) break;
        char* end = p;
        while (*end && *end != '\r' && *end != '\n')
            end++;
        u32 n = u32(end - p);
        while (n && is_blank(p[n - 1]))
            n--;
        if (!(n == 2 && p[0] == 'O' && p[1] == 'K') && strncmp(p, "AT", 2) != 0) {
            *length = n;
            return p;
        }
        p = end;
    }
    *length = 0;
    return reply;
}

} // namespace

u32 gsm_at_exchange(const char* command, char* reply, u32 minimum) {
    if (gsm_chan_write(0, command, u32(strlen(command))) == -1) {
        con_printf("GSM not running!\n");
        return 0;
    }
    sleep_ticks(kReplyWait);
    char scratch[kReply];
    char* into = reply ? reply : scratch;
    memset(into, ' ', kReply);
    gsm_chan_read_atleast(0, into, kReply, minimum);
    return 1;
}

u32 gsm_read_imsi(u8* record) {
    memset(record, 0, 16);
    record[0] = GSM_NO_GSM;
    char reply[kReply];
    if (!gsm_at_exchange("ATE\r", nullptr, 0) || !gsm_at_exchange("AT+CMEE=1\r", nullptr, 0))
        return 0;
    if (!gsm_at_exchange("AT+CIMI\r", reply, 1)) return 0;
    terminate(reply);
    if (strstr(reply, "ERROR")) {
        record[0] = strstr(reply, ": 13") || strstr(reply, ": 10") ? GSM_NO_SIM : GSM_ERROR;
        return 0;
    }
    u32 n;
    const char* value = reply_value(reply, &n);
    memset(record, 0, 16);
    memcpy(record, value, n < 16 ? n : 16);
    return 1;
}

u32 gsm_read_imei(char* buffer, u32 size) {
    if (!size) return 0;
    buffer[0] = 0;
    char reply[kReply];
    if (!gsm_at_exchange("ATE\r", nullptr, 0) || !gsm_at_exchange("AT+CGSN\r", reply, 1)) return 0;
    terminate(reply);
    if (strstr(reply, "ERROR")) return 0;
    u32 n;
    const char* value = reply_value(reply, &n);
    if (!n) return 0;
    if (n > size - 1) n = size - 1;
    memcpy(buffer, value, n);
    buffer[n] = 0;
    return 1;
}
