// The view builder: one element's tree (views, layouts, adorners, layers posted to the app
// container), the names of the views and the "listen-to" pairs connected after the tree.
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/widget/NqViewLayout.h"

namespace {

constexpr char kLayerParam[] = "layer";
constexpr char kListenTo[] = "listen-to";

// Runs in the parent view's application context: the layer goes onto the application's
// container, and the event's reference on it goes with the event.
void push_layer_proc(NqEventSink*, NqEvent* e) {
    NqRefCnt* held = e->findRefCnt(kLayerParam);
    NqApplication* app = NqApplication::GetCurrApp();
    NQ_ASSERT_MSG(app, "app");
    if (!held || !app) return;
    NqApplication::pushLayer(app, static_cast<NqViewLayer*>(static_cast<NqView*>(
                                      static_cast<NqEventSink*>(held))),
                             1);
}

} // namespace

NqViewBuilder::NqViewBuilder() : fNames(int32_t(sizeof(NqView*))) {}

NqViewBuilder::~NqViewBuilder() {
    if (fPairs) NqFree(fPairs);
}

void NqViewBuilder::report(const char* what, const char* name) {
    if (fProblems++ == 0) {
        fFirstProblem.set(what);
        if (name) {
            fFirstProblem.append(" \"");
            fFirstProblem.append(name);
            fFirstProblem.append("\"");
        }
    }
}

void NqViewBuilder::clearReports() {
    fProblems = 0;
    fFirstProblem.set("");
    fStopped = false;
}

NqView* NqViewBuilder::findView(const char* name) {
    if (!name || !*name) return nullptr;
    NqView* v = nullptr;
    return fNames.Get(name, &v) ? v : nullptr;
}

NqView* NqViewBuilder::createView(const NqRODom*, const NqRODomNode* element) {
    const char* name = NqRODom::GetName(element);
    if (name && strcmp(name, "view") == 0) return new NqView(NqView::kVisible_Flag);
    return nullptr;
}

NqViewLayout* NqViewBuilder::createLayout(const NqRODom*, const NqRODomNode*) {
    return nullptr;
}

NqViewAdorner* NqViewBuilder::createAdorner(const NqRODom*, const NqRODomNode*) {
    return nullptr;
}

NqDataSource* NqViewBuilder::createDataSource(const NqRODom*, const NqRODomNode*) {
    return nullptr;
}

bool NqViewBuilder::registerName(const char* name, NqView* view) {
    if (!name || !*name || !view) return false;
    if (findView(name)) {
        report("a second view has the id", name);
        return false;
    }
    fNames.Set(name, &view, nullptr);
    return true;
}

void NqViewBuilder::addListenTo(NqEventSink* listener, const char* name) {
    if (!listener) return;
    if (!name || !*name) {
        report("a listen-to without an id", nullptr);
        return;
    }
    if (fPairCount == fPairCapacity) {
        int32_t room = fPairCapacity ? fPairCapacity * 2 : 4;
        Pair* grown = static_cast<Pair*>(NqRealloc(fPairs, int32_t(sizeof(Pair)) * room));
        if (!grown) {
            report("no memory for the listen-to", name);
            return;
        }
        fPairs = grown;
        fPairCapacity = room;
    }
    fPairs[fPairCount++] = Pair{listener, name};
}

void NqViewBuilder::listenerConnected(NqEventSink*, const char*, NqView*) {}

void NqViewBuilder::connectListeners() {
    for (int32_t i = fPairCount; i-- > 0;) {
        NqView* v = findView(fPairs[i].name);
        if (v && static_cast<NqEventSink*>(v) == fPairs[i].listener) {
            // What a view sends its listeners would come back to it.
            report("a view listens to itself", fPairs[i].name);
        } else if (v) {
            NqEventSink::AddListener(v, fPairs[i].listener);
            listenerConnected(fPairs[i].listener, fPairs[i].name, v);
        } else
            report("a listen-to names no view", fPairs[i].name);
    }
    fPairCount = 0;
}

NqView* NqViewBuilder::build(const NqRODom* dom, const NqRODomNode* element) {
    if (!dom || !element) return nullptr;
    return buildAt(dom, element, 0);
}

NqView* NqViewBuilder::buildAt(const NqRODom* dom, const NqRODomNode* element, int32_t depth) {
    if (fStopped || NqRODom::IsText(element)) return nullptr;
    if (depth >= kMaxDepth) {
        report("the mark-up nests deeper than 64 levels at", NqRODom::GetName(element));
        fStopped = true;
        return nullptr;
    }
    NqView* v = createView(dom, element);
    if (!v) return nullptr;
    if (const char* id = NqRODom::GetAttr(element, "id")) registerName(id, v);
    v->inflate(dom, element);
    buildChildren(v, dom, element, depth);
    if (fStopped) {
        v->Release();
        return nullptr;
    }
    v->inflateDone(dom, element);
    return v;
}

void NqViewBuilder::buildChildren(NqView* v, const NqRODom* dom, const NqRODomNode* element,
                                  int32_t depth) {
    // The layout is attached once the children are in: placing them all once gives what
    // placing them at every insertion would give last.
    NqViewLayout* layout = nullptr;
    for (const NqRODomNode* c = NqRODom::FirstChild(element); c && !fStopped;
         c = NqRODom::NextSibling(c)) {
        if (NqRODom::IsText(c)) continue;
        if (NqView* child = buildAt(dom, c, depth + 1)) {
            if (child->isLayer()) {
                NqRPCEvent* e = new NqRPCEvent(push_layer_proc, v->getSinkID());
                e->addRefCnt(kLayerParam, child);
                NqEvent::PostTo(e, v->getSinkID());
            } else {
                v->addChild(child, -1);
            }
            child->Release();
            continue;
        }
        if (fStopped) break;
        const char* name = NqRODom::GetName(c);
        if (name && strcmp(name, kListenTo) == 0) {
            addListenTo(v, NqRODom::GetAttr(c, "id"));
        } else if (NqViewLayout* made = createLayout(dom, c)) {
            // A later layout element replaces an earlier one.
            if (layout) layout->Release();
            layout = made;
        } else if (NqViewAdorner* adorner = createAdorner(dom, c)) {
            v->setAdorner(adorner);
            adorner->Release();
        }
    }
    if (layout) {
        if (!fStopped) v->setLayout(layout, v->countChildren() > 0);
        layout->Release();
    }
}
