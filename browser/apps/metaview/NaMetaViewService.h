// The page information view's requests: a list of name/value elements sent, with a title and
// extra soft keys, to the service "NaMetaView", whose application shows one small view per
// element in a scrolling column. The list and its elements belong to whoever holds the list:
// the caller until Request, then the request ("mv-elementlist", freed with the request when no
// service takes it), then the application that takes it.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/text/nq_string.h"

class NqEvent;
class NqSoftKeys;
class NqView;

// One name/value line; the kind chooses the layout resource its view is made from.
class NaMetaElement : public NqHeapObject {
  public:
    enum Kind : uint8_t { kLabel = 0, kText = 1 };
    static constexpr uint32_t kTextLayout = 25028, kLabelLayout = 25029;
    NaMetaElement(Kind kind, const char* name, const char* value);
    virtual ~NaMetaElement() = default;
    // A new view (one reference) of the element, nil when the layout cannot be made: an empty
    // name or value hides its line, both empty hide the view.
    virtual NqView* createView() const;
    const char* getName() const { return fName.text(); }
    const char* getValue() const { return fValue.text(); }
    Kind getKind() const { return fKind; }

  private:
    NqString fName, fValue;
    Kind fKind;
};

// The holder of the elements, in order.
class NaMetaElementList : public NqHeapObject {
  public:
    NaMetaElementList() = default;
    ~NaMetaElementList();
    NaMetaElementList(const NaMetaElementList&) = delete;
    NaMetaElementList& operator=(const NaMetaElementList&) = delete;
    // False (the element deleted) when there is no memory for it.
    bool append(NaMetaElement* element);
    int32_t count() const { return fCount; }
    const NaMetaElement* at(int32_t index) const;

  private:
    NaMetaElement** fItems = nullptr;
    int32_t fCount = 0, fCapacity = 0;
};

class NaMetaViewService {
  public:
    static constexpr const char kService[] = "NaMetaView";
    static constexpr const char kListParam[] = "mv-elementlist";
    static constexpr const char kTitleParam[] = "mv-title";
    static constexpr const char kSoftKeysParam[] = "mv-skeys";

    // Append copies of the texts (nil: empty).
    static void AddLabelElement(NaMetaElementList* list, const char* name, const char* value);
    static void AddTextElement(NaMetaElementList* list, const char* name, const char* value);
    // Sends the list (taken), the title and the soft keys (a reference of the request's own)
    // to the page information view; the response (may be nil) is answered when it closes, or
    // at once with result 0 when no service takes the request (the list is freed then).
    static void Request(NqEvent* response, NaMetaElementList* list, const char* title,
                        NqSoftKeys* softKeys);
    static bool HasElementList(const NqEvent* event);
    // Detaches the list: the caller owns it. Nil when there is none.
    static NaMetaElementList* TakeElementList(NqEvent* event);
    static bool GetTitle(const NqEvent* event, NqString* out);
    static NqSoftKeys* GetSoftKeys(const NqEvent* event);
    // The list's destroy procedure: deletes the elements (last first) and the list; asked for a
    // copy it reports and copies nothing (a list has one owner).
    static void* FreeElementList(void* list, int32_t copy, int32_t type);
};
