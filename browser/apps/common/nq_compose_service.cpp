// Compose requests to the messaging service.
#include <cstring>

#include "browser/apps/common/NaComposeService.h"
#include "browser/apps/common/NaServiceUtils.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_metadata.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_refcnt.h"

namespace {

const NaNameEnum kMsgTypes[] = {{NaComposeService::kAny_MsgType, "any"}};

// The longest type name a list may hold.
constexpr size_t kMaxTypeName = 63;

} // namespace

NqServiceEvent* NaComposeService::NewRequest(uint32_t target) {
    NqServiceEvent* request = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, target);
    char url[32];
    strcpy(url, kService);
    strcat(url, ":");
    strcat(url, "compose");
    strcat(url, "?");
    request->setURL(url);
    return request;
}

void NaComposeService::Compose(uint32_t target, const char* to, const char* cc, const char* bcc,
                               const char* subject, const char* body, NqRefCnt* attachment,
                               int32_t msgTypes, int32_t method, const NqMetaData* headers) {
    NqServiceEvent* request = NewRequest(target);
    request->addInt("method", method);
    request->addInt("msgtypes", msgTypes);
    const char* const names[] = {"to", "cc", "bcc", "subject", "body"};
    const char* const values[] = {to, cc, bcc, subject, body};
    for (size_t i = 0; i < 5; i++)
        if (values[i]) request->addString(names[i], values[i]);
    if (attachment) {
        request->addRefCnt("attachment", attachment);
        attachment->Release();
    }
    if (headers) request->addMetaData("headers", new NqMetaData(*headers));
    NqService::Send(kService, request);
}

int32_t NaComposeService::ParseMsgTypes(const char* text) {
    if (!NQ_CHECK_MSG(text && *text && *text != ',', "pMsgTypes && *pMsgTypes != ','")) return 0;
    int32_t mask = 0;
    for (const char* p = text; *p;) {
        const char* comma = strchr(p, ',');
        size_t n = comma ? size_t(comma - p) : strlen(p);
        if (n == 0) break;
        char name[kMaxTypeName + 1];
        if (n > kMaxTypeName) n = kMaxTypeName; // a longer name is no table's: reported below
        memcpy(name, p, n);
        name[n] = '\0';
        int32_t value = MsgTypeFromName(name);
        if (value >= 0 && value < 32) mask |= int32_t(1u << value);
        if (!comma) break;
        p = comma + 1;
    }
    return mask;
}

int32_t NaComposeService::MsgTypeFromName(const char* name) {
    return NaServiceUtils::NameToEnum(kMsgTypes, int32_t(sizeof kMsgTypes / sizeof kMsgTypes[0]),
                                      name);
}
