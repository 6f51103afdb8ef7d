// A certificate of the secure layer as display variables for the pages that show one, and single
// attributes of the trusted authorities.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wapstack/wtls/wtls_cert.h"
#include "browser/framework/memory/nq_mid.h"

struct NqNetProxyInstance;

// Sets in *vars (a variable list, replaced by the list the setting gives) "valid_not_before",
// "valid_not_after", "expiry_label" and the issuer's and subject's name fields ("issuer_OU",
// "subject_CN", ..., "subject_title" and "KEY" of each further KEY=value field that fits a
// name of 15 characters), with the clock's time as now.
void WtlsCertToVars(const WtlsCertInfo* info, NqMID** vars);
void WtlsCertToVarsAt(const WtlsCertInfo* info, NqMID** vars, uint32_t now);

// The same for trusted authority `index`; false when there is none.
bool WtlsTrustedToVars(int32_t index, NqMID** vars);

// A new handle with one attribute of trusted authority `index`: "keyhashsha" (20 bytes),
// "version" and "algorithm" (1 byte each), "validnotbefore" and "validnotafter" (4 bytes),
// "issuer" and "subject" (the encoded identifier with its 4 header bytes; empty when it is not
// text). Null for other names or indexes.
NqMID* WtlsTrustedAttribute(int32_t index, const char* name);

// The server certificate the WSP proxy keeps: 0 with it copied, else the proxy's answer.
int32_t WtlsGetServerCert(NqNetProxyInstance* proxy, uint8_t* data, int32_t* length);
