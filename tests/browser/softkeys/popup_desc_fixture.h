// Popups under a description a test puts in front of the system resources (the rest of the
// system resources stay), given back when the test ends.
#pragma once

#include <cstdint>
#include <vector>

#include "browser/framework/view/softkeys/NqSoftKeyPopupDesc.h"
#include "tests/browser/ores_test_image.h"
#include "tests/browser/softkeys/popup_fixture.h"

namespace popup_test {

class DescribedPopup : public Popup {
  protected:
    void TearDown() override {
        NqResourceFactory::SetSystemDescriptor(previous_);
        Popup::TearDown();
    }
    // The next popups read this description (and the resources it names, when given).
    void describe(const char* xml, std::vector<OresTestEntry> more = {}) {
        more.insert(more.begin(), {NqSoftKeyPopupDesc::kResourceID, "text/xml", xml});
        image_ = ores_test_image(more);
        record_ = NqResImage{image_.data(), uint32_t(image_.size())};
        chain_[0] = {&record_, kNqResourceType_ROM};
        chain_[1] = *previous_;
        chain_[2] = {nullptr, kNqResourceType_None};
        system_ = {chain_, kNqResourceType_ResChain};
        NqResourceFactory::SetSystemDescriptor(&system_);
    }
    const NqResourceDescriptor* previous_ = NqResourceFactory::SystemDescriptor();
    std::vector<uint8_t> image_;
    NqResImage record_{nullptr, 0};
    NqResourceDescriptor chain_[3] = {};
    NqResourceDescriptor system_{nullptr, kNqResourceType_None};
};

} // namespace popup_test
