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

// The management module's side of an exchange (mmc_module.cpp): the response data handed over
// piece by piece (false: refused, the module runs another session or the document grew past
// the markup compiler's bound), the gathered document run at the response's end with the
// module's commands on the exchange's parameters (0 when every command succeeded, 2 when one
// failed or the document does not read, -1 while commands wait for a confirmation), the
// waiting commands run after a confirmed prompt (the exchange then ends with their outcome),
// an exchange aborted with a result code (what the module wrote stays uncommitted), and a new
// content id for a binary value.
class NqMMCProv;
bool NqMMCModuleTake(NqMMCProv* exchange, NqMID* data);
int32_t NqMMCModuleRun(NqMMCProv* exchange);
void NqMMCRunPending(NqMMCProv* exchange);
void NqMMCAbortExchange(NqMMCProv* exchange, int16_t code);
int32_t NqMMCNewContentId();
// The exchange whose provisioning session the management module's reads, writes and commit
// reach (null: the configuration store).
void MmcSetProvSession(NqMMCProv* exchange);
NqMMCProv* MmcGetProvSession();
