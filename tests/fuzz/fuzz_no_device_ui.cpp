// The glue's device user interface in fuzz targets over the engine (no browser application): a
// device dialog is shown one at a time (by the host when one is set, as the stand-in's dialog hook
// sets it), and soft keys reach only the listener.
#include "browser/engine/browser/neighbours/engine_glue.h"

namespace {
int32_t gShown;
TVDeviceDialogHost gOpen;
TVDeviceDialogHostClose gClose;
TVSoftKeysListener gListener;
} // namespace

void TVSetDeviceDialogHost(TVDeviceDialogHost open, TVDeviceDialogHostClose close) {
    gOpen = open;
    gClose = close;
    gShown = 0;
}

int32_t TVOpenDeviceDialogEx(uint32_t kind, const char* text, uint32_t) {
    if (gShown || (kind >> 16) > 4) return 0;
    gShown = gOpen ? gOpen(kind, text ? text : "") : 1;
    return gShown;
}

int32_t TVOpenDeviceDialog(uint32_t kind, const char* text) {
    return TVOpenDeviceDialogEx(kind, text, 0);
}

void TVCloseDeviceDialog() {
    if (!gShown) return;
    gShown = 0;
    if (gOpen && gClose) gClose();
}

int32_t TVDeviceDialogShown() {
    return gShown;
}

void TVSetSoftKeysListener(TVSoftKeysListener listener) {
    gListener = listener;
}

void TVSetSoftKeys(const TVSoftKey* list, int32_t count) {
    if (gListener) gListener(list, count < 0 || !list ? 0 : count);
}
