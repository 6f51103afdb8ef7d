// The WSP proxy's operation table and the record's teardown (shared by the proxy's files).
#pragma once

#include "browser/engine/framework/net/nq_net_proxy_instance.h"

struct WspProxy;

extern const NqNetProxyMethods kWspProxyMethods;
// Frees what the record holds (the agent with it), not the record's header.
void WspProxyFreeRecord(WspProxy* proxy);
