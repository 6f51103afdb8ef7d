// The inflater's data-source factory until the view inflater lands: the toolkit's built-in
// source names only.
#include "browser/framework/view/menu/inflater_standin.h"

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_data_source.h"

NqDataSource* NqViewInflate::createDataSource(const NqRODom* dom, const NqRODomNode* element) {
    if (!dom || !element) return nullptr;
    NqDataSource* source = NqDataSource::Create(NqRODom::GetName(element));
    if (source) source->inflate(dom, element);
    return source;
}
