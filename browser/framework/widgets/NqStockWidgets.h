// The stock widgets this module makes for the widget factory: buttons (1), check boxes (2),
// radio groups (3), progress bars (7), progress lines (8), scroll bars (9), the soft-key
// bar (10), the text view (12), the text field (13), the input-status indicator (14) and the
// title bar (15); nil for other types.
#pragma once

#include <cstdint>

class NqView;
class NqViewAdorner;

NqView* NqStockWidgets_Create(int32_t type, uint32_t flags);
// The module's adorners by mark-up name ("color-adorner"), nil for other names.
NqViewAdorner* NqStockAdorners_Create(const char* name);
