// The device content list as the registrations fill it.
#pragma once

#include <cstdint>

// Adds a type the engine does not know (a '/' followed by at least one character) with its
// capability flags.
void NqService_AddDevContent(const char* type, uint32_t flags);
// Removes every entry of that name.
void NqService_RemoveDevContent(const char* type);
