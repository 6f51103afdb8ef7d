// The handset's user-agent texts, read from the "net" element of the handset description: the
// request layer builds its User-Agent header from them. One process-wide record, made on first
// use by the handset description and gone when the heap it lives on ends; a missing attribute is
// the empty text.
#pragma once

#include <cstdint>

class NqRODom;
struct NqRODomNode;
struct NqMID;

enum NqNetConfigAttr : int32_t {
    kTypeNetConfigUserAgent = 0,
    kTypeNetConfigUserAgentName = 1,
    kTypeNetConfigUserAgentTrailer = 2,
    kTypeNetConfigLastStringAttr = 2,
};

class NqNetConfig {
  public:
    static void ParseHandsetSettings(NqRODom* dom, const NqRODomNode* element);
};

// A new handle with the text; nil when it is empty.
NqMID* NqNetConfigGet(int32_t attr);
// The stored text ("" when empty or unknown).
const char* NqNetConfigText(int32_t attr);
bool NqNetConfigUserAgentEmpty();
void NqNetConfigRelease();
