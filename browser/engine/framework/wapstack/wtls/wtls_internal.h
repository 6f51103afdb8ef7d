// What the secure layer's files share among themselves.
#pragma once

#include "browser/engine/framework/wapstack/wtls/wtls.h"

int32_t WtlsHandleRecord(WtlsConn* c, uint8_t type, bool protectedRecord, const uint8_t* data,
                         int32_t len);
void WtlsConnReset(WtlsConn* c);
int32_t WtlsSendRecord(WtlsConn* c, uint8_t first, const uint8_t* data, int32_t len,
                       int32_t mode, int32_t keep);
WtlsConnState* WtlsWriteState(WtlsConn* c);
WtlsConnState* WtlsReadState(WtlsConn* c);
void WtlsCloseOnAlert(WtlsConn* c, int32_t level, int32_t description, int32_t value);
