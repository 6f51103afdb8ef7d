// The class library's fixed instance layouts: fields are laid out in declaration order after
// the superclass's, 2 words for J and D and 1 for every other type. The VM reads these words.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/jvm/layout_words.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Layout {
    std::string super;
    std::vector<std::pair<std::string, std::string>> fields; // instance fields: name, descriptor
};

struct Reader {
    const Bytes& b;
    size_t at = 0;
    uint32_t u1() { return b.at(at++); }
    uint32_t u2() {
        uint32_t v = u1() << 8;
        return v | u1();
    }
    uint32_t u4() {
        uint32_t v = u2() << 16;
        return v | u2();
    }
};

Layout read_layout(const std::string& name) {
    std::ifstream in(std::string(JAVALIB_CLASSES_DIR) + "/" + name + ".class", std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Layout l;
    if (b.empty()) return l;
    Reader r{b};
    r.at = 8;
    uint32_t count = r.u2();
    std::vector<std::string> utf8(count);
    std::vector<uint32_t> class_name(count);
    for (uint32_t i = 1; i < count; i++) {
        uint32_t tag = r.u1();
        if (tag == 1) {
            uint32_t n = r.u2();
            utf8[i].assign(b.begin() + long(r.at), b.begin() + long(r.at + n));
            r.at += n;
        } else if (tag == 7) {
            class_name[i] = r.u2();
        } else if (tag == 8) {
            r.u2();
        } else if (tag == 5 || tag == 6) {
            r.at += 8;
            i++;
        } else {
            r.at += 4;
        }
    }
    r.u2();
    r.u2();
    uint32_t super = r.u2();
    if (super) l.super = utf8[class_name[super]];
    r.at += 2 * r.u2();
    uint32_t fields = r.u2();
    for (uint32_t f = 0; f < fields; f++) {
        uint32_t flags = r.u2();
        std::string n = utf8[r.u2()], d = utf8[r.u2()];
        if (!(flags & 0x8)) l.fields.push_back({n, d});
        uint32_t attributes = r.u2();
        for (uint32_t a = 0; a < attributes; a++) {
            r.u2();
            r.at += r.u4();
        }
    }
    return l;
}

// Word of a field from the start of the instance data, or -1.
int word_of(const std::string& cls, const std::string& field) {
    std::vector<Layout> chain;
    for (std::string c = cls; !c.empty();) {
        chain.push_back(read_layout(c));
        c = chain.back().super;
    }
    int word = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        bool own = it == chain.rend() - 1;
        for (auto& [n, d] : it->fields) {
            if (own && n == field) return word;
            word += (d == "J" || d == "D") ? 2 : 1;
        }
    }
    return -1;
}

int instance_words(const std::string& cls) {
    std::vector<Layout> chain;
    for (std::string c = cls; !c.empty();) {
        chain.push_back(read_layout(c));
        c = chain.back().super;
    }
    int words = 0;
    for (const Layout& l : chain)
        for (auto& [n, d] : l.fields)
            words += (d == "J" || d == "D") ? 2 : 1;
    return words;
}

TEST(ClassLibraryLayout, WordsTheVmReads) {
    for (const LayoutWord& c : kLayoutWords)
        EXPECT_EQ(word_of(c.cls, c.field), c.word) << c.cls << "." << c.field;
    // a JProc is the group of its threads, and its name is its second word
    EXPECT_EQ(read_layout("com/veltra/jproc/JProc").super, "java/lang/ThreadGroup");
    EXPECT_EQ(read_layout("com/veltra/jproc/JProcThread").super, "java/lang/Thread");
    // the class block is the instance data of a Class: it declares nothing of its own
    EXPECT_EQ(instance_words("java/lang/Class"), 0);
    EXPECT_EQ(instance_words("java/lang/Object"), 0);
    EXPECT_EQ(instance_words("java/lang/Long"), 2);
    EXPECT_EQ(instance_words("java/lang/Double"), 2);
}

} // namespace
