// The glue's WML push listener ("x-wap-application:wml.ua", application id 2): a whole push goes
// to the engine's push dispatch, acknowledged with 0 when it answered 0, else with 3.
#pragma once

#include <cstdint>

#include "browser/framework/net/nq_net_push.h"

class TVWmlUaPushListener : public NqNetPushCollector {
  public:
    TVWmlUaPushListener();
    void onPush(NqNetPushCollectedTxn* txn, MimeHeaderList* headers, NqMID* data) override;
    virtual void dispatchContent(NqNetPushCollectedTxn* txn, MimeHeaderList* headers,
                                 NqMID* content);
};

void TVWmlUaPushStart();
void TVWmlUaPushStop();
// The status the last push was acknowledged with (-1: none since the last look).
int32_t tv_push_last_ack();
