// The suite's settings that belong to the Java side: provisioning exported to and imported from
// the Java platform's settings by service name and key prefix, the first start's bootstrap, the
// "phone:" store served by the Java ConfigManager, and the provisioning launch.
#pragma once

#include <cstdint>

struct ObjHandle;
ObjHandle* DevGetConfigManager();

// Two parallel arrays of heap C strings that grow by 50 entries.
struct DevConfigArrays {
    char** keys;
    char** values;
    int32_t count;
    int32_t capacity;
};
// Empty arrays with room for that many entries (false without memory).
bool DevConfigArraysInit(DevConfigArrays* arrays, int32_t capacity);
void DevConfigArraysFree(DevConfigArrays* arrays);
// Adds the values below key (its children, recursively, by their full keys; a bare namespace
// lists its root): strings as they are, integers as decimal text, one-byte binary values
// as "1", longer ones as "<binary data>" in a full export and not at all otherwise. 1 when
// memory ran out, else 0.
int32_t DevCollectConfig(const char* key, DevConfigArrays* arrays, bool full);
// Sets every key whose value is not null as a string in one transaction: all or nothing.
bool DevApplyConfigValues(const char* const* keys, const char* const* values, int32_t count);
// These answer 1 when memory ran out, else 0.
int32_t DevExportProvisioning();
int32_t DevImportMMCValues(const char* service, const char* prefix);
int32_t DevReloadBrowserProvisioning();
int32_t DevImportBootstrap();
// The configuration module has started: the Java side is told, the "phone" store registered,
// the bootstrap imported (declared with the device layer's hooks too: devlayer.h).
void DevConfigAvailable();
bool DevRegisterPhoneConfigStore();
// The provisioning launch: pending from DevLaunchBrowserForProv to DevProvisioningDone (which
// exports the provisioning).
void DevLaunchBrowserForProv();
void DevProvisioningDone();
// The configuration default hook: success with an empty value.
int32_t DevConfigDefault(const char* key, char* buffer, int32_t size);
