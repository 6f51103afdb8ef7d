// The user-agent record: three texts, filled by the handset description's "net" element.
#include "browser/framework/net/nq_net_config.h"

#include <cstring>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

constexpr const char* kAttrNames[] = {"user-agent", "user-agent-name", "user-agent-trailer"};
constexpr int32_t kAttrCount = kTypeNetConfigLastStringAttr + 1;

struct NetConfig {
    char* texts[kAttrCount];
};
NetConfig* gNetConfig;
uint32_t gNetConfigHeap; // the memory manager's start the record and its texts belong to

// The record of this start of the memory manager: one made on an earlier start went with its
// heap and is only forgotten.
NetConfig* current() {
    if (gNetConfig && gNetConfigHeap != NqMemoryManager_Generation()) gNetConfig = nullptr;
    return gNetConfig;
}

NetConfig* config() {
    if (!current()) {
        gNetConfigHeap = NqMemoryManager_Generation();
        gNetConfig = static_cast<NetConfig*>(NqMalloc(sizeof(NetConfig)));
        if (gNetConfig) *gNetConfig = {};
    }
    return gNetConfig;
}

void set_text(NetConfig* c, int32_t attr, const char* text) {
    NqFree(c->texts[attr]);
    c->texts[attr] = nullptr;
    if (!text || !*text) return;
    size_t n = strlen(text);
    if (auto* copy = static_cast<char*>(NqMalloc(int32_t(n + 1)))) {
        memcpy(copy, text, n + 1);
        c->texts[attr] = copy;
    }
}

} // namespace

void NqNetConfig::ParseHandsetSettings(NqRODom*, const NqRODomNode* element) {
    NetConfig* c = config();
    if (!c || !element) return;
    for (int32_t i = 0; i < kAttrCount; i++)
        set_text(c, i, NqRODom::GetAttr(element, kAttrNames[i]));
}

const char* NqNetConfigText(int32_t attr) {
    if (!NQ_CHECK(attr >= 0 && attr <= kTypeNetConfigLastStringAttr && current())) return "";
    const char* t = gNetConfig->texts[attr];
    return t ? t : "";
}

NqMID* NqNetConfigGet(int32_t attr) {
    if (!NQ_CHECK_MSG(attr >= 0 && attr <= kTypeNetConfigLastStringAttr,
                      "attr <= kTypeNetConfigLastStringAttr"))
        return nullptr;
    NetConfig* c = current(); // a read makes no record
    if (!c || !c->texts[attr]) return nullptr;
    return NqMidFromCString(c->texts[attr], 3);
}

bool NqNetConfigUserAgentEmpty() {
    NetConfig* c = current();
    return !c || !c->texts[kTypeNetConfigUserAgent];
}

void NqNetConfigRelease() {
    if (!current()) return;
    for (char*& t : gNetConfig->texts)
        NqFree(t);
    NqFree(gNetConfig);
    gNetConfig = nullptr;
}
