// The content service's registrations (made when the content layer starts) and the two pieces
// of it that are plain functions.
#pragma once

#include <cstdint>

struct NqMID;
class NqString;

// Registers the markup types, "resource", "app", "file" and the URL schemes (once; later calls keep the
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
// Registers "app" (once): an application's service, or the folder of every application.
void NqContentService_RegisterApps();
// Registers "file" (once): a "file:" URL's file as content, handed to the service of its MIME
// type; a URL whose path NqContentServiceFilePath refuses is not taken.
void NqContentService_RegisterFiles();
// The path of the suite's file that a "file:" URL names ("file:/p", "file:///p" or
// "file://localhost/p", percent escapes decoded). False, with no path, for another scheme, a
// path that is not absolute, one with an empty, "." or ".." component, a backslash or a NUL, or
// one longer than the file layer takes: such URLs open nothing.
bool NqContentServiceFilePath(const char* url, NqString* path);
