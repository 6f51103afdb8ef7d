// The menu's row cache: the strings, images and integers of as many rows as the menu shows,
// fetched on demand from the data source into slots that other rows take over; and the mark
// source, which keeps a check mark per row in front of the real source.
#pragma once

#include <cstdint>

#include "browser/framework/graphics/NqGeometry.h"
#include "browser/framework/content/nq_data_source.h"

class NqImage;
class NqView;

// An image of a row and where it was last drawn.
struct NqMenuImageHolder {
    NqImage* fImage = nullptr;
    NqView* fView = nullptr;
    NqRect fRect = {0, 0, 0, 0};
    void setImage(NqImage* image); // takes the reference
    // The image changed: its last rectangle is drawn again.
    void imageChanged();
};

class NqMenuViewCache {
  public:
    static constexpr uint16_t kInvalidIndex = 0xFFFF;
    NqMenuViewCache() = default;
    ~NqMenuViewCache() { freeArrays(); }
    NqMenuViewCache(const NqMenuViewCache&) = delete;
    NqMenuViewCache& operator=(const NqMenuViewCache&) = delete;

    // The source (no reference) and its field counts; the arrays are emptied at the same size.
    void bind(NqDataSource* source);
    // rows x columns slots (0: none); grids arrange the slots at once, lists when they place
    // their rows.
    void resize(int32_t slots, bool arrange);
    // Every cached value dropped, the size kept.
    void empty();
    void arrange(uint16_t offset, uint16_t count) {
        fOffset = offset;
        fCount = count;
    }
    int32_t slotOf(uint16_t item);
    int32_t GetInteger(uint16_t item, int32_t num);
    // The row's string (an empty one when the row or the field has none).
    const NqString& GetString(uint16_t item, int32_t num);
    NqMenuImageHolder* GetImage(uint16_t item, int32_t num);
    // The source's row count, 0 for a negative answer.
    int32_t rowCount() const;
    bool hasArrays() const { return fRows != nullptr; }

    NqDataSource* fData = nullptr;
    uint16_t fStringCount = 0, fImageCount = 0, fIntegerCount = 0;
    int32_t fSize = 0;
    uint16_t* fRows = nullptr;
    int32_t* fItems = nullptr; // bottom of each visible list row
    bool fYsValid = false;
    uint16_t fOffset = 0xFFFF;
    uint16_t fCount = 0xFFFF;
    NqString* fStrings = nullptr;
    NqMenuImageHolder* fImages = nullptr;
    int32_t* fIntegers = nullptr;
    uint8_t* fIntegersMarks = nullptr;

  private:
    void freeArrays();
    void buildArrays();
    NqString fScratch;
};

class NqMenuMarkSource : public NqDataSourceProxy {
  public:
    NqMenuMarkSource(NqDataSource* wrapped, uint8_t markableColumn);
    ~NqMenuMarkSource() override;
    int32_t getFieldCount(int32_t kind) override;
    int32_t getInteger(int32_t number, int32_t row) override;
    void sourceChanged(int32_t code, int32_t row) override;
    void sourceInserted(int32_t row, int32_t count) override;

    int32_t markColumn() const { return fMarkColumn; }
    int32_t markCount() const { return fCount; }
    int32_t getMark(int32_t row);
    void setMark(int32_t row, int32_t value);
    bool isMarkable(int32_t row);
    // Every markable row's mark set to the value.
    void setAllMarks(int32_t value);
    // The marks brought to the wrapped source's row count (new marks 0).
    void sizeMarks();

  private:
    void insertMark(int32_t row);
    void removeMark(int32_t row);
    int32_t* fMarks = nullptr;
    int32_t fCount = 0, fCapacity = 0;
    NqDataSource* fSource;
    uint8_t fMarkable;
    int32_t fMarkColumn;
};
