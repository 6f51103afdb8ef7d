// The least launcher the toolkit needs until the application launcher lands: one front
// container set from outside, no magic container, and ends that are always accepted.
#include "browser/framework/view/nq_launcher.h"

namespace {
uint32_t g_front;
uint32_t g_ended;
bool g_magic_keys;
} // namespace

uint32_t NqAppLauncher::GetFrontACID() {
    return g_front;
}
uint32_t NqAppLauncher::GetMagicACID() {
    return 0;
}
void NqAppLauncher::SetMagicAppKeys(bool holdsKeys) {
    g_magic_keys = holdsKeys;
}
bool NqAppLauncher::MagicHoldsKeys() {
    return g_magic_keys;
}
bool NqAppLauncher::ContainerEnded(uint32_t acID) {
    g_ended = acID;
    if (g_front == acID) g_front = 0;
    return true;
}
void NqAppLauncher::ShowTop() {}

void nq_launcher_standin_set_front(uint32_t acID) {
    g_front = acID;
    g_ended = 0; // a new front container: nothing has ended since
}
uint32_t nq_launcher_standin_ended() {
    return g_ended;
}
