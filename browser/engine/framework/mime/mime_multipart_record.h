// The record inside a multipart's handle (locked for the multipart's life), shared by the
// multipart's files.
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_multipart.h"

namespace mime_multipart {

struct Part {
    NqMID* headers;
    NqMID* body;
    uint32_t extra;
    uint16_t flag;
    uint8_t level;
};

struct Record {
    NqMID* base;
    int32_t count;
    Part parts[kMimeMultipartMaxParts];
};

constexpr int32_t kUriText = 1024; // URIs, ids and types longer than this are not matched

Record* record(MimeMultipart* m);
bool nocase_prefix(const char* text, const char* prefix);
bool nocase_equal(const char* a, const char* b);
int32_t header_text(NqMID* headers, int32_t id, char* out, int32_t size);
void normalize_text(char* text); // MimeNormalizeUri in place (empty when it fails)

} // namespace mime_multipart
