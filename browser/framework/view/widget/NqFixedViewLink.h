// Ties the fixed views of an inflated layout to the columns of a data source: the text views
// named "static-text-N" show text column N of the current row, the image views named
// "static-image-N" its image column N. It follows the selection of a list or menu by its widget
// events; image views with the property "animate" fade their new image in. The views belong to
// the layout and must outlive the link.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event_sink.h"

struct NqMID;
class NqDataSource;
class NqFadeAnimate;
class NqImageView;
class NqTextView;
class NqView;

class NqFixedViewLink : public NqEventSink {
  public:
    NqFixedViewLink();
    ~NqFixedViewLink() override;
    // Holds a reference on the source; sizes the view slots by its column counts when they are
    // still empty, then clears every bound view.
    void setDataSource(NqDataSource* source);
    NqDataSource* getDataSource() const { return fpDataSource; }
    // Binds the layout's named descendants: the number of views bound.
    int32_t bindViews(NqView* layout);
    void bindTextView(int32_t column, NqTextView* view);
    void bindImageView(int32_t column, NqImageView* view);
    // Shows the row's fields (-1 or a row past the count: empty texts and no images).
    void update(int32_t row);
    bool HandleEvent(NqEvent* event) override;

    int32_t getRow() const { return fRow; }
    int32_t textSlots() const;
    int32_t imageSlots() const;
    NqTextView* textView(int32_t column) const;
    NqImageView* imageView(int32_t column) const;
    NqFadeAnimate* animator(int32_t column) const;

  private:
    NqMID* fTextViews = nullptr;
    NqMID* fImageViews = nullptr;
    NqMID* fAnimators = nullptr;
    NqDataSource* fpDataSource = nullptr;
    int32_t fRow = -1;
};
