// Stand-in of the WTAI public library's phone operations until the user agent's WTAI lands
// (waits for the browser engine core): every operation answers general failure (-1), the
// result of a phone that does not support the function.
#include "browser/engine/wmlsvm/neighbours/wtai.h"

int32_t WtaiMakeCall(const char*) {
    return -1;
}

int32_t WtaiSendDtmf(const char*) {
    return -1;
}

int32_t WtaiAddPhoneBookEntry(const char*, const char*) {
    return -1;
}
