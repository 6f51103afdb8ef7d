// Display texts of values: byte sizes, dates, file names taken from URLs, URLs without their
// scheme, and the conditional placeholders with which the applications fill their resource
// texts. Stateless; every function writes its result into the caller's string.
#pragma once

#include <cstdint>

#include "browser/framework/text/nq_string.h"

class NqFormatString {
  public:
    // Below 1024 bytes "N B" (short) or "N Bytes", or "<1k" with mode 1; below 1 MiB whole
    // KiB; from 1 MiB MiB with one truncated tenth. Every unsigned 32-bit count has its form.
    static void FormatSize(NqString* out, uint32_t bytes, bool shortForm, int32_t mode);
    // The date of seconds since 1970 in the format (nil or empty: the setting
    // "phone:date.format", then "%m/%d/%y %H:%M"), local or UTC, at most kMaxDate bytes.
    static void FormatDate(NqString* out, uint32_t seconds, const char* format, bool local);
    static constexpr int32_t kMaxDate = 63;
    // A name to save the URL's object under: the value of a "name=" (or "filename=") query
    // parameter, else the last path segment, with | * / ? : " turned into '_'. Empty (the
    // caller's default) for a nil URL, an empty "name=" value, and a segment that is "." or
    // ".." or holds a backslash.
    static void FileNameFromUrl(NqString* out, const char* url);
    // The text after the first ':' (the whole text without one).
    static void StripScheme(NqString* out, const char* url);
    // Applies the placeholder syntax for the letter in place: "%X" becomes the value (nil:
    // nothing); "%[X<cond>?text]" keeps text when the condition holds, else goes whole.
    // Conditions: < > <= >= == != against a decimal number, ~ (value not empty), ! (empty).
    static void Substitute(NqString* s, char letter, const char* value);
    // The size line of the dialogs: "Size: N B" up to 1024 bytes, else "Size: K.MMM K"
    // (thousands, three digits of the rest).
    static void FormatSizeLine(NqString* out, uint32_t bytes);
};
