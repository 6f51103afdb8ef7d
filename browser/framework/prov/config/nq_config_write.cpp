// Writing and deleting keys outside transactions: checked, then handed to the owning store.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/config/nq_config_key.h"
#include "browser/framework/prov/config/nq_config_limits.h"
#include "browser/framework/prov/config/store/nq_config_store.h"

namespace {

NqConfigStore* store_of(const char* key) {
    return NqConfigKeyValid(key, false) ? NqConfigFindStore(key, false) : nullptr;
}

} // namespace

bool NqConfigSetInt(const char* key, int32_t value) {
    NqConfigStore* s = store_of(key);
    return s && s->SetInt(kNqConfigTxnIdNone, key, value);
}

bool NqConfigSetBool(const char* key, bool value) {
    return NqConfigSetInt(key, value ? 1 : 0);
}

bool NqConfigSetString(const char* key, const char* value) {
    if (!NqConfigTextAllowed(value)) return false;
    NqConfigStore* s = store_of(key);
    return s && s->SetString(kNqConfigTxnIdNone, key, value);
}

bool NqConfigSetBinary(const char* key, const void* value, int32_t length) {
    if (!NqConfigDataAllowed(value, length)) return false;
    NqConfigStore* s = store_of(key);
    return s && s->SetBinary(kNqConfigTxnIdNone, key, value, length);
}

bool NqConfigSetHeader(const char* key, const char* header, const char* value) {
    if (!NqConfigTextAllowed(value) || !header || !*header) return false;
    NqConfigStore* s = store_of(key);
    return s && s->SetHeader(kNqConfigTxnIdNone, key, header, value);
}

bool NqConfigDelete(const char* key) {
    NqConfigStore* s = store_of(key);
    return s && s->Delete(kNqConfigTxnIdNone, key);
}
