// Remote management of the suite's settings: what the device port hands over (a settings
// document as the Java side received it).
#pragma once

#include <cstdint>

struct NqMID;

// Runs the document (a management document's markup) as a remote-management request: it is
// copied, compiled to WBXML and handed to the management module (mmc_bridge.cpp). 0 when the
// module took it; -1 for no document, one that does not compile or is no management
// document, or while the module runs another.
int32_t NqMMCRunDocument(const uint8_t* document, int32_t length);

// The management module's side of an exchange (its command handling is the module's own):
// the response data handed over (false: refused), the pending commands run after a confirmed
// prompt, an exchange aborted with a result code, and a new content id for a binary value.
class NqMMCProv;
bool NqMMCModuleTake(NqMMCProv* exchange, NqMID* data);
void NqMMCRunPending(NqMMCProv* exchange);
void NqMMCAbortExchange(NqMMCProv* exchange, int16_t code);
int32_t NqMMCNewContentId();
// What the stand-in saw: documents taken, pending runs, the last abort's code (0 none).
int32_t nq_mmc_standin_exchange(int32_t* pendingRuns, int16_t* lastAbort);
