// What the toolkit's views use of the view inflater until it lands: its data-source factory,
// which makes the toolkit's own sources by element name and lets them read the element.
#pragma once

class NqDataSource;
class NqRODom;
struct NqRODomNode;

namespace NqViewInflate {
// A new source (one reference) for the element, nil when no factory knows its name.
NqDataSource* createDataSource(const NqRODom* dom, const NqRODomNode* element);
} // namespace NqViewInflate
