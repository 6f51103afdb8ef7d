// The interface manager's event routing on a shown card with two soft keys.
#include "tests/browser/engine/show/show_fixture.h"

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/wm/uievent.h"

namespace {

class UIEvents : public ShowEngine {};

constexpr const char kKeys[] =
    "<?xml version=\"1.0\"?><!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
    "\"http://www.wapforum.org/DTD/wml_1.1.xml\"><wml><card id=\"c\">"
    "<do type=\"accept\" label=\"A\"><go href=\"http://127.0.0.1/a\"/></do>"
    "<do type=\"options\" label=\"B\"><go href=\"http://127.0.0.1/b\"/></do><p>text</p></card></wml>";

constexpr uint32_t kGivenBack = 0x80000000u; // a key the user agent hands back

// Which keys and events the manager takes, and which soft key each one runs; keys beyond the
// shown soft keys (and slot events without an entry) run nothing.
TEST_F(UIEvents, RoutingTable) {
    uint32_t card = 0;
    NqMID* d = deck(kKeys, &card);
    UIShow(records({record(context(), 3, d, card)}), 1, 0);
    const struct {
        uint16_t type;
        uint32_t code;
        int32_t result;
        const char* ran; // the URL started, or ""
    } kCases[] = {
        {1, 212, 0, ""},                  // the user agent's turn first
        {1, 212 | kGivenBack, 1, "/a"},   // select: the first soft key
        {1, 213 | kGivenBack, 1, "/b"},   // the second soft key
        {1, 214 | kGivenBack, 1, ""},     // a third key is not shown
        {1, 222 | kGivenBack, 1, ""},
        {1, 150, 0, ""},                  // a user agent's soft-key code
        {1, 210, 1, ""}, {1, 211, 1, ""}, {1, 226, 1, ""}, {1, 227, 1, ""},
        {1, 224, 1, ""},                  // clear on a card: back is posted
        {1, 229, 0, ""},                  // back without a popup: the user agent's
        {1, 100, 0, ""},
        {4, 2, 1, "/b"}, {4, 1, 1, "/a"},
        {4, 9, 1, ""}, {4, 22, 1, ""}, {4, 0xFFFF, 1, ""}, // slots without an entry
        {2, 'x', 0, ""},
        {77, 0, 0, ""},
    };
    for (const auto& c : kCases) {
        std::string before = engine_standin_log();
        BrowserEvent e{c.type, 0, c.code};
        EXPECT_EQ(UIEventDispatch(&e), c.result) << c.type << " " << c.code;
        std::string added = std::string(engine_standin_log()).substr(before.size());
        size_t at = added.find("NavTaskStart 6 http://127.0.0.1");
        std::string ran = at == std::string::npos ? "" : added.substr(at + 31, 2);
        EXPECT_EQ(ran, c.ran) << c.type << " " << c.code << ": " << added;
    }
    UIShow(nullptr, 0, 0);
    BrowserEvent e{1, 0, 212 | kGivenBack};
    EXPECT_EQ(UIEventDispatch(&e), 0); // no window
}

} // namespace
