// The UART settings text of the stack and the tables that turn the settings into what the UART
// driver takes.
#include "bluetooth/port/diziv_port.h"

#include <string.h>

namespace {

struct Rate {
    u8 code;
    u32 baud;
};

// Code 12 (57600) is known to the parser but has no entry.
constexpr Rate kRates[] = {{1, 110},     {2, 300},     {3, 600},     {4, 1200},    {5, 2400},
                           {6, 4800},    {7, 9600},    {8, 14400},   {9, 19200},   {10, 38400},
                           {11, 56000},  {13, 115200}, {14, 128000}, {15, 230400}, {16, 256000},
                           {17, 345600}, {18, 460800}, {19, 921600}, {20, 1382400}};

// The parser's rates with the leading digits that also select them.
struct ParsedRate {
    u32 baud;
    u32 prefix;
    u8 code;
};
constexpr ParsedRate kParsed[] = {
    {110, 11, 1},         {300, 30, 2},         {600, 60, 3},         {1200, 12, 4},
    {2400, 24, 5},        {4800, 48, 6},        {9600, 96, 7},        {14400, 14, 8},
    {19200, 19, 9},       {38400, 38, 10},      {56000, 56, 11},      {57600, 57, 12},
    {115200, 115, 13},    {128000, 128, 14},    {230400, 230, 15},    {256000, 256, 16},
    {345600, 345, 17},    {460800, 460, 18},    {921600, 921, 19},    {1382400, 1382, 20},
};

bool word_end(char c) {
    return c == 0 || c == ',' || c == ' ' || c == '\t' || c == '[' || c == ']' || c == '^';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The word at p, lower-cased, into out (at most n - 1 characters; longer words do not match).
void word_at(const char* p, char* out, u32 n) {
    u32 i = 0;
    while (!word_end(p[i]) && i + 1 < n) {
        out[i] = lower(p[i]);
        i++;
    }
    if (!word_end(p[i])) i = 0;
    out[i] = 0;
}

bool number_at(const char* p, u32* value) {
    u32 v = 0, digits = 0;
    while (p[digits] >= '0' && p[digits] <= '9' && digits < 9)
        v = v * 10 + u32(p[digits++] - '0');
    if (!digits) return false;
    *value = v;
    return true;
}

void on_baud(DizivSettings* s, const char* p) {
    u32 v;
    if (!number_at(p, &v)) return;
    for (const ParsedRate& r : kParsed)
        if (v == r.baud || v == r.prefix) {
            s->rate = r.code;
            return;
        }
}

void on_data(DizivSettings* s, const char* p) {
    u32 v;
    if (number_at(p, &v) && v >= 5 && v <= 8) s->data = u8(v);
}

void on_parity(DizivSettings* s, const char* p) {
    switch (lower(p[0])) {
    case 'e': s->parity = 3; break;
    case 'm': s->parity = 4; break;
    case 'n': s->parity = 1; break;
    case 'o': s->parity = 2; break;
    case 's': s->parity = 5; break;
    default: break;
    }
}

void on_stop(DizivSettings* s, const char* p) {
    char w[8];
    word_at(p, w, sizeof w);
    if (!strcmp(w, "1")) s->stop = 1;
    else if (!strcmp(w, "1.5")) s->stop = 2;
    else if (!strcmp(w, "2")) s->stop = 3;
}

void on_flow(DizivSettings* s, const char* p) {
    char w[16];
    word_at(p, w, sizeof w);
    if (!strcmp(w, "none")) s->flow = 0;
    else if (!strcmp(w, "dtrdsr")) s->flow = 1;
    else if (!strcmp(w, "rtscts")) s->flow = 2;
    else if (!strcmp(w, "xonxoff")) s->flow = 4;
}

void on_port(DizivSettings*, const char*) {}

struct Key {
    const char* key;
    void (*handler)(DizivSettings*, const char*);
};
constexpr Key kKeys[] = {{"port:", on_port}, {"baud:", on_baud},   {"data:", on_data},
                         {"parity:", on_parity}, {"stop:", on_stop}, {"flow:", on_flow}};

} // namespace

DizivSettings diziv_default_settings() {
    return DizivSettings{7, 8, 1, 1, 0, 0, 32, 32, {0, 0}};
}

void diziv_parse_settings(DizivSettings* s, const char* text) {
    if (!text) return;
    for (const Key& k : kKeys) {
        const char* at = strstr(text, k.key);
        if (at) k.handler(s, at + strlen(k.key));
    }
}

u32 diziv_rate_baud(u32 code) {
    for (const Rate& r : kRates)
        if (r.code == code) return r.baud;
    return 0;
}

u32 diziv_rate_code(u32 baud) {
    for (const Rate& r : kRates)
        if (r.baud == baud) return r.code;
    return 0;
}

u32 diziv_uart_parity(u32 code) {
    switch (code) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    default: return 3;
    }
}

u32 diziv_uart_stop(u32 code) {
    return code == 1 ? 1 : code == 3 ? 2 : 3;
}

u32 diziv_uart_flow(u32 code) {
    return code == 0 ? 0 : code == 2 ? 3 : 1;
}
