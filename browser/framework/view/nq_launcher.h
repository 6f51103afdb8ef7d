// What the toolkit asks of the application launcher (built with the application contexts):
// the front and magic containers, the magic container's hold on the keys, and the end of a
// container.
#pragma once

#include <cstdint>

class NqAppLauncher {
  public:
    static uint32_t GetFrontACID();
    static uint32_t GetMagicACID();
    static void SetMagicAppKeys(bool holdsKeys);
    static bool MagicHoldsKeys();
    // Answers whether the launcher accepted the end.
    static bool ContainerEnded(uint32_t acID);
    static void ShowTop();
};

// The stand-in launcher's front container (set by whoever runs the containers until the
// launcher exists), and the last container it was told had ended since then.
void nq_launcher_standin_set_front(uint32_t acID);
uint32_t nq_launcher_standin_ended();
