// NaFolderContent: the content a folder scheme sends to the folder service: a "kelvane/folder"
// whose data source is made on first use by the scheme's own maker (null when it cannot be
// made) and released with the content.
#pragma once

#include <cstdint>

#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/text/nq_string.h"

class NaFolderContent : public NqContent {
  public:
    static constexpr char kFolderType[] = "kelvane/folder";
    // Makes the folder's data source for the argument, with one reference; null on failure.
    using MakeSource = NqDataSource* (*)(uint32_t argument);

    NaFolderContent(MakeSource make, uint32_t argument) : fMake(make), fArgument(argument) {}
    ~NaFolderContent() override {
        if (fSource) fSource->Release();
    }
    uint32_t getCapabilities() override { return kCanDataSource; }
    NqDataSource* getDataSource() override {
        if (!fSource && fMake) fSource = fMake(fArgument);
        return fSource;
    }
    const char* getMimeType() override { return kFolderType; }
    void getMimeType(NqString* out) override {
        if (out) out->set(kFolderType);
    }

  private:
    MakeSource fMake;
    uint32_t fArgument;
    NqDataSource* fSource = nullptr;
};
