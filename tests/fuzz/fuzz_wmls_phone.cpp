// The phone library of fuzzed scripts: every call, tone string and phone-book entry is refused,
// as when the user says no.
#include "browser/engine/browser/wtai/wtai.h"

int32_t WtaiScriptMakeCall(const char*) {
    return kWtaiFailed;
}

int32_t WtaiScriptSendDtmf(const char*) {
    return kWtaiFailed;
}

int32_t WtaiScriptAddPhoneBookEntry(const char*, const char*) {
    return kWtaiFailed;
}
