// The provisioning agent's texts: its strings by number and what a UI request's standard
// prompt reads as.
#pragma once

#include <cstdint>

// The string of the number (1-12, 32-43), nil for another.
const char* NqProvAgentText(int32_t number);
// The text of a standard prompt (0-11) for the request kind, nil for another number.
const char* NqProvAgentPromptText(uint16_t request, int32_t standard);
