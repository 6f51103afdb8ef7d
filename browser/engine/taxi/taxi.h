// The WAX rewrite of a compiled page: loops of "wax:foreach"/"wax:in" unrolled, elements with
// "wax:if"/"wax:unless" kept or dropped, the `text` and `variable` templates replaced by their
// values, expressions in attribute values expanded and the control attributes removed. The
// output is a new WBXML document with the source's header.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wbxml/wbxml.h"

struct NqMID;

// Output bound: a rewritten body never passes what a document can address.
constexpr int32_t kTaxiMaxOutput = kWBXMLMaxBody;

// Empties the loop variables and the alias cache, then starts the output: the header and the
// root's start tag. Null when the document has no root element.
NqMID* TaxiBeginDocument(WBXMLDoc* doc);
// Rewrites the root's children into the output begun by TaxiBeginDocument and closes it: 1, or
// 0 when the rewrite passed kTaxiMaxOutput or its bound of nodes and loop passes (the output
// is then not to be used).
int32_t TaxiProcessDocument(WBXMLDoc* doc, WBXMLDesc root, NqMID* output);
// Both: the rewritten document, or null.
NqMID* TaxiRewrite(WBXMLDoc* doc);
// A deck to show: its rewrite when it has WAX attributes (builtIn: one of the engine's own
// decks), with *card (a card of the deck, or 0) moved to the same card of the rewrite; null
// when the deck has none, the rewrite failed or the card is not in it (show the deck itself).
NqMID* TaxiRewriteDeck(NqMID* deck, NqMID* vars, int32_t builtIn, WBXMLDesc* card);
// Whether any attribute of the page is a WAX control attribute ("wax:" names).
int32_t TaxiDocumentHasWax(WBXMLDoc* doc);

NqMID* TaxiAttributeValue(WBXMLDoc* doc, WBXMLDesc attribute, int32_t* substituted);
int32_t TaxiIsTrue(WBXMLDoc* doc, WBXMLDesc attribute);
void TaxiReset();
void TaxiInit();
void TaxiShutdown();
