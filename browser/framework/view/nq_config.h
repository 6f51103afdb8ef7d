// What the toolkit reads of the configuration store (built by the provisioning services):
// integer and string values by key path and change notification for a key path prefix. A
// change reaches each listener as a configuration change event (type 5) whose string
// parameter "key" names the changed key.
#pragma once

#include <cstdint>

bool NqConfigGetInt(const char* key, int32_t* value);
bool NqConfigGetString(const char* key, char* buffer, int32_t size);
void NqConfigSetInt(const char* key, int32_t value);
void NqConfigAddListener(const char* key, uint32_t sinkID);
void NqConfigRemoveListener(const char* key, uint32_t sinkID);
void NqConfigRemoveAllListeners(uint32_t sinkID);

// The in-memory store of the stand-in: a string value, a deletion and an emptied store (for
// tests and the demo tool until the store exists).
void nq_config_standin_set_string(const char* key, const char* value);
void nq_config_standin_remove(const char* key);
void nq_config_standin_reset();
