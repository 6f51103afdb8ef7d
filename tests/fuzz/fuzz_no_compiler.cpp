// The markup compiler of fuzz targets over the engine's navigation: no text markup compiles (a
// fetched deck must come compiled), so a reply of markup shows the unsupported-type page.
#include <cstdint>

struct NqMID;

int32_t CompileMarkup(int32_t, NqMID*, int32_t* leftOut) {
    if (leftOut) *leftOut = 0;
    return 13;
}
