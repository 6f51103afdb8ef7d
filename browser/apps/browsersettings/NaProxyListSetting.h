// The proxy list of the browser settings: one choice per configured proxy ("phone:proxy..N",
// in index order), labelled "Proxy N" (display "numbered-list") or with the proxy's first
// address as "A.B.C.D" (display "ip-address"); the stored value is the proxy's index, so the
// row of the current proxy is the one checked and a choice writes its index.
#pragma once

#include <cstdint>

#include "browser/apps/settings/NaSettingOptions.h"

class NaProxyListSetting : public NaSettingOptions {
  public:
    static constexpr uint32_t kProxyLabel = 18284; // "Proxy %d"
    enum Display : int32_t { kNumbered = 0, kIpAddress = 1 };
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    // A list of one proxy still shows which one is used.
    bool isEmpty() override { return optionCount() < 1; }
    // The label of proxy INDEX for the display (false when its address cannot be read).
    static bool Label(int32_t display, int32_t index, NqString* out);
};
