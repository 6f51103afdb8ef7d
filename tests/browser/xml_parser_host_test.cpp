// The XML reader: what it reports for sound documents and where it stops for bad ones.
#include <gtest/gtest.h>

#include <string>

#include "browser/framework/common/xml/nq_xml_parser.h"
#include "tests/browser/suite_fixture.h"

namespace {

// Records the calls as "s:NAME a:NAME=VALUE t:TEXT e:NAME", one a "|".
class Recorder : public NqXMLParser {
  public:
    std::string log;
    std::string stopAt; // a start tag whose call answers false
    bool startElement(const char* n, int32_t l) override {
        log += "s:" + std::string(n, size_t(l)) + "|";
        return stopAt != std::string(n, size_t(l));
    }
    bool attribute(const char* n, int32_t l, const char* v, int32_t vl) override {
        log += "a:" + std::string(n, size_t(l)) + "=" + std::string(v, size_t(vl)) + "|";
        return true;
    }
    bool characters(const char* t, int32_t l) override {
        log += "t:" + std::string(t, size_t(l)) + "|";
        return true;
    }
    bool endElement(const char* n, int32_t l) override {
        log += "e:" + std::string(n, size_t(l)) + "|";
        return true;
    }
};

struct Case {
    const char* doc;
    bool ok;
    const char* log; // nil: not compared
};

class XmlParser : public Suite {
  protected:
    bool parse(const std::string& doc, std::string* log = nullptr) {
        Recorder r;
        bool ok = r.parse(doc.data(), int32_t(doc.size()));
        if (log) *log = r.log;
        return ok;
    }
};

TEST_F(XmlParser, Documents) {
    const Case cases[] = {
        {"", false, ""},
        {"  \n ", false, ""},
        {"<?xml version=\"1.0\" encoding='UTF-8'?>\n<!-- only a prolog -->", false, ""},
        {"<a></a>", true, "s:a|e:a|"},
        {"<a/>", true, "s:a|e:a|"},
        {"<a\n x = 'v' y=\"w\"\t/>", true, "s:a|a:x=v|a:y=w|e:a|"},
        {"<a>x<!-- c -->y<b/></a>", true, "s:a|t:x|t:y|s:b|e:b|e:a|"},
        {"<a></b>", false, "s:a|"},
        {"<a></ab>", false, "s:a|"},
        {"<ab></a>", false, "s:ab|"},
        {"<a></a >", true, "s:a|e:a|"},
        {"<a>&#65;&#x41;&#x4a;</a>", true, "s:a|t:AAJ|e:a|"},
        {"<a>&#X41;</a>", false, "s:a|"},
        {"<a>&#x10FFFF;</a>", true, "s:a|t:\xF4\x8F\xBF\xBF|e:a|"},
        {"<a>&#0;</a>", false, "s:a|"},
        {"<a>&#x110000;</a>", false, "s:a|"},
        {"<a>&#99999999999999;</a>", false, "s:a|"},
        {"<a>&#xD800;</a>", false, "s:a|"},
        {"<a>&#;</a>", false, "s:a|"},
        {"<a>&amp</a>", false, "s:a|"},
        {"<a>&nope;</a>", false, "s:a|"},
        {"<a x='&nope;'/>", false, "s:a|"},
        {"<a>&lt;&gt;&amp;&apos;&quot;</a>", true, "s:a|t:<>&'\"|e:a|"},
        {"<a x='1\r\n2\r3'>p\r\nq\rr</a>", true, "s:a|a:x=1\n2\n3|t:p\nq\nr|e:a|"},
        {"<a/>junk <<< &bad;", true, "s:a|e:a|"},
        {"<a><![CDATA[x]]></a>", false, "s:a|"},
        {"<a><?pi x?></a>", false, "s:a|"},
        {"<a>open", false, "s:a|"},
        {"<a x='1", false, "s:a|"},
        {"<a x>", false, "s:a|"},
        {"<1a/>", false, ""},
        {"<!DOCTYPE a PUBLIC \"-//p\" 's.dtd' [\n <!ELEMENT a ANY>\n <!ATTLIST a x CDATA \"d\">\n"
         " <!ENTITY e \"one\">\n <!ENTITY e \"two\">\n <!ENTITY amp \"AMP\">\n"
         " <!ENTITY % pe 'param'>\n]>\n<a>&e;&amp;&pe;</a>",
         true, "s:a|t:one&param|e:a|"},
        {"<!DOCTYPE a SYSTEM 's.dtd'><a/>", true, "s:a|e:a|"},
        {"<!DOCTYPE a [ <!FOO> ]><a/>", false, ""},
        {"<!DOCTYPE a [ <!ENTITY 1x 'v'> ]><a/>", false, ""},
        {"<!-- open <a/>", false, ""},
        {"<?xml version=1.0?><a/>", false, ""},
        // Replacement text goes in as it stands: no second expansion.
        {"<!DOCTYPE a [<!ENTITY b \"&amp;&amp;\"><!ENTITY c \"&b;&b;&b;\">]><a>&c;</a>", true,
         "s:a|t:&b;&b;&b;|e:a|"},
    };
    for (const Case& c : cases) {
        std::string log;
        EXPECT_EQ(parse(c.doc, &log), c.ok) << c.doc;
        if (c.log) {
            EXPECT_EQ(log, c.log) << c.doc;
        }
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(XmlParser, EntityNamesMatchOnlyInFull) {
    // A looked-up name holding a NUL and then an entry's replacement text is no match.
    std::string doc("<!DOCTYPE a [<!ENTITY q 'xxxxxxxx'>]><a>&q\0xxxxxxxx;</a>", 56);
    std::string log;
    EXPECT_FALSE(parse(doc, &log));
    EXPECT_EQ(log, "s:a|");
    EXPECT_FALSE(parse("<a>&am;</a>", &log));
    EXPECT_FALSE(parse("<a>&ampx;</a>", &log));
    EXPECT_TRUE(parse("<!DOCTYPE a [<!ENTITY ab 'AB'><!ENTITY a 'A'>]><a>&a;&ab;</a>", &log));
    EXPECT_EQ(log, "s:a|t:AAB|e:a|");
}

TEST_F(XmlParser, NestingIsBounded) {
    auto nested = [](int n) {
        std::string s;
        for (int i = 0; i < n; i++)
            s += "<e>";
        for (int i = 0; i < n; i++)
            s += "</e>";
        return s;
    };
    EXPECT_TRUE(parse(nested(NqXMLParser::kMaxDepth)));
    EXPECT_FALSE(parse(nested(NqXMLParser::kMaxDepth + 1)));
    EXPECT_FALSE(parse(std::string(100000, '<')));
}

TEST_F(XmlParser, FalseFromAnOperationStopsAtOnce) {
    Recorder r;
    r.stopAt = "b";
    std::string doc = "<a><b x='1'>t</b><c/></a>";
    EXPECT_FALSE(r.parse(doc.data(), int32_t(doc.size())));
    EXPECT_EQ(r.log, "s:a|s:b|");
}

TEST_F(XmlParser, TextNeedNotEndInNul) {
    // The length bounds the input: a name or text at its end is not read past it.
    std::string doc = "<a>xy</a>";
    Recorder r;
    EXPECT_FALSE(r.parse(doc.data(), int32_t(doc.size()) - 1));
    EXPECT_TRUE(r.parse(doc.data(), int32_t(doc.size())));
}

} // namespace
