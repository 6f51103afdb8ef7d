// The view inflater: the application's factories in the order they were added, then the
// toolkit's widgets, layouts, adorners and data sources, over a DOM of text, compiled XML or a
// resource.
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/NqView.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/view/widget/NqWidget.h"

namespace {

// The DOM names its inflater for as long as one runs over it; an inflation inside another
// (a view whose inflate builds more views) gives the outer one back at its end.
class AttachInflater {
  public:
    AttachInflater(const NqRODom* dom, NqViewInflate* inflater)
        : fDom(dom), fOld(dom->GetInflater()) {
        dom->SetInflater(inflater);
    }
    ~AttachInflater() { fDom->SetInflater(fOld); }

  private:
    const NqRODom* fDom;
    void* fOld;
};

} // namespace

NqViewInflate::NqViewInflate() = default;

NqViewInflate::~NqViewInflate() {
    if (fFactories) NqFree(fFactories);
}

NqViewInflate* NqViewInflate::Of(const NqRODom* dom) {
    return dom ? static_cast<NqViewInflate*>(dom->GetInflater()) : nullptr;
}

bool NqViewInflate::add(const Entry& entry) {
    Entry* grown = static_cast<Entry*>(
        NqRealloc(fFactories, int32_t(sizeof(Entry)) * (fFactoryCount + 1)));
    if (!grown) return false;
    fFactories = grown;
    fFactories[fFactoryCount++] = entry;
    return true;
}

bool NqViewInflate::addFactory(int32_t kind, Factory factory) {
    if (!NQ_CHECK(kind >= 0 && kind < kKindCount && factory)) return false;
    return add(Entry{kind, factory, nullptr, nullptr, nullptr, nullptr});
}

bool NqViewInflate::addViewFactory(ViewFactory factory) {
    return factory && add(Entry{kView, nullptr, factory, nullptr, nullptr, nullptr});
}

bool NqViewInflate::addLayoutFactory(LayoutFactory factory) {
    return factory && add(Entry{kLayout, nullptr, nullptr, factory, nullptr, nullptr});
}

bool NqViewInflate::addAdornerFactory(AdornerFactory factory) {
    return factory && add(Entry{kAdorner, nullptr, nullptr, nullptr, factory, nullptr});
}

bool NqViewInflate::addDataSourceFactory(DataSourceFactory factory) {
    return factory && add(Entry{kDataSource, nullptr, nullptr, nullptr, nullptr, factory});
}

NqRefCnt* NqViewInflate::ask(int32_t kind, const char* name) {
    if (!name) return nullptr;
    for (int32_t i = 0; i < fFactoryCount; i++) {
        const Entry& e = fFactories[i];
        if (e.kind != kind) continue;
        NqRefCnt* made = nullptr;
        if (e.any)
            made = e.any(name);
        else if (e.view)
            made = e.view(name);
        else if (e.layout)
            made = e.layout(name);
        else if (e.adorner)
            made = e.adorner(name);
        else if (e.source)
            made = e.source(name);
        if (made) return made;
    }
    return nullptr;
}

NqView* NqViewInflate::createView(const NqRODom* dom, const NqRODomNode* element) {
    const char* name = NqRODom::GetName(element);
    if (NqRefCnt* made = ask(kView, name)) return static_cast<NqView*>(static_cast<NqEventSink*>(made));
    NqApplication* app = NqApplication::GetCurrApp();
    NqView* v = app ? app->createWidgetByName(name, NqView::kVisible_Flag)
                    : NqWidget::CreateByName(name, NqView::kVisible_Flag);
    if (v) return v;
    return NqViewBuilder::createView(dom, element);
}

NqViewLayout* NqViewInflate::createLayout(const NqRODom* dom, const NqRODomNode* element) {
    const char* name = NqRODom::GetName(element);
    NqViewLayout* layout = static_cast<NqViewLayout*>(ask(kLayout, name));
    if (!layout) layout = NqViewLayout::Create(name);
    if (layout) layout->inflate(dom, element);
    return layout;
}

NqViewAdorner* NqViewInflate::createAdorner(const NqRODom* dom, const NqRODomNode* element) {
    const char* name = NqRODom::GetName(element);
    NqViewAdorner* adorner = static_cast<NqViewAdorner*>(ask(kAdorner, name));
    if (!adorner) adorner = NqViewAdorner::Create(name);
    if (adorner) adorner->inflate(dom, element);
    return adorner;
}

NqDataSource* NqViewInflate::createDataSource(const NqRODom* dom, const NqRODomNode* element) {
    if (!dom || !element || NqRODom::IsText(element)) return nullptr;
    const char* name = NqRODom::GetName(element);
    // The application's sources first, then the toolkit's own by name.
    NqDataSource* source =
        static_cast<NqDataSource*>(static_cast<NqEventSink*>(ask(kDataSource, name)));
    if (!source) source = NqDataSource::Create(name);
    if (!source) return nullptr;
    AttachInflater attach(dom, this);
    source->inflate(dom, element);
    NqRODom::ElementIterator it(dom, element, "listen-to");
    while (const NqRODomNode* l = it.Next())
        addListenTo(source, NqRODom::GetAttr(l, "id"));
    return source;
}

void NqViewInflate::clearNames() {
    fNames.RemoveAll();
}

NqView* NqViewInflate::inflate(const NqRODom* dom, const NqRODomNode* element) {
    clearNames();
    clearReports();
    if (!dom || !element) return nullptr;
    NqView* root;
    {
        AttachInflater attach(dom, this);
        root = build(dom, element);
    }
    if (!root) {
        // Nothing was built: the pairs name views that are gone.
        clearNames();
        dropListeners();
        return nullptr;
    }
    connectListeners();
    return root;
}

NqView* NqViewInflate::inflateText(const char* text, int32_t length) {
    if (!text || length <= 0) {
        clearNames();
        return nullptr;
    }
    NqRODom dom(text, length, nullptr, true);
    if (!dom.valid() || !dom.getRootNode()) {
        clearNames();
        clearReports();
        report("the mark-up does not parse", nullptr);
        return nullptr;
    }
    return inflate(&dom, dom.getRootNode());
}

NqView* NqViewInflate::inflateResource(NqResources* resources, uint32_t id) {
    NqRODom dom;
    if (!resources || !dom.loadResource(resources, id) || !dom.getRootNode()) {
        clearNames();
        clearReports();
        report("no document in the resource", nullptr);
        return nullptr;
    }
    return inflate(&dom, dom.getRootNode());
}
