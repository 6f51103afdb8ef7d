// The proxy list: the configured proxies as the choices of an option page.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/apps/browsersettings/NaProxyListSetting.h"
#include "browser/apps/common/nq_app_resources.h"
#include "browser/engine/framework/netwap/wsp_proxy.h"
#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/text/nq_string.h"

bool NaProxyListSetting::Label(int32_t display, int32_t index, NqString* out) {
    char text[32];
    if (display == kNumbered) {
        NqString format;
        NqAppTextOr(kProxyLabel, "Proxy %d", &format);
        // The label's one number is the proxy's index; a format without "%d" is shown as it is.
        const char* at = strstr(format.text(), "%d");
        if (!at) {
            out->set(format.text());
            return true;
        }
        snprintf(text, sizeof text, "%d", int(index));
        std::string label(format.text(), size_t(at - format.text()));
        label += text;
        label += at + 2;
        out->set(label.c_str());
        return true;
    }
    char root[32];
    snprintf(root, sizeof root, "phone:proxy..%d", int(index));
    WdpAddress wdp;
    if (WspProxyReadAddresses(root, &wdp, 1) != 1) return false;
    IPv4HostAddress ip;
    WDP2IP(&ip, &wdp);
    snprintf(text, sizeof text, "%d.%d.%d.%d", ip.address[0], ip.address[1], ip.address[2],
             ip.address[3]);
    out->set(text);
    return true;
}

void NaProxyListSetting::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NaSettingOptions::inflate(dom, node);
    int32_t display = kNumbered;
    if (NqRODom::isAttrEqual(node, "display", "ip-address"))
        display = kIpAddress;
    else if (!NqRODom::isAttrEqual(node, "display", "numbered-list") &&
             NqRODom::GetAttr(node, "display"))
        NQ_CHECK_MSG(false, "false"); // an unknown display is shown numbered
    int32_t indexes[kMaxOptions];
    int32_t count = 0;
    NqAutoConfigIterator it("phone:proxy", 64, true);
    while (it.Next() && count < kMaxOptions)
        if (it.Index() >= 0) indexes[count++] = it.Index();
    std::sort(indexes, indexes + count);
    for (int32_t i = 0; i < count; i++) {
        NqString label;
        if (!Label(display, indexes[i], &label)) continue;
        Option* o = addOption();
        if (!o) break;
        char value[16];
        snprintf(value, sizeof value, "%d", int(indexes[i]));
        o->value.set(value);
        o->title = label;
    }
}
