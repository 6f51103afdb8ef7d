// Data sources: the model behind lists, menus, pickers and grids. A data source is an event sink
// answering a row count and the strings, images and integers of its rows; it tells its
// listeners of changes with data-source events (type 7, delivered synchronously) and receives
// the events views address to it (a row named by the "rowindex" parameter).
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/graphics/NqGeometry.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/text/nq_string_bag.h"

class NqImage;
class NqRODom;
struct NqRODomNode;

class NqDataSource : public NqEventSink {
  public:
    // The argument of getFieldCount: kind 0 counts every field, the sum of the other three.
    enum FieldKind : int32_t {
        kAllFields = 0,
        kStringFields = 1,
        kImageFields = 2,
        kIntFields = 3
    };
    NqDataSource() = default;
    virtual int32_t getRowCount() = 0;
    virtual int32_t getFieldCount(int32_t kind) = 0;
    // A new reference, or nil. The base has no images (reported).
    virtual NqImage* getImage(int32_t number, int32_t row);
    virtual bool getString(NqString* out, int32_t number, int32_t row);
    virtual int32_t getInteger(int32_t number, int32_t row);
    // Fills the source from mark-up; the base takes nothing.
    virtual void inflate(const NqRODom* dom, const NqRODomNode* element);
    // A new list source for the mark-up name "default-data", nil for other names.
    static NqDataSource* Create(const char* name);
    // Tells the listeners of a change (synchronously).
    void notifyChange(int32_t row, int32_t code);
    // Tells the listeners that count rows from row on are new, in one event (an insert for
    // a single row), so that they follow a batch at once instead of row by row.
    void notifyInserted(int32_t row, int32_t count);
};

// Rows of one label and one image (or none), added in code or from "data" elements.
class NqListDataSource : public NqDataSource {
  public:
    NqListDataSource() = default;
    ~NqListDataSource() override;
    int32_t getRowCount() override { return fLabels.count(); }
    int32_t getFieldCount(int32_t kind) override;
    NqImage* getImage(int32_t number, int32_t row) override;
    bool getString(NqString* out, int32_t number, int32_t row) override;
    // "data" children with a "label" and an "image" attribute; one with neither is skipped.
    void inflate(const NqRODom* dom, const NqRODomNode* element) override;
    // Appends the row (the image gets one reference) and tells the listeners (1, its index).
    // False when the label cannot be kept.
    bool addRow(const char* label, NqImage* image = nullptr);

  private:
    NqStringBag fLabels;
    NqImage** fImages = nullptr; // one per row, each referenced or nil
    int32_t fImageCapacity = 0;
};

class NqDataSourceEvent : public NqEvent {
  public:
    static constexpr uint16_t kType = 7;
    static constexpr const char* kRowIndexParam = "rowindex";
    static constexpr const char* kSpanParam = "rowspan";
    // kInsertRange: the rows row .. row + getSpan() - 1 are new (at least two of them).
    enum Code : int32_t {
        kUnknownChange = 0,
        kInsert = 1,
        kRemove = 2,
        kChange = 3,
        kInsertRange = 4
    };
    NqDataSourceEvent(int32_t code, int32_t row);
    // An insert made a range insert of count rows (left a plain insert for one).
    void setSpan(int32_t count);
    static NqDataSourceEvent* FromEvent(NqEvent* e);
    int32_t getCode() const { return int32_t(getFast16()); }
    int32_t getRow() const { return int32_t(getFast32()); }
    // The rows a change covers: a range insert's count, 1 for the others.
    int32_t getSpan() const;
    // The "rowindex" parameter of an event sent to a data source.
    static bool GetRowIndex(const NqEvent* e, int32_t* row);
    static void SetRowIndex(NqEvent* e, int32_t row);
    // Whether a change names a row a source of count rows can have had: an insert or a change
    // a row below count, a removal one up to count (the row is gone), any code the row -1 of
    // an unknown change. Proxies and views ignore the others. A range insert's rows all below
    // count.
    static bool RowInRange(int32_t code, int32_t row, int32_t count, int32_t span = 1);
};

// A data source that shows another one through a row mapping: the base of the sorting,
// filtering, marking and caching wrappers. It listens to its source and re-announces the
// source's changes in its own rows; events addressed to it go on to the source with their
// "rowindex" mapped.
class NqDataSourceProxy : public NqDataSource {
  public:
    explicit NqDataSourceProxy(NqDataSource* source);
    ~NqDataSourceProxy() override;
    NqDataSource* getWrapped() const { return fSource; }
    // Listens to the new source (one reference) instead of the old one.
    void setSource(NqDataSource* source);
    int32_t getRowCount() override;
    int32_t getFieldCount(int32_t kind) override;
    NqImage* getImage(int32_t number, int32_t row) override;
    bool getString(NqString* out, int32_t number, int32_t row) override;
    int32_t getInteger(int32_t number, int32_t row) override;
    // The source made by the DOM's data-source factory for the first child that gives one.
    void inflate(const NqRODom* dom, const NqRODomNode* element) override;
    bool HandleEvent(NqEvent* e) override;
    // The source row of a proxy row, negative when it has none. The proxy's is the identity.
    virtual int32_t mapRow(int32_t row);
    // A source change re-announced in proxy rows: the first proxy row that maps to the
    // changed row, else (0, -1).
    virtual bool translateEvent(const NqDataSourceEvent* e);
    // A change of the source that needs no translation; tells the proxy's listeners.
    virtual void sourceChanged(int32_t code, int32_t row);
    // The source's rows row .. row + count - 1 are new and map to themselves; tells the
    // proxy's listeners in one event. Proxies that keep a value per row override it.
    virtual void sourceInserted(int32_t row, int32_t count);

  private:
    NqDataSource* fSource = nullptr;
};
