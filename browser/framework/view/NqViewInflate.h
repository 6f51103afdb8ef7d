// View inflation: a tree of views built from mark-up (a read-only DOM from XML text, compiled XML
// or a resource). Every element becomes a view, a layout, an adorner or a data source, chosen by
// name: the application's factories first (in the order they were added), then the toolkit's.
// Each object reads its own attributes; the builder only drives the tree. Views named with "id"
// can be found after the inflation; a "listen-to" child (its "id" naming another view) makes the
// element's view or source a listener of that view, connected once the whole tree is built.
// Layers in the mark-up are not children: each is pushed onto the app container by a procedure
// event posted to its parent view.
//
// Mark-up comes from applications and skins, so the builder is strict about its shape: a second
// view with an id already given keeps the first (reported), a "listen-to" whose id never shows is
// dropped (reported), a view naming itself is not connected (reported), and nesting deeper
// than kMaxDepth stops the inflation with an error and no view.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_dict.h"
#include "browser/framework/text/nq_string.h"

class NqDataSource;
class NqEventSink;
class NqRefCnt;
class NqRODom;
struct NqRODomNode;
class NqResources;
class NqView;
class NqViewAdorner;
class NqViewLayout;

class NqViewBuilder {
  public:
    // Element levels below the root that a tree may hold.
    static constexpr int32_t kMaxDepth = 64;

    NqViewBuilder();
    virtual ~NqViewBuilder();
    NqViewBuilder(const NqViewBuilder&) = delete;
    NqViewBuilder& operator=(const NqViewBuilder&) = delete;

    // The view registered under the name (no reference), nil for a missing or empty name.
    virtual NqView* findView(const char* name);
    // Each creator answers a new object (one reference) or nil.
    virtual NqView* createView(const NqRODom* dom, const NqRODomNode* element);
    virtual NqViewLayout* createLayout(const NqRODom* dom, const NqRODomNode* element);
    virtual NqViewAdorner* createAdorner(const NqRODom* dom, const NqRODomNode* element);
    virtual NqDataSource* createDataSource(const NqRODom* dom, const NqRODomNode* element);
    // False (the first kept, the clash reported) when the name is already taken.
    virtual bool registerName(const char* name, NqView* view);

    // Builds the element's tree (one reference on the root), nil when the element makes no view
    // or the nesting is too deep. The pairs found wait for connectListeners.
    NqView* build(const NqRODom* dom, const NqRODomNode* element);
    // Adds the pair {listener, name}; the name must outlive connectListeners (it points into
    // the DOM being inflated).
    void addListenTo(NqEventSink* listener, const char* name);
    // From the last pair to the first: the listener joins the view registered under its name;
    // a name no view has is reported and dropped. The list is emptied.
    void connectListeners();
    int32_t pendingPairs() const { return fPairCount; }
    // Forgets the pairs unconnected (their views are gone).
    void dropListeners() { fPairCount = 0; }

    // What went wrong in the last inflation: the count of reported problems and the first one's
    // text ("" for none). A problem that stops the inflation makes it answer nil.
    int32_t problemCount() const { return fProblems; }
    const char* firstProblem() const { return fFirstProblem.text(); }

  protected:
    // Each pair connected, as it is connected (a tool that shows the tree hears them here).
    virtual void listenerConnected(NqEventSink* listener, const char* name, NqView* view);
    void report(const char* what, const char* name);
    void clearReports();
    NqMDict fNames; // name -> NqView* (4-byte values on the handset), not owning the views
    bool fStopped = false;

  private:
    struct Pair {
        NqEventSink* listener;
        const char* name;
    };
    NqView* buildAt(const NqRODom* dom, const NqRODomNode* element, int32_t depth);
    void buildChildren(NqView* v, const NqRODom* dom, const NqRODomNode* element, int32_t depth);
    Pair* fPairs = nullptr;
    int32_t fPairCount = 0;
    int32_t fPairCapacity = 0;
    int32_t fProblems = 0;
    NqString fFirstProblem;
};

class NqViewInflate : public NqViewBuilder {
  public:
    enum Kind : int32_t { kView = 0, kLayout = 1, kAdorner = 2, kDataSource = 3, kKindCount = 4 };
    // Makes a new object of the factory's kind for the element name (one reference), or nil.
    using Factory = NqRefCnt* (*)(const char* name);
    using ViewFactory = NqView* (*)(const char* name);
    using LayoutFactory = NqViewLayout* (*)(const char* name);
    using AdornerFactory = NqViewAdorner* (*)(const char* name);
    using DataSourceFactory = NqDataSource* (*)(const char* name);

    NqViewInflate();
    ~NqViewInflate() override;

    // False (nothing added) for a kind out of range, a nil callback or no memory.
    bool addFactory(int32_t kind, Factory factory);
    bool addViewFactory(ViewFactory factory);
    bool addLayoutFactory(LayoutFactory factory);
    bool addAdornerFactory(AdornerFactory factory);
    bool addDataSourceFactory(DataSourceFactory factory);

    // Clears the names, builds the tree, connects the pairs: the root view (one reference) or
    // nil. The names stay findable until the next inflation.
    NqView* inflate(const NqRODom* dom, const NqRODomNode* element);
    // The same over a DOM made from XML text for this call; nil for text without a root.
    NqView* inflateText(const char* text, int32_t length);
    // The same over a compiled document or a resource's document.
    NqView* inflateResource(NqResources* resources, uint32_t id);

    NqView* createView(const NqRODom* dom, const NqRODomNode* element) override;
    NqViewLayout* createLayout(const NqRODom* dom, const NqRODomNode* element) override;
    NqViewAdorner* createAdorner(const NqRODom* dom, const NqRODomNode* element) override;
    NqDataSource* createDataSource(const NqRODom* dom, const NqRODomNode* element) override;
    virtual void clearNames();

    // The inflater a DOM is being inflated by (its context), nil outside an inflation: the
    // views' own inflate operations reach the data-source factories through it.
    static NqViewInflate* Of(const NqRODom* dom);

  private:
    // One of the callbacks is set, after the kind.
    struct Entry {
        int32_t kind;
        Factory any;
        ViewFactory view;
        LayoutFactory layout;
        AdornerFactory adorner;
        DataSourceFactory source;
    };
    bool add(const Entry& entry);
    NqRefCnt* ask(int32_t kind, const char* name);
    Entry* fFactories = nullptr;
    int32_t fFactoryCount = 0;
};
