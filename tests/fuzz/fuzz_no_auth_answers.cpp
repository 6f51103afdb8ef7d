// Fuzz targets that carry the response steps without the credential store's answers: a 401
// never finds stored credentials and goes to the consumer as it came.
#include <cstdint>

struct NqMID;

int32_t RequestAuthFromStore(NqMID*, NqMID*, int32_t) {
    return 0;
}
