// The agent's strings and the standard prompts' texts.
#include "browser/framework/prov/wapbs/nq_prov_agent_texts.h"

#include "browser/framework/prov/param/nq_prov_ui_event.h"

namespace {

struct Text {
    int32_t number;
    const char* text;
};

const Text kTexts[] = {
    {1, "Your wireless provider has an update for your phone. Would you like to accept it?"},
    {2, "Login to configure your phone."},
    {3, "Enter PIN to configure your phone."},
    {4, "Yes"},
    {5, "No"},
    {6, "OK"},
    {7, "Cancel"},
    {8, "Name:"},
    {9, "Password:"},
    {10, "PIN:"},
    {11, "Please wait..."},
    {12, "That was invalid. Try again?"},
    {32, "Update complete."},
    {33, "An error occurred. Phone configuration not changed."},
    {34, "PIN entry failure. Phone configuration not changed."},
    {35, "Updating configuration..."},
    {36, "Configuring phone..."},
    {37, "Downloading connection settings from network. Self-adjust network?"},
    {38, "Necessary connection settings cannot be obtained."},
    {39, "Network self-adjustment has failed. Reconnect?"},
    {40, "Retrieving connection settings..."},
    {41, "OK to update network configuration?"},
    {42, "OK to initialize network configuration?"},
    {43, "Phone update cancelled"},
};

// Standard prompts 2 to 11 (0 and 1 depend on the request).
const int32_t kStandard[] = {0, 0, 33, 32, 34, 37, 38, 39, 40, 33, 32, 43};

} // namespace

const char* NqProvAgentText(int32_t number) {
    for (const Text& t : kTexts)
        if (t.number == number) return t.text;
    return nullptr;
}

const char* NqProvAgentPromptText(uint16_t request, int32_t standard) {
    if (standard < 0 || standard > 11) return nullptr;
    bool question = request == kNqProvRequestSessionStart || request == kNqProvRequestConfirmation;
    if (standard == 0) return NqProvAgentText(question ? 41 : 35);
    if (standard == 1) return NqProvAgentText(question ? 42 : 36);
    return NqProvAgentText(kStandard[standard]);
}
