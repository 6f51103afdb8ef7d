// The content service's registrations (made when the content layer starts) and the two pieces
// of it that are plain functions.
#pragma once

#include <cstdint>

struct NqMID;

// Registers the markup types, "resource", "app" and the URL schemes (once; later calls keep the
// first registrations).
void NqContentService_Register();
// The resource id of a built-in folder document named by a "resource:" path; 0 for none.
uint32_t NqContentServiceResourceID(const char* path);
// The application folder document listing the names in order, each escaped as XML text; a new
// handle (without a trailing NUL), or nil.
NqMID* NqContentServiceAppFolder(const char* const* names, int32_t count);
// The markup content around a content (its open shows the bytes in the browser as "text/html");
// one reference, or nil.
class NqContent;
NqContent* NqContentServiceMarkup(NqContent* inner);
