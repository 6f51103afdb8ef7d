// Fuzz targets that carry the HTTP proxy members without the content type table send no Accept
// header of their own: the request's headers go out as given.
#include <cstdint>

struct NqMID;

void RequestBuildAccept(uint8_t, NqMID*) {}
