// The WTAI public library's phone operations that the machine's library 512 calls. Each answers
// a WTAI result code: 0 success, -200 invalid parameter, -1 to -199 failures.
#pragma once

#include <cstdint>

int32_t WtaiMakeCall(const char* number);
int32_t WtaiSendDtmf(const char* tones);
int32_t WtaiAddPhoneBookEntry(const char* number, const char* name);
