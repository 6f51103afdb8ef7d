// Fuzz targets that carry the response steps without the credential store's answers: a 401
// never finds stored credentials and goes to the consumer as it came, and no proxy's
// configured credentials are added to a request of its start page.
#include <cstdint>

struct NqMID;
struct NqNetProxyInstance;

int32_t RequestAuthFromStore(NqMID*, NqMID*, int32_t) {
    return 0;
}

void RequestAddProxyCredentials(const char*, NqMID*, NqNetProxyInstance*) {}
