// Fuzz targets that carry the response steps without the credential store's answers: a 401
// never finds stored credentials and goes to the consumer as it came, no proxy's configured
// credentials are added to a request of its start page, and no user is asked about a
// navigation's challenge or redirect (the dialog detour's end lets the action go).
#include <cstdint>

struct NqMID;
struct NqNetProxyInstance;

int32_t RequestAuthFromStore(NqMID*, NqMID*, int32_t) {
    return 0;
}

void RequestAddProxyCredentials(const char*, NqMID*, NqNetProxyInstance*) {}

void RequestRelease(NqMID* action);

void RetryDialogHandler(NqMID* action, int32_t, NqMID*) {
    RequestRelease(action);
}
bool RetryCrossesSecurity(NqMID*, NqMID*) {
    return false;
}
