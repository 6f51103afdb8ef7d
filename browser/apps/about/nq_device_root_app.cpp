// The default root application: its prompt, its drawing and its keys.
#include <cstdio>

#include "browser/apps/about/DeviceRootApp.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/widgets/NqTextView.h"

namespace {

constexpr uint16_t kKeyNotHandledA = 209;
constexpr uint16_t kKeyNotHandledB = 224;

void open(const char* url) {
    NqService::RequestURL(url, nullptr, nullptr);
}

// A frame of one pixel inside r (fixed point), in the colour.
void frame(NqCanvas* canvas, const NqRect& r, uint32_t argb) {
    const int32_t one = 1 << 16;
    NqRect sides[4];
    sides[0].set(r.left, r.top, r.right, r.top + one);
    sides[1].set(r.left, r.bottom - one, r.right, r.bottom);
    sides[2].set(r.left, r.top, r.left + one, r.bottom);
    sides[3].set(r.right - one, r.top, r.right, r.bottom);
    for (const NqRect& s : sides)
        canvas->drawRect(s, argb);
}

} // namespace

NqApplication* DeviceRootApp::Create() {
    return new DeviceRootApp;
}

DeviceRootApp::DeviceRootApp() : NqProxyApplication(0) {
    setOpaque(true);
    fPrompt = NqTextView::Create(0);
    if (!fPrompt) return;
    char text[128];
    snprintf(text, sizeof text, "%s%s%s", "Press 0 for a web search site, ",
             "1 or 2 for the operator's settings, ",
             "or any other key to start the browser with its home page.");
    fPrompt->setText(text, 0);
    fPrompt->setBackColor(kFillColor);
    fPrompt->setTextColor(kTextColor);
    fPrompt->setTextAlign(NqTextView::kStart_Align);
    fPrompt->setWrap(true);
    fPrompt->setBoundsPixels(5, 10, 100, 96);
    addChild(fPrompt);
}

DeviceRootApp::~DeviceRootApp() {
    if (fPrompt) fPrompt->Release();
}

bool DeviceRootApp::handleKey(uint16_t key) {
    if (key == kKeyNotHandledA || key == kKeyNotHandledB) return false;
    switch (key) {
    case '0': {
        NqString url;
        if (NqConfigGetNqString(kSearchSiteKey, &url) && !url.isEmpty())
            open(url.text());
        else if (NqConfigGetNqString("phone:homepage", &url) && !url.isEmpty())
            open(url.text());
        return true;
    }
    case '1':
    case '2':
        // The operator's provisioning profiles start from the provisioning agent's own
        // screens; the root only takes the key.
        return true;
    case '3':
        open("app:alertapp");
        return true;
    default:
        open("app:browser");
        return true;
    }
}

void DeviceRootApp::draw(NqCanvas* canvas) {
    NqRect bounds;
    getBounds(&bounds);
    NqRect all;
    all.set(0, 0, bounds.width(), bounds.height());
    canvas->drawRect(all, kFillColor);
    frame(canvas, all, kFrameColor);
    const int32_t inset = 2 << 16;
    NqRect inner;
    inner.set(inset, inset, all.right - inset, all.bottom - inset);
    frame(canvas, inner, 0xFFFF0000);
}

// The application table's fallback root factory.
NqApplication* NqDefaultRootApp() {
    return DeviceRootApp::Create();
}
