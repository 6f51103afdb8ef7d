// The constant tables: bulk ciphers, MAC algorithms, key exchange and cipher suites in the
// order offered, the alert table and the display names of bulk ciphers.
#include "browser/engine/framework/wapstack/wtls/wtls.h"

namespace {

const WtlsBulkCipher kBulk[] = {
    {0, true, 1, 0, 0, 0, 0, 0},
    {1, true, 2, 5, 16, 8, 8, 12},
    {2, true, 2, 7, 16, 8, 8, 12},
    {3, false, 2, 16, 16, 8, 8, 16},
};

const WtlsMacAlg kMacs[] = {
    {1, 20, 20, 64, 5},
    {2, 20, 20, 64, 10},
    {3, 20, 20, 64, 20},
};

struct AlertRow {
    uint8_t description, level;
    bool clear;
};

const AlertRow kAlerts[] = {
    {0, 2, false},   {1, 3, false},   {5, 2, true},    {10, 3, false},  {20, 1, true},
    {21, 1, true},   {22, 1, true},   {30, 1, true},   {40, 3, false},  {42, 3, false},
    {43, 3, false},  {44, 3, false},  {45, 3, false},  {46, 3, false},  {47, 3, false},
    {48, 3, false},  {49, 3, false},  {50, 3, false},  {51, 3, false},  {52, 3, false},
    {53, 2, false},  {54, 2, false},  {55, 2, false},  {56, 3, false},  {57, 1, false},
    {60, 3, false},  {70, 3, false},  {71, 3, false},  {80, 3, false},  {90, 1, false},
    {100, 1, false},
};

const AlertRow* find_alert(int32_t d) {
    for (const AlertRow& r : kAlerts)
        if (r.description == d) return &r;
    return nullptr;
}

const char* const kBulkNames[] = {"NULL_CIPHER", "RC5_CBC_40",   "RC5_CBC_56",  "RC5_CBC",
                                  "DES_CBC_40",  "DES_CBC",      "3DES_CBC_EDE", "IDEA_CBC_40",
                                  "IDEA_CBC_56", "IDEA_CBC"};

} // namespace

const WtlsKeyExchSuite kWtlsKeyExchSuites[6] = {
    {8, 0, true}, {10, 0, true}, {9, 0, true}, {5, 0, false}, {7, 0, false}, {6, 0, false},
};

const WtlsCipherSuite kWtlsCipherSuites[12] = {
    {3, 3}, {3, 2}, {3, 1}, {2, 3}, {2, 2}, {2, 1}, {1, 3}, {1, 2}, {1, 1}, {0, 3}, {0, 2}, {0, 1},
};

const WtlsBulkCipher* WtlsFindBulk(uint8_t id) {
    for (const WtlsBulkCipher& b : kBulk)
        if (b.id == id) return &b;
    return nullptr;
}

const WtlsMacAlg* WtlsFindMac(uint8_t id) {
    for (const WtlsMacAlg& m : kMacs)
        if (m.id == id) return &m;
    return nullptr;
}

const char* WtlsBulkCipherName(int32_t id) {
    return id >= 0 && id < 10 ? kBulkNames[id] : "UNKNOWN";
}

int32_t WtlsAlertLevel(int32_t d) {
    const AlertRow* r = find_alert(d);
    return r ? r->level : kAlertFatal;
}

bool WtlsAlertClear(int32_t d) {
    const AlertRow* r = find_alert(d);
    return r && r->clear;
}

int32_t WtlsAlertTableSize() { return int32_t(sizeof kAlerts / sizeof kAlerts[0]); }

int32_t WtlsSecureAvailable() { return 0; }

int32_t WtlsHeaderLen() { return kWtlsFullHeader; }
