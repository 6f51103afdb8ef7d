// Events read from event descriptions in a read-only DOM.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/framework/common/xml/nq_rodom.h"
#include "tests/browser/event_fixture.h"

namespace {

int32_t param_count(const NqEvent& e) {
    NqEvent::ParamIterator it(e);
    int32_t n = 0;
    NqEvent::ParamKind kind;
    while (it.Next(&kind))
        n++;
    return n;
}

NqEvent* from_text(NqRODom& dom, const char* doc) {
    EXPECT_TRUE(dom.parseText(doc, int32_t(strlen(doc)), nullptr, true)) << doc;
    return NqEvent::FromXML(&dom, dom.getRootNode());
}

TEST_F(EventSuite, EventDescriptionWithEveryParameterKind) {
    NqRODom dom;
    NqEvent* e = from_text(dom, "<event type=\"timer\" fast16=\"7\" fast32=\"65538\">"
                                "<bool name=\"on\" value=\"yes\"/>"
                                "<int name=\"count\" value=\"-12\"/>"
                                "<scalar name=\"xyz\" value=\"1.5, 2, -0.25\"/>"
                                "<string name=\"title\" value=\"Hello\"/>"
                                "<float name=\"skipped\" value=\"1\"/>"
                                "<int value=\"3\"/>" // no name: skipped
                                "</event>");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getType(), 22);
    EXPECT_EQ(e->getFast16(), 7);
    EXPECT_EQ(e->getFast32(), 0x10002u);
    EXPECT_EQ(param_count(*e), 4);
    bool on = false;
    EXPECT_TRUE(e->findBool("on", &on) && on);
    int32_t count = 0;
    EXPECT_TRUE(e->findInt("count", &count));
    EXPECT_EQ(count, -12);
    int32_t first = 0, n = 0;
    const int32_t* values = nullptr;
    ASSERT_TRUE(e->findScalar("xyz", &first, &n, &values));
    ASSERT_EQ(n, 3);
    EXPECT_EQ(values[0], 0x18000);
    EXPECT_EQ(values[1], 0x20000);
    EXPECT_EQ(values[2], -0x4000);
    EXPECT_STREQ(e->findString("title"), "Hello");
    EXPECT_FALSE(e->findInt("skipped", &count));
    delete e;
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(EventSuite, NestedEventsCustomTypesAndEmptyScalars) {
    uint16_t custom = 0;
    ASSERT_TRUE(NqEvent::RegisterCustomType("my-event", &custom));
    NqRODom dom;
    NqEvent* e = from_text(dom, "<e type=\"my-event\">"
                                "<event name=\"inner\" type=\"key\" fast16=\"5\">"
                                "<int name=\"depth\" value=\"2\"/></event>"
                                "<event name=\"dropped\" type=\"no-such-type\"/>"
                                "<scalar name=\"none\" value=\"\"/>"
                                "</e>");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getType(), custom);
    EXPECT_EQ(param_count(*e), 1); // the unknown nested type and the empty scalar add nothing
    NqEvent* inner = e->findEvent("inner");
    ASSERT_NE(inner, nullptr);
    uint16_t key = 0;
    ASSERT_TRUE(NqEvent::LookupType("key", &key));
    EXPECT_EQ(inner->getType(), key);
    EXPECT_EQ(inner->getFast16(), 5);
    int32_t depth = 0;
    EXPECT_TRUE(inner->findInt("depth", &depth) && depth == 2);
    delete e;
}

// Descriptions that build nothing: no type, an unknown one, one longer than the type table's
// names, and a scalar child with more numbers than the reader has room for.
TEST_F(EventSuite, RefusedEventDescriptions) {
    std::string long_name(size_t(kNqEventTypeNameMax) + 1, 'x');
    std::string many = "<event type=\"timer\"><scalar name=\"s\" value=\"";
    for (int i = 0; i <= NqEvent::kFromXMLMaxScalars; i++)
        many += std::to_string(i) + " ";
    many += "\"/></event>";
    std::string fits = "<event type=\"timer\"><scalar name=\"s\" value=\"";
    for (int i = 0; i < NqEvent::kFromXMLMaxScalars; i++)
        fits += std::to_string(i) + " ";
    fits += "\"/></event>";
    const std::string refused[] = {"<event fast16=\"1\"/>", "<event type=\"nonesuch\"/>",
                                   "<event type=\"" + long_name + "\"/>", many};
    for (const std::string& doc : refused) {
        NqRODom dom;
        EXPECT_EQ(from_text(dom, doc.c_str()), nullptr) << doc;
    }
    NqRODom dom;
    NqEvent* e = from_text(dom, fits.c_str());
    ASSERT_NE(e, nullptr);
    int32_t n = 0, first = 0;
    EXPECT_TRUE(e->findScalar("s", &first, &n));
    EXPECT_EQ(n, NqEvent::kFromXMLMaxScalars);
    delete e;
    EXPECT_EQ(NqEvent::FromXML(&dom, nullptr), nullptr);
    EXPECT_EQ(NqEvent::FromXML(nullptr, dom.getRootNode()), nullptr);
}

} // namespace
