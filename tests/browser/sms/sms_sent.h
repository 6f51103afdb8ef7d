// What the SMS service handed to the device port: each PDU, completed at once as the handset's
// port does, and each SMS-SUBMIT read back (destination, header without its concatenation
// element, body, segment and count).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/engine/framework/net/nq_sms.h"
#include "browser/framework/net/sms/nq_sms_gsm.h"
#include "ruda/klvn/devlayer/dev_net.h"

struct SmsSent {
    int32_t kind; // 0 a message, 1 and 2 delivery reports
    std::string pdu;
    bool decoded = false;
    std::string to;
    int32_t toType = 0;
    uint8_t coding = 0, pid = 0;
    std::string header, body;
    int32_t segment = 1, count = 1;
    uint16_t reference = 0;
    // The segment's user data as a receiver reads it without concatenation: header length
    // byte and header when there is one, then the body.
    std::string userData() const {
        return header.empty() ? body : std::string(1, char(header.size())) + header + body;
    }
};

inline std::vector<SmsSent>& sms_sent() {
    static std::vector<SmsSent> sent;
    return sent;
}

inline void sms_sent_record(int32_t kind, const void* data, int32_t length) {
    SmsSent s;
    s.kind = kind;
    s.pdu.assign(static_cast<const char*>(data), size_t(length));
    if (kind == 0) {
        int32_t index = 0, count = 1;
        bool isNew = false;
        NqSMSGSM* m = NqSMSGSMDecode(nullptr, 0, static_cast<const uint8_t*>(data), length,
                                     nullptr, &index, &count, &isNew);
        if (m) {
            s.decoded = true;
            s.to = m->meta().peer.addrval;
            s.toType = m->meta().peer.type;
            s.coding = m->meta().coding;
            s.pid = m->meta().pid;
            const NqSMSFragment& f = m->fragment(index);
            s.header.assign(reinterpret_cast<const char*>(m->udh()) + f.headerStart,
                            f.headerLength);
            s.body.assign(reinterpret_cast<const char*>(m->body()) + f.bodyStart, f.bodyLength);
            s.segment = index + 1;
            s.count = count;
            s.reference = m->reference();
            delete m;
        }
    }
    sms_sent().push_back(s);
    NqSMSSendComplete(0);
}

inline void sms_capture_start() {
    sms_sent().clear();
    DevHostSetSMSSend(sms_sent_record);
}

inline void sms_capture_stop() {
    DevHostSetSMSSend(nullptr);
    sms_sent().clear();
}

// The messages sent (kind 0), and the body of the last one, its segments joined.
inline std::vector<SmsSent> sms_messages() {
    std::vector<SmsSent> out;
    for (const SmsSent& s : sms_sent())
        if (s.kind == 0) out.push_back(s);
    return out;
}

inline std::string sms_last_body() {
    std::vector<SmsSent> m = sms_messages();
    if (m.empty()) return {};
    size_t first = m.size() - 1;
    while (first > 0 && m[first].segment > 1) first--;
    std::string body;
    for (size_t i = first; i < m.size(); i++) body += m[i].body;
    return body;
}
