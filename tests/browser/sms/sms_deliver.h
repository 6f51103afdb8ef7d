// SMS-DELIVER PDUs for the receiving tests: from +4915550199, stamped now.
#pragma once

#include <ctime>
#include <string>

#include "browser/framework/net/sms/nq_sms_gsm.h"

// 8-bit data after the user data header (given without its length byte; none when empty), or
// 7-bit text.
inline std::string sms_deliver_pdu(const std::string& header, const std::string& data,
                                   bool text = false) {
    auto bcd = [](int v) { return char((v % 10) << 4 | (v / 10 % 10)); };
    time_t now = time(nullptr);
    tm t;
    gmtime_r(&now, &t);
    std::string pdu;
    for (int b : {header.empty() ? 0x04 : 0x44, 10, 0x91, 0x94, 0x51, 0x55, 0x10, 0x99, 0x00,
                  text ? 0x00 : 0x04})
        pdu += char(b);
    for (int v : {t.tm_year % 100, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec})
        pdu += bcd(v);
    pdu += char(0);
    std::string ud = header.empty() ? "" : char(header.size()) + header;
    if (!text) {
        pdu += char(ud.size() + data.size());
        return pdu + ud + data;
    }
    uint8_t packed[140] = {};
    int32_t septets = 0;
    NqSMSGSMEncode7(data.data(), int32_t(data.size()), packed, sizeof packed, 0, nullptr, &septets,
                    false);
    pdu += char(septets);
    return pdu + std::string(reinterpret_cast<char*>(packed), size_t((7 * septets + 7) / 8));
}
