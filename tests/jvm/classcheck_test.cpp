// The class-file checker: the class library passes, each defect gives its code and message, and
// damaged files give an error, never a crash.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "jvm/runtime/classcheck.h"
#include "jvm/runtime/javaid.h"
#include "sim/sim.h"
#include "tests/jvm/classfile_writer.h"

namespace {

struct Outcome {
    s32 code;
    std::string message;
    ClassFileCounts counts;
};

Outcome check(const Bytes& file, const char* expected = nullptr, bool skip = false,
              bool relaxed = false) {
    Outcome o{};
    char message[200];
    memset(message, 'x', sizeof message);
    o.code = vm_checkClassFormat(expected, file.data(), u32(file.size()), &o.counts, message,
                                 sizeof message, skip, relaxed);
    o.message = message;
    return o;
}

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes test_class(const std::string& name) {
    Bytes b = read_file(std::string(TEST_CLASSES_DIR) + "/" + name + ".class");
    EXPECT_FALSE(b.empty()) << name;
    return b;
}

void list_classes(const std::string& dir, const std::string& prefix,
                  std::vector<std::string>* out) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        if (e->d_type == DT_DIR)
            list_classes(dir + "/" + n, prefix + n + "/", out);
        else if (n.size() > 6 && n.substr(n.size() - 6) == ".class")
            out->push_back(prefix + n.substr(0, n.size() - 6));
    }
    closedir(d);
}

class ClassCheck : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { sim::host_init(); }
    void TearDown() override { vm_setProcessFlagsSource(nullptr); }
};

// A small valid class: one field, a constructor with a line table, an interface.
ClassFileWriter valid_writer() {
    ClassFileWriter w;
    w.named("a/C");
    w.interfaces.push_back(w.cls("java/lang/Runnable"));
    w.fields.push_back(w.member(0x2, "count", "I"));
    uint16_t init = w.member_ref(10, "java/lang/Object", "<init>", "()V");
    Bytes body{0x2a, 0xb7, uint8_t(init >> 8), uint8_t(init), 0xb1};
    Bytes lines = u2(1) + u2(0) + u2(7);
    w.methods.push_back(w.member(
        0x1, "<init>", "()V",
        {w.attribute("Code", w.code(1, 1, body, {w.attribute("LineNumberTable", lines)}))}));
    w.methods.push_back(
        w.member(0x1, "run", "()V", {w.attribute("Code", w.code(0, 1, Bytes{0xb1}))}));
    w.attributes.push_back(w.attribute("SourceFile", u2(w.utf8("C.java"))));
    return w;
}

TEST_F(ClassCheck, EveryClassOfTheLibraryPassesAllChecks) {
    std::vector<std::string> names;
    list_classes(JAVALIB_CLASSES_DIR, "", &names);
    ASSERT_GT(names.size(), 80u);
    for (const std::string& name : names) {
        Bytes b = read_file(std::string(JAVALIB_CLASSES_DIR) + "/" + name + ".class");
        ASSERT_EQ(b[6] * 256 + b[7], 48) << name; // major 48, minor 0
        ASSERT_EQ(b[4] * 256 + b[5], 0) << name;
        Outcome o = check(b, name.c_str());
        EXPECT_EQ(o.code, kClassOk) << name << ": " << o.message;
        EXPECT_EQ(o.message, "") << name;
    }
}

TEST_F(ClassCheck, LaterPlatformClassIsRefused) {
    Outcome o = check(test_class("release7/t/Later"));
    EXPECT_EQ(o.code, kClassBadVersion);
    EXPECT_EQ(o.message, "Unsupported major.minor version 51.0");
    o = check(test_class("release7/t/Later"), "t/Later");
    EXPECT_EQ(o.message, "t/Later (Unsupported major.minor version 51.0)");
}

TEST_F(ClassCheck, VersionBounds) {
    struct Case {
        u16 major, minor;
        s32 code;
    } cases[] = {{45, 0, 0},  {45, 3, 0},  {46, 0, 0},  {47, 65535, 0}, {48, 0, 0},
                 {48, 1, -3}, {44, 0, -3}, {49, 0, -3}, {0, 0, -3},     {65535, 65535, -3}};
    for (const Case& c : cases) {
        ClassFileWriter w = valid_writer();
        if (c.major == 45 && c.minor <= 2) continue; // the short Code form: see below
        w.major = c.major;
        w.minor = c.minor;
        Outcome o = check(w.bytes());
        EXPECT_EQ(o.code, c.code) << c.major << "." << c.minor << " " << o.message;
        char text[64];
        snprintf(text, sizeof text, "Unsupported major.minor version %d.%d", c.major, c.minor);
        if (c.code == -3) {
            EXPECT_EQ(o.message, text);
        }
        // the same version patched into an assembled class
        Bytes b = test_class("t/Valid");
        b[4] = uint8_t(c.minor >> 8);
        b[5] = uint8_t(c.minor);
        b[6] = uint8_t(c.major >> 8);
        b[7] = uint8_t(c.major);
        o = check(b, "t/Valid");
        EXPECT_EQ(o.code, c.code) << c.major << "." << c.minor << " " << o.message;
        if (c.code == -3) {
            EXPECT_EQ(o.message, "t/Valid (" + std::string(text) + ")");
        }
    }
}

TEST_F(ClassCheck, OldestVersionsUseTheShortCodeForm) {
    ClassFileWriter w;
    w.named("a/Old");
    w.major = 45;
    w.minor = 2;
    // max_stack, max_locals one byte each, code_length 16 bits
    Bytes code{0, 1, 0, 1, 0xb1, 0, 0, 0, 0};
    w.methods.push_back(w.member(0x1, "m", "()V", {w.attribute("Code", code)}));
    Outcome o = check(w.bytes());
    EXPECT_EQ(o.code, 0) << o.message;
    EXPECT_EQ(o.counts.code, 4u);
    w.minor = 3; // now read as 16/16/32 bits: the sizes no longer fit the attribute
    EXPECT_EQ(check(w.bytes()).code, kClassFormatError);
}

TEST_F(ClassCheck, AssembledDefects) {
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"t/FieldAccess", "Illegal field modifiers: 0x3"},
        {"t/FieldFinalVolatile", "Illegal field modifiers: 0x50"},
        {"t/InterfaceField", "Illegal field modifiers: 0x9"},
        {"t/MethodAccess", "Illegal method modifiers: 0x3"},
        {"t/AbstractFinal", "Illegal method modifiers: 0x411"},
        {"t/InterfaceMethodBody", "Illegal method modifiers: 0x1"},
        {"t/InitReturnsInt", "Method \"<init>\" has illegal signature \"()I\""},
        {"t/RepeatedMethod", "Repetitive method name/signature"},
        {"t/RepeatedField", "Repetitive field name/signature"},
        {"t/CodeInAbstract", "Code attribute in native or abstract methods"},
        {"t/LocalsTooFew", "Arguments can't fit into locals"},
        {"t/RepeatedInterface", "Repetitive interface name"},
    };
    for (const Case& c : cases) {
        Outcome o = check(test_class(c.file));
        EXPECT_EQ(o.code, kClassFormatError) << c.file;
        EXPECT_EQ(o.message, c.message) << c.file;
        o = check(test_class(c.file), c.file);
        EXPECT_EQ(o.message, std::string(c.file) + " (" + c.message + ")");
    }
}

TEST_F(ClassCheck, AssembledClassesPassAndAreCounted) {
    Outcome o = check(test_class("t/Valid"), "t/Valid");
    ASSERT_EQ(o.code, 0) << o.message;
    EXPECT_EQ(o.counts.methods, 2u);
    EXPECT_EQ(o.counts.static_final_words, 2u);
    EXPECT_EQ(o.counts.exceptions, 1u);
    EXPECT_EQ(o.counts.lines, 1u);
    EXPECT_EQ(o.counts.code, 4u + 8u); // 5 and 4 bytes, each rounded up to 4

    // public static final <clinit>()V is the static initialiser; <clinit>(I)V an ordinary method
    o = check(test_class("t/Initialisers"));
    ASSERT_EQ(o.code, 0) << o.message;
    EXPECT_EQ(o.counts.fields, 4u);
    EXPECT_EQ(o.counts.static_words, 2u);       // a J
    EXPECT_EQ(o.counts.static_final_words, 3u); // I and D
    EXPECT_EQ(o.counts.clinit_code, 8u);        // lconst_1, putstatic, return: 5 bytes
    EXPECT_EQ(o.counts.code, 4u + 8u);          // return; aload_0 invokespecial return
    EXPECT_EQ(o.counts.methods, 3u);
}

TEST_F(ClassCheck, WrongNameHoldsEvenWhenChecksAreSkipped) {
    for (bool skip : {false, true}) {
        Outcome o = check(valid_writer().bytes(), "a/B", skip, skip);
        EXPECT_EQ(o.code, kClassWrongName);
        EXPECT_EQ(o.message, "a/B (wrong name: a/C)");
    }
}

// A defect made with the writer, and the message it must give.
struct Defect {
    const char* what;
    std::function<void(ClassFileWriter&)> make;
    const char* message;
};

Bytes with_code_attribute(ClassFileWriter& w, const std::vector<Bytes>& sub, uint16_t locals = 1,
                          Bytes body = Bytes{0xb1, 0, 0, 0}) {
    return w.member(0x1, "m", "()V", {w.attribute("Code", w.code(1, locals, body, sub))});
}

TEST_F(ClassCheck, WrittenDefects) {
    const Defect defects[] = {
        {"bad magic",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.major = 0;
         },
         nullptr},
        {"zero pool count", [](ClassFileWriter& w) { w.pool_count = 0; },
         "Illegal constant pool size"},
        {"raw zero byte",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.raw_utf8({'a', 0, 'b'});
         },
         "Illegal UTF8 string in constant pool"},
        {"stray continuation",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.raw_utf8({0x80});
         },
         "Illegal UTF8 string in constant pool"},
        {"four-byte form",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.raw_utf8({0xF0, 0x80, 0x80, 0x80});
         },
         "Illegal UTF8 string in constant pool"},
        {"cut sequence",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.raw_utf8({'a', 0xE0, 0x80});
         },
         "Illegal UTF8 string in constant pool"},
        {"long in last slot",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.raw_entry({5, 0, 0, 0, 0, 0, 0, 0, 1});
         },
         "Invalid constant pool entry"},
        {"tag 2",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.raw_entry({2, 0, 0});
         },
         "Illegal constant pool type"},
        {"tag 15",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.raw_entry({15, 1, 0, 1});
         },
         "Illegal constant pool type"},
        {"class to integer",
         [](ClassFileWriter& w) {
             w.named("a/C");
             uint16_t i = w.integer(1);
             w.raw_entry({7, 0, uint8_t(i)});
         },
         "Bad index in constant pool #6"},
        {"string index 0",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.raw_entry({8, 0, 0});
         },
         "Bad index in constant pool #5"},
        {"fieldref to utf8",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.raw_entry({9, 0, 1, 0, 1});
         },
         "Bad index in constant pool #5"},
        {"name-and-type out of range",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.raw_entry({12, 0, 1, 0, 99});
         },
         "Bad index in constant pool #5"},
        {"name-and-type to class",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.raw_entry({12, 0, 1, 0, 2});
         },
         "Bad index in constant pool."},
        {"class name with a dot", [](ClassFileWriter& w) { w.named("a.C"); },
         "Illegal Class name \"a.C\""},
        {"class name with //", [](ClassFileWriter& w) { w.named("a//C"); },
         "Illegal Class name \"a//C\""},
        {"field name with slash",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.member_ref(9, "a/C", "x/y", "I");
         },
         "Illegal Field name \"x/y\""},
        {"field name digit first",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.fields.push_back(w.member(0, "1x", "I"));
         },
         "Illegal Field name \"1x\""},
        {"methodref to <clinit>",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.member_ref(10, "a/C", "<clinit>", "()V");
         },
         "Illegal Method name \"<clinit>\""},
        {"declared method <foo>",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.methods.push_back(w.member(0x401, "<foo>", "()V"));
         },
         "Illegal Method name \"<foo>\""},
        {"flags above the method mask are dropped from the message",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.methods.push_back(w.member(0x12C3, "m", "()V"));
         },
         "Illegal method modifiers: 0x3"},
        {"field of void",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.fields.push_back(w.member(0, "f", "V"));
         },
         "Field \"f\" has illegal signature \"V\""},
        {"field of L;",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.fields.push_back(w.member(0, "f", "L;"));
         },
         "Field \"f\" has illegal signature \"L;\""},
        {"method without (",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.member_ref(10, "a/C", "m", "V");
         },
         "Method \"m\" has illegal signature \"V\""},
        {"method with trailing bytes",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.member_ref(11, "a/I", "m", "()VV");
         },
         "Method \"m\" has illegal signature \"()VV\""},
        {"final abstract class",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.access = 0x411;
         },
         "Illegal class modifiers: 0x411"},
        {"final interface",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.access = 0x610;
         },
         "Illegal class modifiers: 0x610"},
        {"this class not a class",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.this_class = 1;
         },
         "Illegal constant pool index"},
        {"array as this class", [](ClassFileWriter& w) { w.named("[La/C;"); }, "Bad name"},
        {"no superclass", [](ClassFileWriter& w) { w.named("a/C", ""); }, "Bad superclass index"},
        {"superclass out of range",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.super_class = 200;
         },
         "Superclass name has bad constant pool index"},
        {"superclass a utf8",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.super_class = 1;
         },
         "Superclass name has bad constant type"},
        {"array superclass", [](ClassFileWriter& w) { w.named("a/C", "[I"); },
         "Bad superclass name"},
        {"interface index 0",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.interfaces.push_back(0);
         },
         "Interface name has bad constant pool index"},
        {"array interface",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.interfaces.push_back(w.cls("[I"));
         },
         "Bad interface name"},
        {"field name index 0",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.fields.push_back(u2(0) + u2(0) + u2(0) + u2(0));
         },
         "Illegal constant pool index"},
        {"value of wrong size",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.fields.push_back(
                 w.member(0x18, "X", "I", {w.attribute("ConstantValue", Bytes{0, 1, 2})}));
         },
         "Wrong size for VALUE attribute"},
        {"two values",
         [](ClassFileWriter& w) {
             w.named("a/C");
             uint16_t v = w.integer(1);
             Bytes a = w.attribute("ConstantValue", u2(v));
             w.fields.push_back(w.member(0x18, "X", "I", {a, a}));
         },
         "Multiple ConstantValue attributes"},
        {"value index 0",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.fields.push_back(w.member(0x18, "X", "I", {w.attribute("ConstantValue", u2(0))}));
         },
         "Bad initial value"},
        {"int from string",
         [](ClassFileWriter& w) {
             w.named("a/C");
             uint16_t v = w.string("s");
             w.fields.push_back(w.member(0x18, "X", "I", {w.attribute("ConstantValue", u2(v))}));
         },
         "Bad index into constant pool"},
        {"long from int",
         [](ClassFileWriter& w) {
             w.named("a/C");
             uint16_t v = w.integer(1);
             w.fields.push_back(w.member(0x18, "X", "J", {w.attribute("ConstantValue", u2(v))}));
         },
         "Bad index into constant pool"},
        {"object from string",
         [](ClassFileWriter& w) {
             w.named("a/C");
             uint16_t v = w.string("s");
             w.fields.push_back(
                 w.member(0x18, "X", "Ljava/lang/Object;", {w.attribute("ConstantValue", u2(v))}));
         },
         "Bad string initial value"},
        {"array from int",
         [](ClassFileWriter& w) {
             w.named("a/C");
             uint16_t v = w.integer(1);
             w.fields.push_back(w.member(0x18, "X", "[I", {w.attribute("ConstantValue", u2(v))}));
         },
         "Unable to set initial value"},
        {"255 int arguments",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.methods.push_back(w.member(0x101, "m", "(" + std::string(255, 'I') + ")V"));
         },
         "Too many arguments in signature"},
        {"two Code attributes",
         [](ClassFileWriter& w) {
             w.named("a/C");
             Bytes c = w.attribute("Code", w.code(0, 1, Bytes{0xb1}));
             w.methods.push_back(w.member(0x1, "m", "()V", {c, c}));
         },
         "Multiple Code attributes"},
        {"code of 65536 bytes",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.methods.push_back(with_code_attribute(w, {}, 1, Bytes(65536, 0)));
         },
         "Code of a method longer than 65535 bytes"},
        {"line beyond code",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.methods.push_back(
                 with_code_attribute(w, {w.attribute("LineNumberTable", u2(1) + u2(4) + u2(1))}));
         },
         "Invalid pc in line number table"},
        {"line table too long",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.methods.push_back(
                 with_code_attribute(w, {w.attribute("LineNumberTable", u2(0) + u2(0))}));
         },
         "Line number table has wrong length"},
        {"local beyond code",
         [](ClassFileWriter& w) {
             w.named("a/C");
             uint16_t n = w.utf8("this"), d = w.utf8("La/C;");
             w.methods.push_back(with_code_attribute(
                 w, {w.attribute("LocalVariableTable",
                                 u2(1) + u2(1) + u2(4) + u2(n) + u2(d) + u2(0))}));
         },
         "Invalid start_pc/length in local var table"},
        {"local name not utf8",
         [](ClassFileWriter& w) {
             w.named("a/C");
             uint16_t d = w.utf8("La/C;");
             w.methods.push_back(with_code_attribute(
                 w, {w.attribute("LocalVariableTable",
                                 u2(1) + u2(0) + u2(4) + u2(2) + u2(d) + u2(0))}));
         },
         "Local variable name has bad constant type"},
        {"local name illegal",
         [](ClassFileWriter& w) {
             w.named("a/C");
             uint16_t n = w.utf8("a;b"), d = w.utf8("I");
             w.methods.push_back(with_code_attribute(
                 w, {w.attribute("LocalVariableTable",
                                 u2(1) + u2(0) + u2(4) + u2(n) + u2(d) + u2(0))}));
         },
         "Illegal Variable name \"a;b\""},
        {"local table too long",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.methods.push_back(
                 with_code_attribute(w, {w.attribute("LocalVariableTable", u2(0) + u2(0))}));
         },
         "Local variables table has wrong length"},
        {"code attribute too long",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.methods.push_back(w.member(
                 0x1, "m", "()V", {w.attribute("Code", w.code(0, 1, Bytes{0xb1}) + Bytes{0})}));
         },
         "Code segment has wrong length"},
        {"two Exceptions attributes",
         [](ClassFileWriter& w) {
             w.named("a/C");
             Bytes e = w.attribute("Exceptions", u2(0));
             w.methods.push_back(w.member(0x401, "m", "()V", {e, e}));
         },
         "Multiple Exceptions attributes"},
        {"exception not a class",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.methods.push_back(
                 w.member(0x401, "m", "()V", {w.attribute("Exceptions", u2(1) + u2(1))}));
         },
         "Exception name has bad constant type"},
        {"exceptions too long",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.methods.push_back(
                 w.member(0x401, "m", "()V", {w.attribute("Exceptions", u2(0) + u2(0))}));
         },
         "Exceptions attribute has wrong length"},
        {"source of wrong size",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.attributes.push_back(w.attribute("SourceFile", Bytes{0}));
         },
         "Wrong size for VALUE attribute"},
        {"two sources",
         [](ClassFileWriter& w) {
             w.named("a/C");
             Bytes s = w.attribute("SourceFile", u2(w.utf8("C.java")));
             w.attributes = {s, s};
         },
         "Multiple SourceFile attributes"},
        {"two inner-class tables",
         [](ClassFileWriter& w) {
             w.named("a/C");
             Bytes s = w.attribute("InnerClasses", u2(0));
             w.attributes = {s, s};
         },
         "Multiple InnerClasses attributes"},
        {"inner index not a class",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.attributes.push_back(
                 w.attribute("InnerClasses", u2(1) + u2(1) + u2(0) + u2(0) + u2(0)));
         },
         "inner_class_info_index has bad constant type"},
        {"outer index out of range",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.attributes.push_back(
                 w.attribute("InnerClasses", u2(1) + u2(2) + u2(99) + u2(0) + u2(0)));
         },
         "outer_class_info_index has bad constant pool index"},
        {"inner name not utf8",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.attributes.push_back(
                 w.attribute("InnerClasses", u2(1) + u2(2) + u2(0) + u2(2) + u2(0)));
         },
         "inner_name_index has bad constant type"},
        {"inner is outer",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.attributes.push_back(
                 w.attribute("InnerClasses", u2(1) + u2(2) + u2(2) + u2(0) + u2(0)));
         },
         "Class is both outer and inner class"},
        {"inner final abstract",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.attributes.push_back(
                 w.attribute("InnerClasses", u2(1) + u2(2) + u2(0) + u2(0) + u2(0xC10)));
         },
         "Illegal class modifiers: 0xC10"},
    };
    for (const Defect& d : defects) {
        ClassFileWriter w;
        d.make(w);
        Bytes b = w.bytes();
        if (!d.message) b[0] = 0; // a bad magic number
        Outcome o = check(b);
        EXPECT_EQ(o.code, kClassFormatError) << d.what;
        EXPECT_EQ(o.message, d.message ? d.message : "Bad magic number") << d.what;
    }
}

TEST_F(ClassCheck, EdgesThatPass) {
    const Defect passing[] = {
        {"pool count 1", [](ClassFileWriter&) {}, nullptr}, // see below: no this class
        {"two-byte NUL",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.raw_utf8({0xC0, 0x80});
         },
         nullptr},
        {"255 dimensions",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.fields.push_back(w.member(0, "f", std::string(255, '[') + "I"));
         },
         nullptr},
        {"254 int arguments",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.methods.push_back(w.member(0x101, "m", "(" + std::string(254, 'I') + ")V"));
         },
         nullptr},
        {"127 long arguments, static",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.methods.push_back(w.member(0x109, "m", "(" + std::string(127, 'J') + ")V"));
         },
         nullptr},
        {"code of 65535 bytes",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.methods.push_back(with_code_attribute(w, {}, 1, Bytes(65535, 0)));
         },
         nullptr},
        {"identifier letters",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.fields.push_back(w.member(0, "\xc3\xa9t\xc3\xa9_$1", "I"));
         },
         nullptr},
        {"trailing slash", [](ClassFileWriter& w) { w.named("a/C/"); }, nullptr},
        {"object class without superclass",
         [](ClassFileWriter& w) { w.named("java/lang/Object", ""); }, nullptr},
        {"non-static value skipped",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.fields.push_back(
                 w.member(0x10, "X", "[I", {w.attribute("ConstantValue", Bytes{1, 2, 3})}));
         },
         nullptr},
        {"string constant",
         [](ClassFileWriter& w) {
             w.named("a/C");
             uint16_t v = w.string("s");
             w.fields.push_back(
                 w.member(0x18, "S", "Ljava/lang/String;", {w.attribute("ConstantValue", u2(v))}));
         },
         nullptr},
        {"long constant",
         [](ClassFileWriter& w) {
             w.named("a/C");
             uint16_t v = w.long_value(1);
             w.fields.push_back(w.member(0x18, "L", "J", {w.attribute("ConstantValue", u2(v))}));
         },
         nullptr},
        {"synthetic and enum bits of a field are dropped",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.fields.push_back(w.member(0x5021, "f", "I"));
         },
         nullptr},
        {"unknown attributes",
         [](ClassFileWriter& w) {
             w.named("a/C");
             w.attributes.push_back(w.attribute("Whatever", Bytes(9, 7)));
         },
         nullptr},
    };
    for (const Defect& d : passing) {
        ClassFileWriter w;
        d.make(w);
        if (w.this_class == 0) continue;
        Outcome o = check(w.bytes());
        EXPECT_EQ(o.code, 0) << d.what << ": " << o.message;
    }
    // 256 dimensions and 256 '[' in a class name are refused
    ClassFileWriter w;
    w.named("a/C");
    w.fields.push_back(w.member(0, "f", std::string(256, '[') + "I"));
    EXPECT_EQ(check(w.bytes()).message, "Field \"f\" has illegal signature \"" +
                                            std::string(93, '[') + std::string(6, '[') + "\"");
}

TEST_F(ClassCheck, InterfaceWithoutAbstractDependsOnTheProcessMode) {
    ClassFileWriter w;
    w.named("a/I");
    w.access = 0x201; // public interface, not abstract
    Bytes b = w.bytes();
    EXPECT_EQ(check(b).code, 0);
    vm_setProcessFlagsSource([]() -> u32 { return 0x20; });
    Outcome o = check(b);
    EXPECT_EQ(o.code, kClassFormatError);
    EXPECT_EQ(o.message, "Illegal class modifiers: 0x201");
    vm_setProcessFlagsSource([]() -> u32 { return 0x60; });
    EXPECT_EQ(check(b).code, 0);
}

TEST_F(ClassCheck, RelaxedAndSkippedChecks) {
    Bytes b = valid_writer().bytes();
    b.push_back(0);
    EXPECT_EQ(check(b).message, "Extra bytes at the end of the class file");
    EXPECT_EQ(check(b, nullptr, false, true).code, 0);

    // skip-checks drops name and modifier checks but keeps the structural ones
    ClassFileWriter w;
    w.named("a.C");
    w.fields.push_back(w.member(0x3, "1x", "V"));
    EXPECT_EQ(check(w.bytes()).code, kClassFormatError);
    EXPECT_EQ(check(w.bytes(), nullptr, true, false).code, 0);
    w.fields.push_back(w.member(0x3, "1x", "V"));
    EXPECT_EQ(check(w.bytes(), nullptr, true, false).message, "Repetitive field name/signature");
}

TEST_F(ClassCheck, ManyMembersUseTheHeapForDuplicates) {
    for (bool duplicate : {false, true}) {
        ClassFileWriter w;
        w.named("a/C");
        for (int i = 0; i < 300; i++)
            w.fields.push_back(
                w.member(0, "f" + std::to_string(duplicate && i == 299 ? 7 : i), "I"));
        Outcome o = check(w.bytes());
        EXPECT_EQ(o.code, duplicate ? kClassFormatError : 0) << o.message;
    }
}

TEST_F(ClassCheck, EveryTruncationIsReported) {
    std::vector<Bytes> files = {valid_writer().bytes(), test_class("t/Valid"),
                                test_class("t/Initialisers")};
    for (const Bytes& full : files) {
        ASSERT_EQ(check(full).code, 0);
        for (size_t n = 0; n < full.size(); n++) {
            Bytes part(full.begin(), full.begin() + long(n));
            Outcome o = check(part, nullptr, false, true);
            ASSERT_EQ(o.code, kClassFormatError) << n;
            ASSERT_EQ(o.message, "Truncated class file") << n;
        }
    }
}

TEST_F(ClassCheck, FlippedBytesNeverCrash) {
    std::vector<Bytes> files = {valid_writer().bytes(), test_class("t/Valid")};
    for (const Bytes& full : files) {
        for (size_t i = 0; i < full.size(); i++) {
            for (uint8_t mask : {0x01, 0x80, 0xFF}) {
                Bytes b = full;
                b[i] ^= mask;
                for (int mode = 0; mode < 3; mode++) {
                    Outcome o = check(b, "a/C", mode == 1, mode == 2);
                    ASSERT_GE(o.code, -4);
                    ASSERT_LE(o.code, 0);
                    ASSERT_LT(o.message.size(), 200u);
                    if (o.code == kClassFormatError || o.code == kClassBadVersion) {
                        ASSERT_FALSE(o.message.empty()) << i;
                    }
                }
            }
        }
    }
}

TEST_F(ClassCheck, LongMessagesAreCut) {
    ClassFileWriter w;
    std::string name = "a/" + std::string(400, 'x') + ".y";
    w.named(name);
    char small[24];
    ClassFileCounts counts;
    Bytes b = w.bytes();
    EXPECT_EQ(vm_checkClassFormat(nullptr, b.data(), u32(b.size()), &counts, small, sizeof small,
                                  false, false),
              kClassFormatError);
    EXPECT_EQ(std::string(small), std::string("Illegal Class name \"a/x"));
    Outcome o = check(b);
    EXPECT_EQ(o.message.size(), 199u);
}

} // namespace
