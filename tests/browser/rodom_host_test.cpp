// The read-only DOM: trees from text and compiled resources, the getters, text expansion and
// the block operations.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/common/xml/nq_rodom_blocks.h"
#include "ruda/port/types.h"
#include "tests/browser/ores_test_image.h"
#include "tests/browser/suite_fixture.h"
#include "tools/nqxml/nqxml.h"

namespace {

using Node = NqRODomNode;

class RODom : public Suite {
  protected:
    void TearDown() override {
        res_.reset();
        Suite::TearDown();
    }
    // A container that lives as long as the test (its count is given back in TearDown).
    ImageResources* resources() {
        if (!res_) res_.reset(new Holder);
        return res_->r;
    }
    struct Holder {
        ImageResources* r = new ImageResources;
        ~Holder() { r->Release(); }
    };
    std::unique_ptr<Holder> res_;
};

// The tree as "name(attr=value,...)[children]" with texts in quotes.
std::string shape(const Node* n) {
    std::string s;
    for (; n; n = word_ptr<const Node>(n->fNext)) {
        if (!s.empty()) s += " ";
        if (NqRODom::IsText(n)) {
            s += "'" + std::string(NqRODom::GetName(n)) + "'";
            continue;
        }
        s += NqRODom::GetName(n);
        if (NqRODom::GetAttrCount(n)) {
            s += "(";
            for (int32_t i = 0; i < NqRODom::GetAttrCount(n); i++) {
                const char* v;
                const char* a = NqRODom::GetAttrAt(n, i, &v);
                s += std::string(i ? "," : "") + a + "=" + v;
            }
            s += ")";
        }
        if (n->fChild) s += "[" + shape(word_ptr<const Node>(n->fChild)) + "]";
    }
    return s;
}

std::string shape(const NqRODom& dom) {
    return dom.valid() ? shape(dom.getRootNode()) : "<none>";
}

TEST_F(RODom, WhiteSpaceTextsWithAndWithoutTrimming) {
    const char doc[] = "<a> <b>\n x \r\n</b>\t<c/> </a>";
    NqRODom trimmed(doc, int32_t(strlen(doc)), nullptr, true);
    EXPECT_EQ(shape(trimmed), "a[b['x'] c]");
    NqRODom kept(doc, int32_t(strlen(doc)), nullptr, false);
    EXPECT_EQ(shape(kept), "a[' ' b['\n x \n'] '\t' c ' ']");
    NqRODom bad("<a><b></a>", 10, nullptr, true);
    EXPECT_FALSE(bad.valid());
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(RODom, EqualStringsShareOneCopy) {
    const char doc[] = "<a k='v'><a k='v'>v</a></a>";
    NqRODom dom(doc, int32_t(strlen(doc)), nullptr, true);
    const Node* root = dom.getRootNode();
    const Node* inner = NqRODom::FirstChild(root);
    EXPECT_EQ(NqRODom::GetName(root), NqRODom::GetName(inner));
    EXPECT_EQ(NqRODom::GetAttr(root, "k"), NqRODom::GetAttr(inner, "k"));
    EXPECT_EQ(NqRODom::GetAttr(root, "k"), NqRODom::GetName(NqRODom::FirstChild(inner)));
}

TEST_F(RODom, Navigation) {
    const char doc[] = "<r><x/>t1<y n='1'/><x n='2'/>t2</r>";
    NqRODom dom(doc, int32_t(strlen(doc)), nullptr, true);
    const Node* r = dom.getRootNode();
    EXPECT_STREQ(NqRODom::GetAttr(NqRODom::NextSibling(NqRODom::FirstChild(r, "x"), "x"), "n"),
                 "2");
    EXPECT_TRUE(NqRODom::IsText(NqRODom::FirstChild(r, "t1")));
    EXPECT_STREQ(NqRODom::GetName(NqRODom::findChildElement(r, nullptr)), "x");
    std::string names;
    NqRODom::ElementIterator all(&dom, r);
    while (const Node* e = all.Next())
        names += NqRODom::GetName(e);
    NqRODom::ElementIterator xs(&dom, r, "x");
    while (const Node* e = xs.Next())
        names += std::string("/") + NqRODom::GetName(e);
    NqRODom::TextIterator texts(&dom, r);
    while (const char* t = texts.next())
        names += std::string(" ") + t;
    EXPECT_EQ(names, "xyx/x/x t1 t2");
    EXPECT_EQ(NqRODom::GetAttrCount(NqRODom::FirstChild(r, "t1")), 0);
}

TEST_F(RODom, TypedGetters) {
    const char doc[] = "<e yes='YES' maybe='maybe' sb='onscreen' f='a,~b' three='1 2,3' "
                       "sc='1.5,-2' col='#ff0000' rescol='res:7' varcol='$(c)' vb='$(flag)' "
                       "s='res:0x10' vs='$(name)' vu='$(unset)' ints='$(list)' r0='res:0'/>";
    ImageResources* res = resources();
    const int32_t color = int32_t(0xFF00FF00);
    res->add(7, "", &color, 4);
    res->add(16, "string", "sixteen", 8); // with its NUL, as built
    NqRODom dom(doc, int32_t(strlen(doc)), res, true);
    const Node* e = dom.getRootNode();
    dom.fVariables.addBool("flag", true);
    dom.fVariables.addString("c", "#0000ff");
    dom.fVariables.addString("name", "Name");
    const int32_t list[5] = {10, 20, 30, 40, 50};
    dom.fVariables.addIntArray("list", 5, list);

    bool b = false;
    EXPECT_TRUE(dom.findBool(e, "yes", &b));
    EXPECT_TRUE(b);
    b = true;
    EXPECT_FALSE(dom.findBool(e, "maybe", &b));
    EXPECT_TRUE(b); // untouched
    b = false;
    EXPECT_TRUE(dom.findBool(e, "vb", &b));
    EXPECT_TRUE(b);
    EXPECT_EQ(NqRODom::findAttrList(e, "sb", "none,onscreen", ','), 1);
    EXPECT_EQ(NqRODom::findAttrList(e, "missing", "none,onscreen", ','), -1);
    uint32_t bits = 0x2 | 0x4;
    EXPECT_TRUE(NqRODom::GetAttrFlagChanges(e, "f", "a,b,c", ',', &bits));
    EXPECT_EQ(bits, 0x1u | 0x4u);
    EXPECT_FALSE(NqRODom::GetAttrFlagChanges(e, "missing", "a,b,c", ',', &bits));

    int32_t out[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(dom.getAttrInts(e, "three", nullptr, 1), 3);
    EXPECT_EQ(dom.getAttrInts(e, "three", out, 4), 0);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(dom.getAttrInts(e, "three", out, 2), 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], -1);
    // A variable's array gives at most n values.
    EXPECT_EQ(dom.getAttrInts(e, "ints", out, 2), 2);
    EXPECT_EQ(out[1], 20);
    EXPECT_EQ(out[2], -1);
    EXPECT_EQ(dom.getAttrInts(e, "ints", nullptr, 1), 5);
    int32_t sc[2];
    EXPECT_EQ(dom.getAttrScalars(e, "sc", sc, 2), 2);
    EXPECT_EQ(sc[0], 0x18000);
    EXPECT_EQ(sc[1], -0x20000);
    EXPECT_EQ(dom.getAttrScalars(e, "sc", nullptr, 0), 2);

    NqColor c = 0;
    EXPECT_TRUE(dom.getAttrColor(e, "col", &c));
    EXPECT_EQ(c, 0xFFFF0000u);
    EXPECT_TRUE(dom.getAttrColor(e, "rescol", &c));
    EXPECT_EQ(c, 0xFF00FF00u);
    EXPECT_TRUE(dom.getAttrColor(e, "varcol", &c));
    EXPECT_EQ(c, 0xFF0000FFu);

    NqString s;
    EXPECT_TRUE(dom.findString(e, "s", &s));
    EXPECT_TRUE(s.equalsCString("sixteen"));
    EXPECT_TRUE(dom.findString(e, "vs", &s));
    EXPECT_TRUE(s.equalsCString("Name"));
    EXPECT_TRUE(dom.findString(e, "vu", &s));
    EXPECT_TRUE(s.isEmpty());
    EXPECT_TRUE(dom.findString(e, "three", &s));
    EXPECT_TRUE(s.equalsCString("1 2,3"));
    EXPECT_FALSE(dom.findString(e, "r0", &s));
    EXPECT_FALSE(dom.findString(e, "missing", &s));
    uint32_t id = 0;
    EXPECT_TRUE(dom.getAttrResID(e, "s", &id));
    EXPECT_EQ(id, 16u);
    EXPECT_FALSE(dom.getAttrResID(e, "r0", &id));
    EXPECT_EQ(dom.getAttrImage(e, "col"), nullptr);
    EXPECT_EQ(new_asserts(), 0u);

    // Without resources a "res:" value is reported and fails.
    NqRODom bare(doc, int32_t(strlen(doc)), nullptr, true);
    EXPECT_FALSE(bare.findString(bare.getRootNode(), "s", &s));
    EXPECT_EQ(new_asserts(), 1u);
}

// A colour attribute reads the graphics module's colour literals: opaque unless the literal
// gives its alpha, whole texts only, the same literals through a variable.
TEST_F(RODom, ColourAttributesReadTheGraphicsLiterals) {
    const struct {
        const char* text;
        bool ok;
        NqColor colour;
    } cases[] = {
        {"#ff0000", true, 0xFFFF0000u},
        {"#F00", true, 0xFFFF0000u},
        {"#80ff0000", true, 0x80FF0000u},
        {"  navy ", true, 0xFF000080u},
        {"RGB(0, 128, 300)", true, 0xFF0080FFu},
        {"rgb(0%, 50%, 100%)", true, 0xFF0080FFu},
        {"ff0000", false, 0},   // a bare number is no literal
        {"#e0", false, 0},      // nor two digits
        {"red blue", false, 0}, // nor a literal with more after it
        {"rgb(1,2,3)x", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        std::string doc = std::string("<e col='") + c.text + "' var='$(v)'/>";
        NqRODom dom(doc.c_str(), int32_t(doc.size()), resources(), true);
        dom.fVariables.addString("v", c.text);
        for (const char* name : {"col", "var"}) {
            NqColor got = 0x12345678;
            EXPECT_EQ(dom.getAttrColor(dom.getRootNode(), name, &got), c.ok)
                << c.text << " " << name;
            EXPECT_EQ(got, c.ok ? c.colour : 0x12345678u) << c.text << " " << name;
        }
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(RODom, TextExpansion) {
    ImageResources* res = resources();
    res->add(5, "string", "five", 5);
    res->add(6, "string", "$(v)[res:5]", 12);
    NqMetaData vars;
    vars.addString("v", "V");
    vars.addString("abcdefghijklmnopqrstuvwxyz01234", "thirty-one");
    struct {
        const char* in;
        const char* out; // nil: no reference, output untouched
    } cases[] = {
        {"plain", nullptr},
        {"a[res:5]b", "afiveb"},
        {"[res:0x5][res:6]", "five$(v)[res:5]"}, // inserted text is not scanned again
        {"[res:0]", "[res:0]"},
        {"[res:5", "[res:5"},
        {"[res:99]", "invalid resource id specified in content"},
        {"x$(unset)y", "xy"},
        {"$(v)$(v", "V$(v"},
        {"$v $(v)", "$v V"},
        {"$(abcdefghijklmnopqrstuvwxyz01234)", "thirty-one"},
        {"$(abcdefghijklmnopqrstuvwxyz012345)", "$(abcdefghijklmnopqrstuvwxyz012345)"},
    };
    for (auto& c : cases) {
        NqString out("keep");
        bool changed = NqRODom::ExpandText(c.in, int32_t(strlen(c.in)), &vars, res, &out);
        EXPECT_EQ(changed, c.out != nullptr) << c.in;
        EXPECT_STREQ(out.text(), c.out ? c.out : "keep") << c.in;
    }
    // Texts of a tree built with resources are expanded; attributes are not.
    const char doc[] = "<a t='[res:5]'>[res:5] and $(v)</a>";
    NqRODom dom;
    dom.fVariables.addString("v", "vee");
    ASSERT_TRUE(dom.parseText(doc, int32_t(strlen(doc)), res, true));
    EXPECT_EQ(shape(dom), "a(t=[res:5])['five and vee']");
}

TEST_F(RODom, SubtreeCopyReversesAttributesAndDropsTexts) {
    const char doc[] = "<r><e x='1' y='2'>text<f a='b'>t</f></e></r>";
    NqRODom dom(doc, int32_t(strlen(doc)), nullptr, true);
    const Node* e = NqRODom::FirstChild(dom.getRootNode());
    NqRODom copy(dom, e, resources(), true);
    EXPECT_EQ(shape(copy), "e(y=2,x=1)[f(a=b)]");
    EXPECT_EQ(copy.GetResources(), resources());
}

// Compiled resources: the form nqxml writes, loaded back, and damaged forms refused.
class Compiled : public RODom {
  protected:
    std::string compile(const char* doc, bool trim) {
        NqRODom dom(doc, int32_t(strlen(doc)), nullptr, trim);
        EXPECT_TRUE(dom.valid());
        return nqxml_compile(dom);
    }
    bool load(NqRODom* dom, const std::string& bytes) {
        ImageResources* res = resources();
        res->add(1, "application/x-compiled-xml", bytes.data(), int32_t(bytes.size()));
        return dom->loadResource(res, 1);
    }
};

const char kDoc[] = "<view id='main' skin='blue'><title>[res:5]</title>\n"
                    "<list><item n='1'/>  <item n='2'>two</item></list></view>";

TEST_F(Compiled, LoadsTheTreeItWasMadeFrom) {
    resources()->add(5, "string", "Five", 5);
    for (bool trim : {true, false}) {
        NqRODom text(kDoc, int32_t(strlen(kDoc)), nullptr, trim);
        std::string bytes = compile(kDoc, trim);
        NqRODom dom;
        ASSERT_TRUE(load(&dom, bytes));
        // The compiled texts are expanded with the resources at the load.
        std::string want = shape(text);
        want.replace(want.find("[res:5]"), 7, "Five");
        EXPECT_EQ(shape(dom), want);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Compiled, TextResourcesAreParsedTrimmed) {
    ImageResources* res = resources();
    res->add(2, "text/xml", kDoc, int32_t(strlen(kDoc)));
    NqRODom dom(res, 2);
    NqRODom trimmed(kDoc, int32_t(strlen(kDoc)), nullptr, true);
    // Texts are expanded with the resources (resource 5 is missing here).
    std::string want = shape(trimmed);
    want.replace(want.find("[res:5]"), 7, "invalid resource id specified in content");
    EXPECT_EQ(shape(dom), want);
    EXPECT_EQ(res->locks(), 0);
}

// A compressed text resource whose stream does not inflate: its lock fails, and what was not
// locked is not unlocked.
TEST_F(Compiled, TextThatDoesNotInflateIsNotUnlocked) {
    std::vector<uint8_t> image = ores_test_image({{2, "/text/xml", kDoc}});
    image[image.size() - 24] ^= 0x5A; // inside the deflate stream, before the id table
    const NqResImage record{image.data(), uint32_t(image.size())};
    NqResources* res = NqResourceFactory::OpenROM(&record);
    ASSERT_TRUE(res);
    new_asserts();
    NqRODom dom;
    EXPECT_FALSE(dom.loadResource(res, 2));
    // The failed inflation and the missing bytes; no "Cannot unlock resource" report.
    EXPECT_EQ(new_asserts(), 2u);
    res->Release();
}

TEST_F(Compiled, DamagedResourcesLoadNothing) {
    const std::string good = compile(kDoc, true);
    auto word = [](std::string s, size_t at, uint32_t w) {
        memcpy(&s[at], &w, 4);
        return s;
    };
    const size_t n = good.size();
    uint32_t base;
    memcpy(&base, &good[n - 4], 4);
    struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", std::string()},
        {"only the signature", std::string("litl\0\0\0\0", 8)},
        {"size not a multiple of 4", good + "x"},
        {"no signature", word(good, n - 8, 0x6C74696D)},
        {"attribute count past the block", word(good, 12, 0x10000)},
        {"count below -1", word(good, 12, uint32_t(-2))},
        {"name before the strings", word(good, 0, uint32_t(-int32_t(base)))},
        {"name past the end", word(good, 0, uint32_t(n))},
        {"name into the signature", word(good, 0, uint32_t(n - 8 - base))},
        {"base far away", word(good, n - 4, 0x80000000u)},
        {"root with a sibling", word(good, 4, 1)},
        {"string without its NUL",
         [&] {
             std::string s = good;
             for (size_t i = base; i < n - 8; i++)
                 if (!s[i]) s[i] = 'x';
             return s;
         }()},
    };
    for (auto& c : cases) {
        NqRODom dom;
        EXPECT_FALSE(load(&dom, c.bytes)) << c.what;
        EXPECT_FALSE(dom.valid()) << c.what;
        new_asserts();
    }
    // A text node with a child, and nesting deeper than the limit.
    std::string deep;
    for (int i = 0; i <= NqRODom::kMaxDepth; i++)
        deep += "<e>";
    for (int i = 0; i <= NqRODom::kMaxDepth; i++)
        deep += "</e>";
    NqRODom within(deep.data(), int32_t(deep.size()), nullptr, true);
    EXPECT_FALSE(within.valid()); // the parser's own bound
    std::string records;
    for (int i = 0; i <= NqRODom::kMaxDepth; i++) {
        uint32_t rec[4] = {0, 0, uint32_t(i < NqRODom::kMaxDepth), 0};
        records.append(reinterpret_cast<const char*>(rec), 16);
    }
    std::string tail("e\0\0\0litl", 8);
    uint32_t b = uint32_t(records.size());
    std::string blob = records + tail + std::string(reinterpret_cast<const char*>(&b), 4);
    NqRODom dom;
    EXPECT_FALSE(load(&dom, blob));
    // One level less loads.
    std::string shallow = records.substr(16) + tail;
    uint32_t b2 = uint32_t(records.size() - 16);
    shallow += std::string(reinterpret_cast<const char*>(&b2), 4);
    EXPECT_TRUE(load(&dom, shallow));
    uint32_t textWithChild[8] = {0, 0, 1, 0, 0, 0, 1, uint32_t(-1)};
    std::string t(reinterpret_cast<const char*>(textWithChild), 32);
    uint32_t b3 = 32;
    t += std::string("e\0\0\0", 4) + std::string(12, '\0') + std::string("litl", 4) +
         std::string(reinterpret_cast<const char*>(&b3), 4);
    EXPECT_FALSE(load(&dom, t));
    new_asserts();
}

TEST_F(RODom, BlockSizesAndRelocation) {
    NqRODomHeapNode text;
    text.fType = NqRODom::kText;
    text.fName = "t";
    EXPECT_EQ(NqRODomBlockSize(&text, false), 16);
    NqRODomHeapNode elem;
    elem.fName = "e";
    for (int i = 0; i < 3; i++)
        elem.fAttrs.Append(NqRODomPair{"a", "v"});
    EXPECT_EQ(NqRODomBlockSize(&elem, false), 40);

    const char doc[] = "<a x='1'><b>t</b><c y='2' z='3'/></a>";
    NqRODom dom(doc, int32_t(strlen(doc)), nullptr, true);
    Node* root = const_cast<Node*>(dom.getRootNode());
    std::vector<uint32_t> before(reinterpret_cast<uint32_t*>(root),
                                 reinterpret_cast<uint32_t*>(root) + 4 * 4 + 3 * 2);
    NqRODomRelocate(root, 0x1234);
    EXPECT_EQ(root->fName, before[0] + 0x1234);
    NqRODomRelocate(root, uint32_t(-0x1234));
    EXPECT_EQ(std::vector<uint32_t>(reinterpret_cast<uint32_t*>(root),
                                    reinterpret_cast<uint32_t*>(root) + before.size()),
              before);
    EXPECT_EQ(shape(dom), "a(x=1)[b['t'] c(y=2,z=3)]");

    // A text without references keeps its pointer.
    const Node* t = NqRODom::FirstChild(NqRODom::FirstChild(root, "b"));
    uint32_t word = t->fName;
    NqChunkPool pool;
    NqRODomExpandTexts(root, &pool, &dom.fVariables, resources());
    EXPECT_EQ(t->fName, word);
    EXPECT_EQ(pool.ChunkCount(), 0);
}

TEST_F(RODom, ChunkPool) {
    NqChunkPool pool(32);
    char* a = static_cast<char*>(pool.Alloc(10));
    char* b = static_cast<char*>(pool.Alloc(10));
    EXPECT_EQ(b, a + 10);
    EXPECT_EQ(pool.ChunkCount(), 1);
    pool.Alloc(100); // larger than the minimum: a chunk of its own, full at once
    EXPECT_EQ(pool.ChunkCount(), 2);
    pool.Alloc(1);
    EXPECT_EQ(pool.ChunkCount(), 3);
    EXPECT_STREQ(pool.CopyString("abcdef", 3), "abc");
    pool.Clear();
    EXPECT_EQ(pool.ChunkCount(), 0);
}

} // namespace
