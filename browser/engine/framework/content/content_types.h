// Content type numbers of response bodies: 29 built-in types (1-29, sorted by name), types
// registered with the service registry from 30 on, their kinds, flags and parameters; the
// charset table (IANA names and MIBenums) and the charset of a response.
#pragma once

#include <cstdint>

struct NqMID;

constexpr int32_t kTypeNone = 0, kTypeOctetStream = 1, kTypeWmlc = 10, kTypeXhtmlMobile = 12,
                  kTypeXhtml = 13, kTypeMultipartMixed = 23, kTypeTextCss = 25,
                  kTypeTextHtml = 26, kTypeTextPlain = 27, kTypeWml = 29,
                  kFirstRegisteredType = 30;

// Kind bits: never acceptable by itself, no document, only from a trusted document, multipart.
constexpr uint8_t kKindNotAlone = 0x1, kKindNoDocument = 0x2, kKindTrustedOnly = 0x4,
                  kKindMultipart = 0x8;
// Flag bits: converted markup or text, image, sound, shown by the engine, compiled script.
constexpr uint32_t kFlagConverted = 0x2, kFlagImage = 0x4, kFlagSound = 0x8,
                   kFlagEngineImage = 0x20, kFlagScript = 0x40;

// The number of a MIME type name without parameters (ASCII case ignored): a built-in type (an
// alias entry gives the type it stands for), 30 + the registry's index of a registered type,
// 23 for any other "multipart/", else 0 (null too).
int32_t ContentTypeFromString(const char* name);
int32_t ContentTypeFromMID(NqMID* name);
const char* ContentTypeToString(int32_t type); // "" for a number without a type
uint8_t ContentTypeGetKind(int32_t type);       // 0 from 30 on
uint32_t ContentTypeGetFlags(int32_t type);
const char* ContentTypeGetParam(int32_t type); // null when none, and from 30 on
bool ContentTypeIs(const char* name, int32_t type);
int32_t ContentTypeLimit();

// Charsets: the MIBenum of a name (0 when unlisted), the name of a MIBenum (null when
// unlisted), and a walk of the table (null: the first entry; null after the last).
uint16_t CharsetFromName(const char* name);
const char* CharsetToName(uint16_t mib);
struct CharsetEntry;
const CharsetEntry* CharsetNext(const CharsetEntry* entry);
uint16_t CharsetMIB(const CharsetEntry* entry);
const char* CharsetName(const CharsetEntry* entry);
constexpr uint16_t kCharsetAscii = 3, kCharsetLatin1 = 4, kCharsetUtf8 = 106,
                   kCharsetUcs2 = 1000, kCharsetUtf16be = 1013, kCharsetUtf16le = 1014,
                   kCharsetUtf16 = 1015;

// The MIBenum of a response's charset: the x-vd-transcoding-charset header, else the
// Content-Type charset parameter, else the default given; 0 for an unlisted name.
uint16_t ContentGetCharset(NqMID* headers, uint16_t defaultCharset);
