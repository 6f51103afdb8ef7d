// The request road's fuzzers without WSP agents: no WSP reply, group or failure comes to the
// manager, whose handlers only give back what they are handed.
#include "browser/engine/framework/request/request_wsp.h"
#include "browser/framework/memory/nq_mid.h"

void RequestWspReply(NqMID* message) {
    NqMidUnref(message);
}
void RequestWspSegment(NqMID* message) {
    NqMidUnref(message);
}
void RequestWspFailure(NqMID*, uint16_t) {}
