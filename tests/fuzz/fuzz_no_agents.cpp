// The WAP sink's fuzzer makes no network agents: a step of an agent, a bearer notice and an
// agent's abort find none in the table, as the agents' own calls do with an empty table.
#include "browser/engine/framework/wsp/nags.h"

void NagsRunStep(NqMID*) {}
void NetWapInterfaceChanged() {}
void NetWapBearerStatus(uint32_t) {}
void NetWapBearerDown(int32_t) {}
void NetWapNapDown(int32_t, int32_t) {}
void NetWapLocaleChanged() {}
void NetWapAbortAgent(NqMID*) {}
