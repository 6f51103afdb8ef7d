// An engineering probe of the engine's name queries, for the handset's Java test programs:
// ConnectionManager.engineLookup starts a query of the engine for a name (and cancels it at once
// when asked); each completion is one console line
// "DnsQuery: NAME success|failed COUNT a.b.c.d ...". Cancelled queries print nothing.
#include "browser/engine/framework/net/nq_dns.h"
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/port/print/print.h"

namespace {

struct Probe {
    DnsQuery query; // first: the callback's query is the probe
    bool busy;
    char name[128];
};
Probe g_probes[8];

void done(DnsQuery* query, bool success) {
    auto* probe = reinterpret_cast<Probe*>(query);
    char line[kDnsMaxAddresses * 16 + 1] = {};
    char* at = line;
    for (uint32_t i = 0; i < query->fNumAddrs; i++) {
        uint32_t a = query->fAddrs[i];
        at += ksnprintf(at, int(line + sizeof line - at), " %d.%d.%d.%d", int(a >> 24),
                        int(a >> 16 & 255), int(a >> 8 & 255), int(a & 255));
    }
    kprintf("DnsQuery: %s %s %d%s\n", probe->name, success ? "success" : "failed",
            int(query->fNumAddrs), line);
    probe->busy = false;
}

} // namespace

// The query's state after the start (0 done, 1 with the resolver, 2 delayed; 0 too when
// cancelled), or -1 when no probe is free or the arguments are bad.
NATIVE_METHOD("com/veltra/svc/klvn/ConnectionManager", "engineLookup", "(Ljava/lang/String;IZ)I",
              klvn_native_engineLookup) {
    const ObjHandle* name = native_object(p[0]);
    s32 room = s32(p[1]);
    bool cancel = p[2] != 0;
    Probe* probe = nullptr;
    for (Probe& candidate : g_probes)
        if (!candidate.busy) {
            probe = &candidate;
            break;
        }
    if (!name || room < 1 || room > kDnsMaxAddresses || !probe) return native_return(p, u32(-1));
    vm_stringToUtf8(name, probe->name, sizeof probe->name);
    probe->busy = true;
    probe->query = DnsQuery{};
    probe->query.fHostname = probe->name;
    probe->query.fCallback = done;
    probe->query.fNumAddrs = uint8_t(room);
    DnsQueryStart(&probe->query);
    s32 state = probe->query.fState;
    if (cancel && probe->busy) {
        DnsQueryCancel(&probe->query);
        probe->busy = false;
    }
    return native_return(p, u32(state));
}
