// The navigation road of fuzz targets over the request layer without the engine: no page load
// is pending, so a cancel has none to abandon.
#include <cstdint>

struct NqMID;

void NavGoClearPendingFor(NqMID*) {}
