// The peer categories of a category of sub-categories, shown as the folder view's tabs: one row
// per peer, string 0 its name and string 1 its path, value 0 always 0.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/text/nq_string.h"

class NqCategoryPeers : public NqDataSource {
  public:
    NqCategoryPeers() = default;
    ~NqCategoryPeers() override;
    int32_t getRowCount() override { return fNames.count(); }
    int32_t getFieldCount(int32_t kind) override;
    NqImage* getImage(int32_t number, int32_t row) override;
    bool getString(NqString* out, int32_t number, int32_t row) override;
    int32_t getInteger(int32_t number, int32_t row) override;
    // Appends a peer and tells the listeners (code 1 at its row).
    void append(const NqString& name, const NqString& path);
    // Drops every peer and tells the listeners (a reload).
    void clear();
    // The path of a peer (empty outside the rows).
    const NqString& path(int32_t row);

    NqCategoryPeers(const NqCategoryPeers&) = delete;
    NqCategoryPeers& operator=(const NqCategoryPeers&) = delete;

  private:
    NqTArray<NqString*> fNames;
    NqTArray<NqString*> fPaths;
    NqString fNone;
};
