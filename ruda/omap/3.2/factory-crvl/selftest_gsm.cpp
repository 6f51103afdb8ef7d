// The self-test's questions to the modem on its AT-command channel.
#include <cstring>

#include "ruda/omap/3.2/factory-crvl/selftest.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/omap/3.2/gsm-omap/gsm_port.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kReply = 64;
constexpr u64 kReplyWait = 500 * 6500;
constexpr u64 kStepTicks = 50 * 6500;
constexpr u32 kReplySteps = 60; // 3 s beyond the first wait
constexpr u32 kAtChannel = 0;
constexpr u64 kLendTicks = 5 * 6500; // longer than the AT console's idle step

// The reply as text: at most 63 characters and a zero.
void terminate(char* reply) {
    reply[kReply - 1] = 0;
}

// The value of a reply: the first two bytes dropped (the line end before it), cut at the first
// carriage return, line feed or blank; its length.
u32 trim(const char* reply, const char** value) {
    const char* p = reply + 2;
    u32 n = 0;
    while (p[n] && p[n] != '\r' && p[n] != '\n' && p[n] != ' ')
        n++;
    *value = p;
    return n;
}

// The GSM serial port of the AT channel, opened for the exchange: while it is open the AT-command
// console leaves the modem's answers on the channel, so the reply comes here. Null when it was
// open already (its owner keeps it) or does not exist.
GsmPort* lend_channel() {
    for (u32 i = 0; i < GSM_PORTS; i++) {
        GsmPort* p = gsmport_at(i);
        if (!p || p->channel != kAtChannel) continue;
        if (p->open) return nullptr;
        gsmport_open(p);
        sleep_ticks(kLendTicks);
        return p;
    }
    return nullptr;
}

u32 exchange(const char* command, char* reply, u32 minimum) {
    if (gsm_chan_write(kAtChannel, command, u32(strlen(command))) == -1) {
        con_printf("GSM not running!\n");
        return 0;
    }
    sleep_ticks(kReplyWait);
    char scratch[kReply];
    char* into = reply ? reply : scratch;
    memset(into, ' ', kReply);
    // The reply's minimum comes within the reply time, or the modem counts as not answering: a
    // modem that stays silent must not hold the station or the menu for ever.
    u32 got = 0;
    for (u32 step = 0;; step++) {
        s32 n = gsm_chan_read(kAtChannel, into + got, -s32(kReply - got));
        if (n < 0) return 0;
        got += u32(n);
        if (got >= minimum || got == kReply) return 1;
        if (step == kReplySteps) return 0;
        sleep_ticks(kStepTicks);
    }
}

} // namespace

u32 gsm_at_exchange(const char* command, char* reply, u32 minimum) {
    GsmPort* lent = lend_channel();
    u32 r = exchange(command, reply, minimum);
    if (lent) gsmport_close(lent);
    return r;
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
    const char* value;
    u32 n = trim(reply, &value);
    memset(record, 0, 16);
    memcpy(record, value, n < 16 ? n : 16);
    return 1;
}

u32 gsm_read_imei(char* buffer, u32 size) {
    if (!size) return 0;
    buffer[0] = 0;
    char reply[kReply];
    if (!gsm_at_exchange("ATE\r", nullptr, 0) || !gsm_at_exchange("AT+CFUN=1\r", nullptr, 0) ||
        !gsm_at_exchange("ATD*#06#\r", reply, 1))
        return 0;
    terminate(reply);
    if (strstr(reply, "ERROR")) return 0;
    const char* value;
    u32 n = trim(reply, &value);
    if (n > 15) n = 15;
    if (n > size - 1) n = size - 1;
    memcpy(buffer, value, n);
    buffer[n] = 0;
    return 1;
}
