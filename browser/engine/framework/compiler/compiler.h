// The markup compiler: WML, XHTML, HTML, SMIL and the XML of pushes and remote management
// compiled in place into the engine's WBXML token stream, and the charset a document declares.
#pragma once

#include <cstdint>

struct NqMID;

constexpr int32_t kCompileMaxText = 64000;

// Compiles the text of handle in place: 0 and the handle holding the document, or 1, 2, 9, 12
// or 13 with the handle starting with the code's message (13 without a message when the handle
// could not be resized at the start). Only the first kCompileMaxText bytes are compiled (the
// cut moved back to the start of a UTF-8 sequence it would split); *leftOut, when given, gets
// the number of text bytes that were not compiled, 0 when the whole text was, so a caller can
// tell a page that was cut from a whole one (the result is 0 for both).
int32_t CompileMarkup(int32_t reserved, NqMID* handle, int32_t* leftOut = nullptr);
// The MIBenum of the charset the document declares, 0 for none (the handle is cut to 64000
// bytes and grows by two NUL bytes).
uint16_t DetectMarkupCharset(NqMID* handle);
