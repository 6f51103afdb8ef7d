// The soft keys of the applications' screen resources carry the intents their screens name:
// the handset's keys find a command by intent (the Back key the back or cancel intent, the
// select key the ok intent), so a command with a wrong intent runs from the wrong key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/apps/common/nq_app_resources.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "tests/browser/view/view_fixture.h"

namespace {

class SoftKeyIntents : public ViewSuite {};

// Each resource's commands with their intents, in order (submenus left out).
TEST_F(SoftKeyIntents, ScreensNameTheirIntents) {
    struct Case {
        uint32_t id;
        const char* screen;
        std::vector<std::pair<uint32_t, uint8_t>> commands;
    } cases[] = {
        {25023, "bookmark form", {{17013, 18}, {17820, 0}, {17007, 0}, {17008, 0}, {17014, 2}}},
        {25008, "URL entry", {{17013, 18}, {17014, 2}}},
        {25019, "about", {{17015, 1}, {17014, 2}}},
        {25010, "settings list", {{17001, 19}, {17015, 1}}},
    };
    NqResources* res = NqAppResourcesOpen();
    ASSERT_NE(res, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        NqRODom dom;
        ASSERT_TRUE(dom.loadResource(res, c.id) && dom.valid());
        const NqRODomNode* keys = NqRODom::findChildElement(dom.getRootNode(), "softkeys");
        ASSERT_NE(keys, nullptr);
        NqSoftKeys* set = NqSoftKeys::inflate(&dom, keys, 1, nullptr, nullptr, nullptr);
        ASSERT_NE(set, nullptr);
        std::vector<std::pair<uint32_t, uint8_t>> got;
        for (NqSKItem* i = set->first(); i; i = i->fNext)
            if (i->dataIsCmd()) got.push_back({i->getCommand(), i->getIntent()});
        EXPECT_EQ(got, c.commands);
        set->Release();
    }
    res->Release();
}

} // namespace
