// The conversion of response bodies into what the engine shows: text into UTF-8 by the charset
// the response names or the body declares, markup compiled, plain text placed in a deck.
#pragma once

#include <cstdint>

struct NqMID;

// The body in UTF-8: the charset of the headers, else (and for ISO-8859-1 when the OEM feature
// setting asks) the charset the body declares or its byte-order mark, else UTF-8 for WML and
// compiled WML and ISO-8859-1 for the rest. The converted body replaces the one given (its
// reference taken over); a body that cannot be converted comes back as it was.
NqMID* ContentToUtf8(NqMID* headers, NqMID* body, int32_t type);

// Runs the body through the converters of its type until it reaches a type without one
// (markup and plain text become compiled WML, application/vnd.wap.wmlc); Content-Type follows
// each change. The body (its reference taken over) comes back converted, or null with *type 0
// when a conversion failed.
NqMID* ContentConvert(void* context, NqMID* headers, NqMID* body, int32_t* type);

// A compiled WML deck in another charset (its own, else the response's) in UTF-8: the deck
// given when it is UTF-8 or names none, the converted deck (the one given released), or null
// when it cannot be read or converted (the one given kept).
NqMID* ContentWmlcToUtf8(NqMID* headers, NqMID* deck);

// The deck of a plain text: the text escaped (&, <, > and WML's $) in a card's pre element;
// null when the text holds a NUL or memory runs out.
NqMID* ContentPlainTextDeck(NqMID* text);

// UTF-8 text (up to its NUL) in the charset of a submission: unescaped first when asked; 8-bit
// and multi-byte charsets through the from-UTF-8 transcoder, UCS-2 and UTF-16 as 16-bit units
// after their byte-order mark (FF FE for UTF-16LE, FE FF big-endian for the others); then,
// unless replace is set, URL-escaped (every byte of a 16-bit text). The new text, the one given
// released; on any failure the one given, unchanged.
NqMID* ContentFromUtf8(NqMID* text, uint16_t target, bool unescape, bool replace);
