// Multipart bodies as a flat list of parts in pre-order: entry 0 the root, each part one level
// below its parent (0 the root, 1 its parts, 2 the parts of a nested multipart ...). Parsed from
// the text form or WSP's binary form, looked up by "cid:", "seq:" or location, and written back.
// A multipart is one memory handle; it holds one reference on every header list and body.
#pragma once

#include <cstdint>

struct NqMID;
using MimeMultipart = NqMID;

constexpr int32_t kMimeMultipartMaxParts = 255; // with the root
constexpr int32_t kMimeMultipartMaxDepth = 8;   // nesting levels below the root
constexpr int32_t kMimePartHeaderMax = 16384;   // bytes of one part's header block
extern const char kMimeDefaultBoundary[];       // "--VU.Vovazav.Boundary"

// A multipart holding only its root (the header list taken over; the base URI gets a reference
// of its own). Null when memory fails.
MimeMultipart* MimeMultipartNew(NqMID* rootHeaders, NqMID* baseUri);
void MimeMultipartAddRef(MimeMultipart* m);
void MimeMultipartFree(MimeMultipart* m);
int32_t MimeMultipartCount(MimeMultipart* m); // entries with the root
// Appends a part (headers and body taken over) at the previous entry's level (1 for the first
// part). False when the multipart is full (both released).
bool MimeMultipartAddPart(MimeMultipart* m, NqMID* headers, NqMID* body);
// The entry's level (-1 past the end); each output given carries one reference of its own.
int32_t MimeMultipartGetPart(MimeMultipart* m, int32_t index, NqMID** headers, NqMID** body,
                             uint32_t* extra);
bool MimeMultipartSetPartBody(MimeMultipart* m, int32_t index, NqMID* body); // taken over
bool MimeMultipartSetRootBody(MimeMultipart* m, NqMID* body); // only for a root not multipart
int32_t MimeMultipartLastChild(MimeMultipart* m, int32_t index); // -1 without children
int32_t MimeMultipartParent(MimeMultipart* m, int32_t index);   // -1 for the root

bool MimeIsMultipart(NqMID* headers);
bool MimeMultipartIsWsp(MimeMultipart* m);
// Splits the body (length 0: to its end) by the root's Content-Type and expands nested
// multiparts: 1, or 0 with every part the parse added released (a text body without its
// closing delimiter, more than 255 parts, a part header block over kMimePartHeaderMax bytes,
// nesting deeper than kMimeMultipartMaxDepth).
int32_t MimeMultipartParse(MimeMultipart* m, NqMID* body, int32_t start, int32_t length);

// The part a URI names ("cid:", "seq:", a location; null or "thismessage:/": the root part):
// its index or -1. The outputs carry one reference each; *responseUri is the part's base URI.
int32_t MimeMultipartResolve(MimeMultipart* m, NqMID* uri, NqMID** responseUri, NqMID** headers,
                             NqMID** body, uint32_t* extra);
int32_t MimeMultipartFindByUri(MimeMultipart* m, const char* uri);
int32_t MimeMultipartGetRoot(MimeMultipart* m, NqMID** responseUri, NqMID** headers, NqMID** body,
                             uint32_t* extra, uint16_t* flag);
bool MimeMultipartSetRootType(MimeMultipart* m, const char* type);
// The base URI of an entry in plain form (rootForm false) or root form, as a new handle.
NqMID* MimeMultipartBaseUri(MimeMultipart* m, int32_t index, bool rootForm);

// Writes the multipart (which must hold a single reference) after the prefix, in WSP binary
// form for a WSP root and in text form otherwise, and frees it: 1 with *rootHeaders (the
// root's list, one reference) and *body (new), or 0.
int32_t MimeMultipartSerialize(MimeMultipart* m, NqMID* prefix, NqMID** rootHeaders, NqMID** body);

// A simple text multipart writer.
struct MimeMultipartWriter;
MimeMultipartWriter* MimeMultipartWriterNew(MimeMultipartWriter* given);
bool MimeMultipartWriterAddPart(MimeMultipartWriter* w, NqMID* headers, NqMID* body); // released
NqMID* MimeMultipartWriterFinish(MimeMultipartWriter* w); // the output (the caller's); frees w
void MimeMultipartWriterAddRef(MimeMultipartWriter* w);
void MimeMultipartWriterFree(MimeMultipartWriter* w);
NqMID* MimeMultipartWriterOutput(MimeMultipartWriter* w); // the output so far (no reference)
const char* MimeMultipartWriterBoundary(MimeMultipartWriter* w);

// Strips blanks, tabs, double quotes and angle brackets at both ends and a leading
// "thismessage:", unescapes; a new handle (the input released), or null.
NqMID* MimeNormalizeUri(NqMID* uri);
