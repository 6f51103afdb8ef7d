// The settings store's defaults: the configuration store.
#include "browser/apps/settings/NaSettingsStore.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/text/nq_string.h"

bool NaSettingsStore::getString(const char* key, NqString* out) {
    return key && NqConfigGetNqString(key, out);
}

bool NaSettingsStore::setString(const char* key, const char* text) {
    return key && NqConfigSetString(key, text ? text : "");
}

bool NaSettingsStore::getInt(const char* key, int32_t* out) {
    return key && NqConfigGetInt(key, out);
}

bool NaSettingsStore::setInt(const char* key, int32_t value) {
    return key && NqConfigSetInt(key, value);
}

bool NaSettingsStore::getBool(const char* key, bool* out) {
    bool value = false;
    bool found = key && NqConfigGetBool(key, &value);
    *out = found && value;
    return found;
}

bool NaSettingsStore::setBool(const char* key, bool value) {
    return key && NqConfigSetBool(key, value);
}
