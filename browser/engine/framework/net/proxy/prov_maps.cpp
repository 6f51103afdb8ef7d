// The proxy-id map, the access-point map and the bootstrap list of the current network.
//
// A map is a handle: a 16-bit slot count, one 16-bit offset per slot (0: no entry; bit 15 the
// access point's internet flag), then the entries: the child's text with its NUL, for an
// access point also its bearer set (base 128, little end first, bit 7 on all bytes but the
// last) and a 32-bit valid-until time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

NqMID* gProxyIdMap;
NqMID* gNapMap;
bool gBootExists;
char gBootNetwork[kProxyPortSize];
uint8_t gBootList[kProxyMostIndexes];
int32_t gBootCount;

constexpr int32_t kMapBytes = 2 + 2 * kProxyMostIndexes + kProxyMostIndexes * (kProxyValueSize + 9);

uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The current network's MCC and MNC; false when unknown.
bool current_network(char* text, int32_t size, long* mcc, long* mnc) {
    if (!ProxyReadText("phone:network.current", text, size, "(U16CPU)netkidsize <= nettailsize"))
        return false;
    const char* dot = strchr(text, '.');
    if (!NQ_CHECK_MSG(dot != nullptr, "net != NULL")) return false;
    *mcc = strtol(text, nullptr, 10);
    *mnc = strtol(dot + 1, nullptr, 10);
    return true;
}

bool network_listed(const char* list, long mnc) {
    for (const char* p = list; *p;) {
        char* end = nullptr;
        long v = strtol(p, &end, 10);
        if (end != p && v == mnc) return true;
        p = strchr(p, ',');
        if (!p) break;
        p++;
    }
    return false;
}

// The valid-until value of access point N (0 never, all bits always).
uint32_t nap_validity(int32_t n) {
    char key[kProxyKeySize];
    if (!ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "phone:napdef..%d.validity", n))
        return 0;
    int32_t entries[kProxyMostIndexes];
    int32_t count = ProxyChildIndexes(key, entries, kProxyMostIndexes);
    if (count == 0) return 0xFFFFFFFFu;
    char net[kProxyPortSize];
    long mcc = 0, mnc = 0;
    bool known = current_network(net, sizeof net, &mcc, &mnc);
    uint32_t value = 0;
    for (int32_t i = 0; i < count; i++) {
        char country[kProxyPortSize], networks[kProxyValueSize], until[kProxyPortSize];
        ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize",
                 "phone:napdef..%d.validity..%d.country", n, entries[i]);
        bool hasCountry = ProxyReadText(key, country, sizeof country, "pvaluesize <= sizeof(pvalue)");
        if (known && hasCountry) {
            ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize",
                     "phone:napdef..%d.validity..%d.network", n, entries[i]);
            if (!ProxyReadText(key, networks, sizeof networks, "pvaluesize <= sizeof(pvalue)"))
                networks[0] = 0;
            if (strtol(country, nullptr, 10) != mcc || !network_listed(networks, mnc)) {
                value = 0;
                continue;
            }
        }
        ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize",
                 "phone:napdef..%d.validity..%d.validuntil", n, entries[i]);
        if (ProxyReadText(key, until, sizeof until, "pvaluesize <= sizeof(pvalue)"))
            return uint32_t(strtoul(until, nullptr, 10));
        return hasCountry ? 0xFFFFFFFFu : 0;
    }
    return value;
}

// Bit i for each bearer..K of access point N equal to device bearer i's name.
uint32_t nap_bearers(int32_t n) {
    int32_t devCount = 0;
    const DevBearerRecord* dev = DevGetBearerList(&devCount);
    if (!NQ_CHECK_MSG(devCount <= kProxyMostBearers, "bearerCount <= 32"))
        devCount = kProxyMostBearers;
    char key[kProxyKeySize];
    if (!ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "phone:napdef..%d.bearer", n))
        return 0;
    int32_t entries[kProxyMostIndexes];
    int32_t count = ProxyChildIndexes(key, entries, kProxyMostIndexes);
    uint32_t set = 0;
    for (int32_t i = 0; i < count; i++) {
        char name[kProxyPortSize];
        ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "phone:napdef..%d.bearer..%d", n,
                 entries[i]);
        if (!ProxyReadText(key, name, sizeof name, "pvaluesize <= sizeof(pvalue)")) continue;
        for (int32_t b = 0; b < devCount; b++)
            if (dev[b].name && !strcmp(dev[b].name, name)) set |= 1u << b;
    }
    return set;
}

bool nap_internet(int32_t n) {
    char key[kProxyKeySize];
    ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "phone:napdef..%d.internet", n);
    if (NqConfigGetType(key) == kNqConfigUndefined) return false;
    uint8_t v[4] = {};
    int32_t length = sizeof v;
    if (!NqConfigGetBinaryBuf(key, v, &length) || length > 2) return false;
    bool f = v[0] == 'f' && (length == 1 || v[1] == 0);
    return !f;
}

const uint8_t* entry_of(NqMID* map, int32_t index, bool* internet) {
    if (!map) return nullptr;
    auto* p = static_cast<const uint8_t*>(NqMidGetPtr(map));
    int32_t size = NqMidGetSize(map);
    uint16_t count = get16(p);
    if (index < 0 || index >= count) return nullptr;
    uint16_t off = get16(p + 2 + 2 * index);
    if (internet) *internet = off & 0x8000;
    off &= 0x7FFF;
    if (!off || off >= size) return nullptr;
    return p + off;
}

NqMID* id_map() {
    if (!gProxyIdMap) gProxyIdMap = ProxyBuildIndexMap("browser:pxlogical", "proxy-id", false);
    return gProxyIdMap;
}

} // namespace

NqMID* ProxyBuildIndexMap(const char* ns, const char* child, bool accessPoints) {
    uint8_t buf[kMapBytes];
    int32_t indexes[kProxyMostIndexes * 2];
    int32_t count = ProxyChildIndexes(ns, indexes, kProxyMostIndexes * 2);
    int32_t slots = 9;
    for (int32_t i = 0; i < count; i++)
        if (indexes[i] < kProxyMostIndexes && indexes[i] + 1 > slots)
            slots = indexes[i] + 4 < kProxyMostIndexes ? indexes[i] + 4 : kProxyMostIndexes;
    memset(buf, 0, sizeof buf);
    put16(buf, uint16_t(slots));
    int32_t at = 2 + 2 * slots;
    for (int32_t i = 0; i < count; i++) {
        int32_t n = indexes[i];
        if (!NQ_CHECK_MSG(n < kProxyMostIndexes, "index < map slots")) continue;
        char key[kProxyKeySize], value[kProxyValueSize + 1];
        if (!ProxyKey(key, sizeof key, "size + 3 + strlen(gchild) < sizeof(name)", "%s..%d.%s", ns,
                      n, child) ||
            !ProxyReadText(key, value, kProxyValueSize, "proxyidsize <= sizeof(proxyid)") ||
            !value[0])
            continue;
        int32_t len = int32_t(strlen(value)) + 1;
        if (at + len + 9 > kMapBytes) break;
        uint16_t off = uint16_t(at);
        memcpy(buf + at, value, size_t(len));
        at += len;
        if (accessPoints) {
            uint32_t set = nap_bearers(n);
            do {
                buf[at++] = uint8_t((set & 0x7F) | (set > 0x7F ? 0x80 : 0));
                set >>= 7;
            } while (set);
            uint32_t until = nap_validity(n);
            memcpy(buf + at, &until, 4);
            at += 4;
            if (nap_internet(n)) off |= 0x8000;
        }
        put16(buf + 2 + 2 * n, off);
    }
    return NqMidFromBytes(buf, at, 4);
}

NqMID* ProxyBuildNapMap() {
    return ProxyBuildIndexMap("phone:napdef", "napid", true);
}

int32_t ProxyIdMapCount() {
    NqMID* map = id_map();
    return map ? get16(static_cast<const uint8_t*>(NqMidGetPtr(map))) : 0;
}

bool ProxyIdMapHas(int32_t n) {
    return entry_of(id_map(), n, nullptr) != nullptr;
}

int32_t ProxyNapMapCount() {
    return gNapMap ? get16(static_cast<const uint8_t*>(NqMidGetPtr(gNapMap))) : 0;
}

bool ProxyNapMapHas(int32_t index) {
    return entry_of(gNapMap, index, nullptr) != nullptr;
}

int32_t ProxyLookupId(const char* id) {
    if (!id) return -1;
    NqMID* map = id_map();
    for (int32_t i = ProxyIdMapCount() - 1; i >= 0; i--) {
        const uint8_t* e = entry_of(map, i, nullptr);
        if (e && !strcasecmp(reinterpret_cast<const char*>(e), id)) return i;
    }
    return -1;
}

bool ProxyNapBearers(int32_t index, uint32_t* bearers) {
    *bearers = 0;
    if (!NQ_CHECK_MSG(gNapMap != nullptr, "gNapMap != kNoMID")) return false;
    const uint8_t* e = entry_of(gNapMap, index, nullptr);
    if (!e) return false;
    e += strlen(reinterpret_cast<const char*>(e)) + 1;
    uint32_t set = 0;
    for (int32_t shift = 0; shift < 35; shift += 7) {
        set |= uint32_t(*e & 0x7F) << shift;
        if (!(*e++ & 0x80)) break;
    }
    *bearers = set;
    return true;
}

int32_t ProxyLookupNap(const char* napid, uint32_t* bearers) {
    if (bearers) *bearers = 0;
    if (!napid || !NQ_CHECK_MSG(gNapMap != nullptr, "gNapMap != kNoMID")) return -1;
    bool internetOnly = !strcmp(napid, "INTERNET");
    for (int32_t i = ProxyNapMapCount() - 1; i >= 0; i--) {
        bool internet = false;
        const uint8_t* e = entry_of(gNapMap, i, &internet);
        if (!e) continue;
        if (internetOnly ? internet : !strcasecmp(reinterpret_cast<const char*>(e), napid)) {
            if (bearers) ProxyNapBearers(i, bearers);
            return i;
        }
    }
    return -1;
}

bool ProxyNapIsValid(int32_t index) {
    const uint8_t* e = entry_of(gNapMap, index, nullptr);
    if (!e) return false; // outside the map, or no entry
    e += strlen(reinterpret_cast<const char*>(e)) + 1;
    while (*e & 0x80)
        e++;
    e++;
    uint32_t until;
    memcpy(&until, e, 4);
    return until >= DevGetTimeOfDay();
}

namespace {

// The bootstrap list of the current network into the globals.
void build_bootstrap() {
    gBootExists = true;
    gBootCount = 0;
    char net[kProxyPortSize];
    long mcc = 0, mnc = 0;
    bool known = current_network(net, sizeof net, &mcc, &mnc);
    if (!ProxyReadText("phone:network.current", gBootNetwork, sizeof gBootNetwork,
                       "(U16CPU)netkidsize <= nettailsize"))
        gBootNetwork[0] = 0;
    int32_t entries[kProxyMostIndexes];
    int32_t count = ProxyChildIndexes("browser:bootstrap", entries, kProxyMostIndexes);
    int32_t chosen = -1, defboot = -1;
    char key[kProxyKeySize], value[kProxyValueSize];
    for (int32_t i = 0; i < count && chosen < 0; i++) {
        int32_t b = entries[i];
        ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "browser:bootstrap..%d.country", b);
        if (ProxyReadText(key, value, sizeof value, "pvaluesize <= sizeof(pvalue)")) {
            if (!known || strtol(value, nullptr, 10) != mcc) continue;
            ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize",
                     "browser:bootstrap..%d.network", b);
            int32_t nets[kProxyMostIndexes];
            int32_t nn = ProxyChildIndexes(key, nets, kProxyMostIndexes);
            for (int32_t j = 0; j < nn && chosen < 0; j++) {
                ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize",
                         "browser:bootstrap..%d.network..%d", b, nets[j]);
                if (ProxyReadText(key, value, sizeof value, "pvaluesize <= sizeof(pvalue)") &&
                    strtol(value, nullptr, 10) == mnc)
                    chosen = b;
            }
            continue;
        }
        ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "browser:bootstrap..%d.provurl", b);
        if (NqConfigGetType(key) == kNqConfigUndefined) break; // neither: the scan ends
        if (NQ_CHECK_MSG(defboot == -1, "defboot == -1")) defboot = b;
    }
    if (chosen < 0) chosen = defboot;
    if (chosen < 0) return;
    ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "browser:bootstrap..%d.proxy-id", chosen);
    int32_t ids[kProxyMostIndexes];
    int32_t n = ProxyChildIndexes(key, ids, kProxyMostIndexes);
    for (int32_t j = 0; j < n && gBootCount < kProxyMostIndexes; j++) {
        ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize",
                 "browser:bootstrap..%d.proxy-id..%d", chosen, ids[j]);
        if (!ProxyReadText(key, value, sizeof value, "proxyidsize <= sizeof(proxyid)")) continue;
        int32_t index = ProxyLookupId(value);
        if (index >= 0) gBootList[gBootCount++] = uint8_t(index);
    }
}

bool demote_group(NqNetProxyInstance* proxy, void*) {
    if (proxy->fKind == 1) {
        NqMidUnref(proxy->fCriteria);
        proxy->fCriteria = nullptr;
        proxy->fKind = 0;
    }
    return true;
}

} // namespace

void ProxyReleaseMaps() {
    NqMidUnref(gProxyIdMap);
    NqMidUnref(gNapMap);
    gProxyIdMap = gNapMap = nullptr;
    gBootExists = false;
    gBootCount = 0;
    gBootNetwork[0] = 0;
}

void ProxyRebuildMaps() {
    ProxyModuleLock();
    ProxyReleaseMaps();
    ProxyUpdateBootstrap(true);
    ProxyModuleUnlock();
}

void ProxyUpdateBootstrap(bool force) {
    ProxyModuleLock();
    if (gBootExists && !force) {
        char net[kProxyPortSize];
        if (!ProxyReadText("phone:network.current", net, sizeof net,
                           "(U16CPU)netkidsize <= nettailsize"))
            net[0] = 0;
        if (!strcmp(net, gBootNetwork)) {
            ProxyModuleUnlock();
            return;
        }
    }
    bool existed = gBootExists && gNapMap;
    uint8_t oldList[kProxyMostIndexes];
    int32_t oldCount = gBootCount;
    memcpy(oldList, gBootList, sizeof oldList);
    NqMID* oldNaps = gNapMap;
    gNapMap = nullptr;
    build_bootstrap();
    gNapMap = ProxyBuildNapMap();
    bool changed = !existed || oldCount != gBootCount ||
                   memcmp(oldList, gBootList, size_t(gBootCount)) != 0 || !oldNaps || !gNapMap ||
                   NqMidGetSize(oldNaps) != NqMidGetSize(gNapMap) ||
                   !NqMidEqualsBytes(oldNaps, NqMidGetPtr(gNapMap), NqMidGetSize(gNapMap));
    NqMidUnref(oldNaps);
    if (changed) ProxyForEach(demote_group, nullptr);
    ProxyModuleUnlock();
}

bool ProxyInBootstrap(int32_t n) {
    if (gBootCount == 0) return true;
    for (int32_t i = 0; i < gBootCount; i++)
        if (gBootList[i] == n) return true;
    return false;
}

int32_t ProxyBootstrapList(uint8_t* out, int32_t size) {
    int32_t n = gBootCount < size ? gBootCount : size;
    memcpy(out, gBootList, size_t(n));
    return n;
}
