// The modem's AT command interpreter on channel 0: the commands the handset sends and a few a
// person types. Lines end with a carriage return; replies are "\r\nTEXT\r\n" followed by
// "\r\nOK\r\n" or an error. Received short messages (handed in through the control socket)
// wait in the modem's message store until the handset lists and deletes them in PDU mode.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "sim/devices/modem/modem.h"

namespace sim::modem {

namespace {

struct At {
    std::string line;
    bool echo;
    int cmee;
    int cfun;
    bool in_call;
    int creg;
    std::string dialled;
    unsigned lines;
    int cmgf;
} g;

// The message store: index -> SMS-DELIVER PDU in hex (survives the interpreter's reset, as a
// SIM's store would). Indexes from 1, each used once.
constexpr size_t kStoreSize = 16;
std::map<unsigned, std::string> g_store;
unsigned g_next_index = 1;

void reset() {
    g = At{};
    g.echo = true;
    g.cfun = 1;
}

void say(unsigned c, const std::string& s) {
    channel_send(c, s.data(), unsigned(s.size()));
}

void info(unsigned c, const std::string& text) {
    say(c, "\r\n" + text + "\r\n");
}

void error(unsigned c, int code) {
    if (g.cmee == 1)
        info(c, "+CME ERROR: " + std::to_string(code));
    else if (g.cmee == 2)
        info(c,
             code == 30 ? "+CME ERROR: no network service" : "+CME ERROR: operation not allowed");
    else
        info(c, "ERROR");
}

bool registered() {
    return g.cfun == 1;
}

// One command line without "AT"; false for ERROR.
bool run(unsigned c, std::string cmd, int* cme) {
    *cme = 3;
    for (char& ch : cmd)
        if (ch != '"') ch = char(toupper(static_cast<unsigned char>(ch)));
    if (cmd.empty()) return true;
    if (cmd == "E0" || cmd == "E1" || cmd == "E") {
        g.echo = cmd == "E1";
        return true;
    }
    if (cmd.rfind("+CMEE=", 0) == 0) {
        int n = atoi(cmd.c_str() + 6);
        if (n < 0 || n > 2 || cmd.size() != 7) return false;
        g.cmee = n;
        return true;
    }
    if (cmd == "+CMEE?") {
        info(c, "+CMEE: " + std::to_string(g.cmee));
        return true;
    }
    if (cmd.rfind("+CFUN=", 0) == 0) {
        int n = atoi(cmd.c_str() + 6);
        if ((n != 0 && n != 1 && n != 4) || cmd.size() != 7) return false;
        g.cfun = n;
        if (n != 1) g.in_call = false;
        return true;
    }
    if (cmd == "+CFUN?") {
        info(c, "+CFUN: " + std::to_string(g.cfun));
        return true;
    }
    if (cmd.rfind("+CREG=", 0) == 0) {
        int n = atoi(cmd.c_str() + 6);
        if (n < 0 || n > 2 || cmd.size() != 7) return false;
        g.creg = n;
        return true;
    }
    if (cmd == "+COPS=0") {
        // Automatic selection: with location reports asked for, the registration is reported.
        if (g.creg == 2 && registered()) info(c, "+CREG: 1,\"00C3\",\"0010\"");
        return true;
    }
    if (cmd == "+CREG?") {
        info(c, std::string("+CREG: 0,") + (registered() ? "1" : "0"));
        return true;
    }
    if (cmd == "+COPS?") {
        info(c, registered() ? "+COPS: 0,0,\"Model Net\"" : "+COPS: 0");
        return true;
    }
    if (cmd == "+CMGF=0" || cmd == "+CMGF=1") {
        g.cmgf = cmd.back() - '0';
        return true;
    }
    if (cmd == "+CMGF?") {
        info(c, "+CMGF: " + std::to_string(g.cmgf));
        return true;
    }
    if (cmd == "+CMGL=0" || cmd == "+CMGL=4") {
        // PDU mode only: each message with its TPDU length and, before the TPDU, an empty
        // service-centre address ("00").
        if (g.cmgf != 0) return false;
        for (const auto& [index, hex] : g_store)
            info(c, "+CMGL: " + std::to_string(index) + ",0,," + std::to_string(hex.size() / 2) +
                        "\r\n00" + hex);
        return true;
    }
    if (cmd.rfind("+CMGD=", 0) == 0) {
        char* end = nullptr;
        unsigned long index = strtoul(cmd.c_str() + 6, &end, 10);
        if (cmd.size() == 6 || *end || !g_store.erase(unsigned(index))) {
            *cme = 321; // invalid memory index
            return false;
        }
        return true;
    }
    if (cmd == "+CIMI") {
        info(c, "001010123456789");
        return true;
    }
    if (cmd == "I") {
        info(c, "GSM modem model 1.13");
        return true;
    }
    if (cmd == "D*#06#") { // the IMEI, as a handset's keypad code asks for it
        info(c, "490154203237518");
        return true;
    }
    if (cmd[0] == 'D') {
        std::string number = cmd.substr(1);
        if (!number.empty() && number.back() == ';') number.pop_back();
        if (number.empty() || number.find_first_not_of("0123456789+*#") != std::string::npos)
            return false;
        if (!registered()) {
            *cme = 30;
            return false;
        }
        g.in_call = true;
        g.dialled = number;
        return true;
    }
    if (cmd == "H" || cmd == "H0") {
        g.in_call = false;
        return true;
    }
    return false;
}

void receive(unsigned c, const uint8_t* data, unsigned n) {
    for (unsigned i = 0; i < n; i++) {
        char ch = char(data[i]);
        if (g.echo) channel_send(c, &ch, 1);
        if (ch == '\n') continue;
        if (ch == 8 || ch == 127) {
            if (!g.line.empty()) g.line.pop_back();
            continue;
        }
        if (ch != '\r') {
            if (g.line.size() < 512) g.line += ch;
            continue;
        }
        std::string line = g.line;
        g.line.clear();
        // Leading blanks are skipped; a line that is not "AT..." is ignored.
        size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos) continue;
        line = line.substr(at);
        if (line.size() < 2 || toupper(line[0]) != 'A' || toupper(line[1]) != 'T') continue;
        g.lines++;
        int cme = 3;
        if (run(c, line.substr(2), &cme))
            info(c, "OK");
        else
            error(c, cme);
    }
}

} // namespace

std::string at_state() {
    char b[192];
    snprintf(b, sizeof b, "echo=%d cmee=%d cfun=%d call=%d dialled=%s lines=%u cmgf=%d stored=%zu",
             g.echo, g.cmee, g.cfun, g.in_call, g.dialled.empty() ? "-" : g.dialled.c_str(),
             g.lines, g.cmgf, g_store.size());
    return b;
}

std::string at_store_sms(const std::vector<uint8_t>& pdu) {
    if (pdu.empty() || pdu.size() > 176) return "error sms: an SMS-DELIVER PDU of 1 to 176 bytes in hex";
    if (g_store.size() >= kStoreSize) return "error sms: the message store is full";
    unsigned index = g_next_index++;
    std::string hex;
    static const char digits[] = "0123456789ABCDEF";
    for (uint8_t b : pdu) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    g_store[index] = hex;
    return "ok " + std::to_string(index);
}

const Service kAtService = {reset, receive};

} // namespace sim::modem
