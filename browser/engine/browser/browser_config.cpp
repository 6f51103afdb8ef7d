// The engine's settings in the configuration store, reached through the glue.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"

namespace {

constexpr char kTrusted[] = "browser:primprov.trusted";

// The value's text: bytes up to a NUL or the handle's end, cut to size - 1.
void text_of(NqMID* value, char* out, int32_t size) {
    int32_t n = GlueGetMIDSize(value);
    if (n > size - 1) n = size - 1;
    const char* bytes = static_cast<const char*>(GlueMemLock(value));
    int32_t i = 0;
    for (; bytes && i < n && bytes[i]; i++)
        out[i] = bytes[i];
    out[i] = 0;
    GlueMemUnlock(value);
}

void commit_unless_temporary(const char* key, int32_t commit) {
    if (commit && nq_strncmp(key, "tmp:", 4) != 0) TVConfigCommit(nullptr, key);
}

} // namespace

NqMID* BrowserConfigGet(const char* key) {
    return key ? TVConfigGetValue(nullptr, "%s", key) : nullptr;
}

void BrowserConfigSet(const char* key, const void* bytes, int32_t length, int32_t commit) {
    if (!key) return;
    if (length > 0 && bytes) {
        NqMID* value = GlueMemNewFromBytes(bytes, length);
        TVConfigSetValue(nullptr, value, "%s", key);
        GlueMemRelease(value);
    } else {
        TVConfigDelete(nullptr, key);
    }
    commit_unless_temporary(key, commit);
}

void BrowserConfigSetMID(const char* key, NqMID* value, int32_t commit) {
    if (!key || !value) {
        if (value) GlueMemRelease(value);
        return;
    }
    TVConfigSetValue(nullptr, value, "%s", key);
    GlueMemRelease(value);
    commit_unless_temporary(key, commit);
}

int32_t BrowserConfigGetIntDefault(const char* key, int32_t fallback) {
    NqMID* value = BrowserConfigGet(key);
    if (!value) return fallback;
    char text[24];
    text_of(value, text, int32_t(sizeof text));
    GlueMemRelease(value);
    return nq_strtol(text, nullptr, 10);
}

int32_t BrowserConfigGetBool(const char* key) {
    NqMID* value = BrowserConfigGet(key);
    if (!value) return 0;
    char text[4];
    text_of(value, text, int32_t(sizeof text));
    GlueMemRelease(value);
    return nq_strcmp(text, "0") != 0 ? 1 : 0;
}

void BrowserConfigSetBool(const char* key, int32_t value, int32_t commit) {
    BrowserConfigSet(key, value ? "1" : "0", 2, commit);
}

void BrowserConfigCommit(const char* key) {
    if (key) TVConfigCommit(nullptr, key);
}

int32_t BrowserConfigOnUnlessOff(const char* key) {
    NqMID* value = BrowserConfigGet(key);
    if (!value) return 1;
    char text[8];
    text_of(value, text, int32_t(sizeof text));
    GlueMemRelease(value);
    return nq_strcmp(text, "OFF") == 0 ? 0 : 1;
}

int32_t BrowserSecurityPromptEnabled() {
    return BrowserConfigOnUnlessOff("browser:ui.SecurityPrompt");
}

int32_t BrowserProvisioningTrusted() {
    return BrowserConfigGetBool(kTrusted);
}

void BrowserSetProvisioningTrusted(int32_t value) {
    BrowserConfigSetBool(kTrusted, value ? 1 : 0, 1);
}
