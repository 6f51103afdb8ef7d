// The registry of open image readers (one reader per image address or file name) and the lock
// that serialises opening, sharing and closing them.
#pragma once

#include <cstdint>

class NqResourcesImpl;
struct NqResImage;

void nq_resources_registry_remove(NqResourcesImpl* reader);
// The registry's lock, for the other tables of the resources (recursive).
void nq_resources_registry_lock();
void nq_resources_registry_unlock();
// Hexadecimal digits of a value into buffer (at least 17 bytes), NUL-terminated.
void nq_resources_hex(uintptr_t value, char* buffer);
