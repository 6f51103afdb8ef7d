// Stand-ins for the device layer's neighbour in programs without the Java side (the suite's
// kernel and host tests): the browser repaint and the provisioning launch only count their
// calls, the security icon keeps its last state, the configuration's start tells nobody, and
// the phone services record what they are asked.
// Weak: wherever the entry's natives are linked, theirs win.
#include "ruda/klvn/devlayer/devlayer_standin.h"

#include <cstdio>

#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

DevStandinCounts dev_standin_counts;

extern "C" {

__attribute__((weak)) void DevJavaRepaintBrowser() {
    dev_standin_counts.repaints = dev_standin_counts.repaints + 1;
}
}

__attribute__((weak)) void DevConfigAvailable() {}
__attribute__((weak)) void DevShowSecurityIcon(int16_t state) {
    dev_standin_counts.securityIcon = uint32_t(state);
    dev_standin_counts.securityCalls = dev_standin_counts.securityCalls + 1;
}
__attribute__((weak)) void DevLaunchBrowserForProv() {
    dev_standin_counts.provLaunches = dev_standin_counts.provLaunches + 1;
}
__attribute__((weak)) void DevProvisioningDone() {
    dev_standin_counts.provDone = dev_standin_counts.provDone + 1;
}

namespace {
DevStandinPhonePrinter g_phone_printer;
int32_t g_phone_refuses;

void phone_line(const char* format, const char* a, const char* b) {
    if (!g_phone_printer) return;
    char line[600];
    snprintf(line, sizeof line, format, a ? a : "", b ? b : "");
    g_phone_printer(line);
}
} // namespace

void dev_standin_set_phone_printer(DevStandinPhonePrinter printer) {
    g_phone_printer = printer;
}

void dev_standin_set_phone_refuses(int32_t refuses) {
    g_phone_refuses = refuses;
}

__attribute__((weak)) int32_t DevWtaiMakeCall(const char* number) {
    if (!number) return 0;
    if (g_phone_refuses) return 0;
    phone_line("call %s", number, nullptr);
    return 1;
}
__attribute__((weak)) int32_t DevWtaiSendDTMFTones(const char* tones) {
    if (!tones) return -1;
    if (g_phone_refuses) return -108;
    phone_line("dtmf %s", tones, nullptr);
    return 0;
}
__attribute__((weak)) int32_t DevAddrBookOpen() {
    phone_line("book open", nullptr, nullptr);
    return 0;
}
__attribute__((weak)) void DevAddrBookClose() {
    phone_line("book close", nullptr, nullptr);
}
__attribute__((weak)) int32_t DevAddrBookWrite(const DevAddrBookEntry* entry) {
    if (!entry) return -1;
    phone_line("book write %s %s", entry->number, entry->name);
    return 0;
}
