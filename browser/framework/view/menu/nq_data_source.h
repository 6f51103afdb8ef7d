// What the menus use of the content services' data sources: a data source is an event sink
// answering row counts and the strings, images and integers of its rows, and telling its
// listeners of changes with data-source events (type 7).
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
    enum FieldKind : int32_t {
        kAllFields = 0,
        kImageFields = 1,
        kStringFields = 2,
        kIntFields = 3
    };
    NqDataSource() = default;
    virtual int32_t getRowCount();
    virtual int32_t getFieldCount(int32_t kind);
    // A new reference, or nil.
    virtual NqImage* getImage(int32_t number, int32_t row);
    virtual bool getString(NqString* out, int32_t number, int32_t row);
    virtual int32_t getInteger(int32_t number, int32_t row);
    // Fills the source from mark-up; the base takes nothing.
    virtual void inflate(const NqRODom* dom, const NqRODomNode* element);
    // A new source for a mark-up element name ("default-data"), nil for other names.
    static NqDataSource* Create(const char* name);
    // Tells the listeners of a change (synchronously).
    void notifyChange(int32_t row, int32_t code);
};

// Rows of one label each, added in code or from "data" elements with a "label".
class NqListDataSource : public NqDataSource {
  public:
    NqListDataSource() = default;
    int32_t getRowCount() override { return fLabels.count(); }
    int32_t getFieldCount(int32_t kind) override;
    bool getString(NqString* out, int32_t number, int32_t row) override;
    void inflate(const NqRODom* dom, const NqRODomNode* element) override;
    // False when the label cannot be kept.
    bool addRow(const char* label);

  private:
    NqStringBag fLabels;
};

class NqDataSourceEvent : public NqEvent {
  public:
    static constexpr uint16_t kType = 7;
    enum Code : int32_t { kUnknownChange = 0, kInsert = 1, kRemove = 2, kChange = 3 };
    NqDataSourceEvent(int32_t code, int32_t row);
    static NqDataSourceEvent* FromEvent(NqEvent* e);
    int32_t getCode() const { return int32_t(getFast16()); }
    int32_t getRow() const { return int32_t(getFast32()); }
};

// A data source answering for another one, whose changes it follows.
class NqDataSourceProxy : public NqDataSource {
  public:
    explicit NqDataSourceProxy(NqDataSource* wrapped);
    ~NqDataSourceProxy() override;
    NqDataSource* getWrapped() const { return fWrapped; }
    int32_t getRowCount() override;
    int32_t getFieldCount(int32_t kind) override;
    NqImage* getImage(int32_t number, int32_t row) override;
    bool getString(NqString* out, int32_t number, int32_t row) override;
    int32_t getInteger(int32_t number, int32_t row) override;
    bool HandleEvent(NqEvent* e) override;
    // A change of the wrapped source; the proxy tells its own listeners.
    virtual void sourceChanged(int32_t code, int32_t row);

  private:
    NqDataSource* fWrapped;
};
