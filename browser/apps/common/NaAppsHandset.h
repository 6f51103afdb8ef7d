// The handset description's "apps" element: how the applications show inactive soft keys
// ("inactive-softkeys", see NaScreenSoftKeysVisitor.h). Its "bookmarks" and "history" children
// belong to the stores' own readers; other children are skipped.
#pragma once

class NqRODom;
struct NqRODomNode;

void NqApps_ParseHandsetSettings(NqRODom* dom, const NqRODomNode* element);
