// The soft keys of the top window: what card display asks of the soft-key manager when a show
// leaves a card on top.
#pragma once

#include <cstdint>

#include "browser/engine/framework/wbxml/wbxml.h"

struct BrowserEvent;
struct DrawList;

// Builds and installs the application's soft keys from the window's soft-key map (a handle, or
// 0), its draw list and document; event is the event that asked for them (null after a show);
// notSymbolTable: the top window is not the symbol table.
void UISoftKeysAssign(uint32_t table, DrawList* list, WBXMLDoc* doc, const BrowserEvent* event,
                      int32_t notSymbolTable);
