// The element types of the engine itself: a list of settings (each child a row with its label
// and value text, opened when chosen), an ordered list (items the user reorders, each order kept
// as a rank per item), a URL (opened as a service request) and a message.
#pragma once

#include <cstdint>

#include "browser/apps/settings/NaSettingElement.h"
#include "browser/framework/content/nq_data_source.h"

class NqMenuView;
class NqView;

// Rows over the list's children: image 0 the icon, string 0 the label, string 1 the value text.
class NaSettingListDataSource : public NqDataSource {
  public:
    static constexpr int32_t kImageFieldCount = 1;
    static constexpr int32_t kStringFieldCount = 2;
    static constexpr int32_t kMaxRows = 64;
    ~NaSettingListDataSource() override;
    int32_t getRowCount() override { return fCount; }
    int32_t getFieldCount(int32_t kind) override;
    NqImage* getImage(int32_t number, int32_t row) override;
    bool getString(NqString* out, int32_t number, int32_t row) override;
    // Takes a reference; false when the list is full.
    bool append(NaSettingElement* child);
    NaSettingElement* at(int32_t row) const;

  private:
    NaSettingElement* fRows[kMaxRows] = {};
    int32_t fCount = 0;
};

class NaSettingList : public NaSettingElement {
  public:
    static constexpr uint32_t kView = 25010;
    NaSettingList();
    ~NaSettingList() override;
    bool getValueText(NqString* out) override;
    NaSettingElement* find(const char* name) override;
    void setState(int32_t state) override;
    bool handleCommand(NqEvent* event) override;
    bool handleWidgetEvent(NqEvent* event) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    bool isEmpty() override;
    void createView() override;
    void act() override; // opens the selected child
    NaSettingListDataSource* getSource() const { return fSource; }
    NqMenuView* getMenu() const { return fMenu; }

  private:
    NaSettingListDataSource* fSource;
    NqMenuView* fMenu = nullptr; // inside the view layer
    NqString fHint;
    NqString fHintText;
};

class NaOrderedListDataSource : public NqDataSource {
  public:
    static constexpr uint32_t kRowFormat = 25405; // "%1. %2"
    static constexpr int32_t kMaxItems = 32;
    struct Item {
        NqString key;
        NqString label;
        int32_t fCurrentRank;
        int32_t savedRank;
        bool modified;
    };
    ~NaOrderedListDataSource() override;
    int32_t getRowCount() override { return fCount; }
    int32_t getFieldCount(int32_t kind) override;
    bool getString(NqString* out, int32_t number, int32_t row) override;
    bool add(const char* key, const char* label, int32_t rank);
    // Ranks from high to low.
    void sort();
    Item* at(int32_t row) { return row >= 0 && row < fCount ? fItems[row] : nullptr; }
    void setStore(NaSettingsStore* store);
    NaSettingsStore* getStore() const { return fStore; }

  private:
    Item* fItems[kMaxItems] = {};
    int32_t fCount = 0;
    NaSettingsStore* fStore = nullptr;
    NqString fStringFormat;
};

class NaSettingOrderedList : public NaSettingElement {
  public:
    static constexpr uint32_t kView = 25014;
    NaSettingOrderedList();
    ~NaSettingOrderedList() override;
    bool getValueText(NqString* out) override;
    void setState(int32_t state) override;
    bool handleCommand(NqEvent* event) override;
    bool handleWidgetEvent(NqEvent* event) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void setStore(NaSettingsStore* store) override;
    void createView() override;
    void viewMade() override;
    bool isModified() override;
    // True when it holds no items, so the factory drops it as it drops an empty list.
    bool isEmpty() override;
    NaOrderedListDataSource* getSource() const { return fSource; }
    NqMenuView* getMenu() const { return fpMenu; }

  private:
    void move(int32_t by);
    void updateSoftKeys();
    NqString fDescription;
    NaOrderedListDataSource* fSource;
    NqMenuView* fpMenu = nullptr;
    NqView* fDescriptionView = nullptr;
};

// Opened, it sends a request to its URL; it has no screen of its own.
class NaSettingUrl : public NaSettingElement {
  public:
    void setState(int32_t state) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    const char* getUrl() const { return fUrl.text(); }

  private:
    NqString fUrl;
};

class NaSettingMessageElement : public NaSettingElement {
  public:
    static constexpr uint32_t kView = 25017;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void createView() override;

  private:
    NqString fMessage;
};
