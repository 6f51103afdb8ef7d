// The Self Test "GSM" menu: the SIM check, a call dialled from the keys, and the IMEI and IMSI,
// asked of the modem with AT commands on its AT channel.
#include <cstring>

#include "ruda/omap/3.2/factory-crvl/selftest.h"
#include "ruda/omap/3.2/test-pa/selftest_screens.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/time/timer.h"
#include "ruda/sysmgr/condialog.h"

namespace {

constexpr u64 kSecond = 6500000;
constexpr u32 kReply = 64, kNumber = 61;
constexpr u32 kRightSoft = 0xE0C4, kSend = 0xE0A6, kEnd = 0xE0A7;

void show(u32 row, const char* text) {
    con_printat(1, row, "%s", text);
    con_flush();
}

// "ATE", "AT+CMEE=2" and "AT+CFUN=1", the last reply kept; false when an exchange failed.
bool start_modem(char* reply) {
    return gsm_at_exchange("ATE\r", nullptr, 0) && gsm_at_exchange("AT+CMEE=2\r", nullptr, 0) &&
           gsm_at_exchange("AT+CFUN=1\r", reply, 1);
}

void verify_sim() {
    con_clear();
    show(10, "Checking SIM ...");
    char reply[kReply];
    if (start_modem(reply)) {
        reply[kReply - 1] = 0;
        if (!strstr(reply, "ERROR")) {
            gsm_at_exchange("ATH\r", nullptr, 0);
            show(12, "Sim Card OK");
        } else {
            show(12, reply);
        }
    }
    sleep_ticks(kSecond);
}

void dial(u32 row) {
    char number[kNumber + 1] = {};
    u32 length = 0;
    for (;;) {
        u32 key = con_getkey();
        if (key >= '0' && key <= '9') {
            if (length == kNumber) continue;
            number[length++] = char(key);
            number[length] = 0;
        } else if (key == kRightSoft) {
            if (length) number[--length] = 0;
        } else if (key == kSend) {
            row++;
            con_printat(1, row, "Calling %s", number);
            con_flush();
            char command[kNumber + 8];
            strcpy(command, "ATD");
            strcat(command, number);
            strcat(command, ";\r");
            if (!gsm_at_exchange(command, nullptr, 0)) return;
            continue;
        } else if (key == kEnd) {
            con_printat(1, row + 1, "Hangup");
            con_flush();
            gsm_at_exchange("ATH\r", nullptr, 0);
            return;
        } else {
            continue;
        }
        con_clearline(11);
        con_printat(1, 11, "%s", number);
        con_flush();
    }
}

void make_call() {
    con_clear();
    show(10, "Connecting to network...");
    char reply[kReply];
    if (!start_modem(reply)) return;
    reply[kReply - 1] = 0;
    if (strstr(reply, "ERROR")) {
        show(11, reply);
        sleep_ticks(kSecond);
        return;
    }
    if (!gsm_at_exchange("AT+CREG=2\r", nullptr, 0) || !gsm_at_exchange("AT+COPS=0\r", reply, 7))
        return;
    reply[kReply - 1] = 0;
    if (!strstr(reply, "+CREG")) {
        show(11, reply);
        sleep_ticks(kSecond);
        return;
    }
    con_clear();
    show(10, "Dial and Send");
    dial(11);
}

const char* imsi_failure(u8 code) {
    switch (code) {
    case GSM_NO_SIM:
        return "No SIM Card";
    case GSM_NO_GSM:
        return "No GSM";
    case GSM_ERROR:
        return "GSM Error";
    default:
        return "Unknown";
    }
}

void read_numbers() {
    con_clear();
    show(10, "Checking numbers ...");
    char imei[17];
    con_printat(1, 12, "IMEI: %s", gsm_read_imei(imei, sizeof imei) ? imei : "Unknown");
    con_flush();
    u8 record[17] = {};
    if (gsm_read_imsi(record))
        con_printat(1, 14, "IMSI: %s\n", reinterpret_cast<const char*>(record));
    else
        con_printat(1, 14, "IMSI: %s\n", imsi_failure(record[0]));
    con_flush();
    selftest_wait();
}

} // namespace

void gsm_test_menu() {
    static const char* const kEntries[] = {"Verify SIM card", "Make a Call", "Read IMEI/IMSI",
                                           "Return"};
    for (;;) {
        con_clear();
        s32 chosen = con_dialog("GSM Test Menu", nullptr, kEntries, 4);
        if (chosen == 3) return;
        if (chosen == 0)
            verify_sim();
        else if (chosen == 1)
            make_call();
        else if (chosen == 2)
            read_numbers();
        if (chosen >= 0 && chosen < 3) con_dialog_set_default(chosen);
    }
}
