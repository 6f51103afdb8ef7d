// The WML push listener: pushed content for "x-wap-application:wml.ua" (application id 2) goes
// to the engine's push dispatch whole, and the push is acknowledged by its answer.
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/push/push.h"
#include "browser/engine/glue/tv_push.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

namespace {
TVWmlUaPushListener* gListener;
int32_t gLastAck = -1;
} // namespace

TVWmlUaPushListener::TVWmlUaPushListener() {
    SetAppURI(kDefaultAppURI);
    SetAppID(kDefaultAppID);
}

void TVWmlUaPushListener::onPush(NqNetPushCollectedTxn* txn, MimeHeaderList* headers,
                                 NqMID* data) {
    dispatchContent(txn, headers, data);
}

void TVWmlUaPushListener::dispatchContent(NqNetPushCollectedTxn* txn, MimeHeaderList* headers,
                                          NqMID* content) {
    NqMID* source = txn->fSourceAddress;
    // The dispatch takes over its own references; the transaction keeps its own.
    if (source) NqMidRef(source);
    if (headers) MimeHeaderAddRef(headers);
    if (content) NqMidRef(content);
    int32_t status = PushAppDispatchWml(headers, content, source);
    if (status != 0 && status != 6)
        NqAssertFailed("!\"Unexpected status from PushAppDispatchWml\"", __FILE__, __LINE__);
    gLastAck = status == 0 ? 0 : 3;
    txn->AddRef(); // the acknowledgement releases the reference it is given
    txn->ack(gLastAck);
}

void TVWmlUaPushStart() {
    if (!gListener) gListener = new TVWmlUaPushListener();
}

void TVWmlUaPushStop() {
    if (gListener) gListener->Release();
    gListener = nullptr;
}

int32_t tv_push_last_ack() {
    int32_t ack = gLastAck;
    gLastAck = -1;
    return ack;
}
