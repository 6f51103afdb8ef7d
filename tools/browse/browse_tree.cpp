// browse fetch's trees of WBXML bodies. The walk is a loop over descriptors with an explicit
// stack of open elements; an element the body never ends is closed at the body's end.
#include "tools/browse/browse_tree.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "browser/engine/framework/wbxml/wml.h"

namespace {

struct DocType {
    const char* contentType;
    int32_t (*open)(WBXMLDoc* doc, const uint8_t* data, int32_t length);
};

const DocType kTypes[] = {
    {"application/vnd.wap.wmlc", WmlDocOpen},
};

const DocType* find_type(const std::string& contentType) {
    std::string bare = contentType.substr(0, contentType.find(';'));
    while (!bare.empty() && bare.back() == ' ')
        bare.pop_back();
    for (char& c : bare)
        c = char(tolower(static_cast<unsigned char>(c)));
    for (const DocType& t : kTypes)
        if (bare == t.contentType) return &t;
    return nullptr;
}

void escape_xml(const char* text, size_t n, std::string* out) {
    for (size_t i = 0; i < n; i++) {
        char c = text[i];
        switch (c) {
        case '&': *out += "&amp;"; break;
        case '<': *out += "&lt;"; break;
        case '>': *out += "&gt;"; break;
        case '"': *out += "&quot;"; break;
        default: *out += c;
        }
    }
}

// A variable reference as its source text.
std::string reference_text(WBXMLDoc* doc, WBXMLDesc node) {
    static const char* const kModes[] = {":escape", ":unesc", ":noesc"};
    uint8_t t = WBXMLDescToken(node);
    const char* name = WBXMLGetExtName(doc, node);
    if (t >= kWBXMLExt0 && t <= kWBXMLExt2) return std::string("$(") + WBXMLExtTokenName(t) + ")";
    return std::string("$(") + name + kModes[t & 3] + ")";
}

// Variable references in attribute values print as their source text.
int32_t reference_callback(WBXMLDoc* doc, const uint8_t* token, char* out, int32_t room) {
    if (room <= 0) return 0;
    uint32_t offset = uint32_t(token - doc->deck);
    WBXMLDesc node = WBXMLMakeDesc(doc, offset, 0, 0, kWBXMLElement);
    std::string text = reference_text(doc, node);
    size_t n = text.size() < size_t(room - 1) ? text.size() : size_t(room - 1);
    if (out) {
        memcpy(out, text.data(), n);
        out[n] = 0;
    }
    return int32_t(n) + 1;
}

std::string token_name(const char* name, uint8_t token) {
    if (name) return name;
    char text[16];
    snprintf(text, sizeof text, "tok-0x%02X", token);
    return text;
}

void indent(size_t depth, std::string* out) {
    out->append(depth * 2, ' ');
}

void element_start(WBXMLDoc* doc, WBXMLDesc e, size_t depth, std::string* out) {
    indent(depth, out);
    *out += '<';
    *out += token_name(WBXMLTagName(doc, e), WBXMLDescTag(e));
    for (WBXMLDesc a = WBXMLFirstAttribute(doc, e); WBXMLDescKind(a) == kWBXMLAttribute;
         a = WBXMLNextAttribute(doc, a)) {
        std::string name = token_name(WBXMLAttrName(doc, a), WBXMLDescToken(a));
        name = name.substr(0, name.find('='));
        std::vector<char> value(size_t(WBXMLGetAttributeValue(doc, a, nullptr, 0)));
        int32_t n = WBXMLGetAttributeValue(doc, a, value.data(), int32_t(value.size()));
        *out += ' ' + name + "=\"";
        escape_xml(value.data(), size_t(n - 1), out);
        *out += '"';
    }
    *out += WBXMLDescHasContent(e) ? ">\n" : "/>\n";
}

void content_text(WBXMLDoc* doc, WBXMLDesc node, std::string* line) {
    uint8_t t = WBXMLDescToken(node);
    if (t == kWBXMLStrI || t == kWBXMLStrT) {
        uint16_t n = 0;
        const char* s = WBXMLGetString(doc, node, &n);
        escape_xml(s, n, line);
    } else if (t == kWBXMLEntity) {
        *line += "&#" + std::to_string(WBXMLGetEntity(doc, node)) + ";";
    } else if (t == kWBXMLOpaque) {
        uint32_t n = 0;
        const uint8_t* p = WBXMLGetOpaque(doc, node, &n);
        char hex[3];
        for (uint32_t i = 0; p && i < n; i++) {
            snprintf(hex, sizeof hex, "%02x", p[i]);
            *line += hex;
        }
    } else if (WBXMLIsExtensionToken(t)) {
        escape_xml(reference_text(doc, node).c_str(), reference_text(doc, node).size(), line);
    }
}

} // namespace

bool browse_tree_type(const std::string& contentType) {
    return find_type(contentType) != nullptr;
}

bool browse_tree(const std::string& contentType, const uint8_t* data, int32_t length,
                 std::string* out, std::string* error) {
    const DocType* type = find_type(contentType);
    WBXMLDoc doc;
    if (!type) {
        *error = "not a WBXML document type: " + contentType;
        return false;
    }
    if (!type->open(&doc, data, length)) {
        *error = "the WBXML document is rejected (header, length or last byte)";
        return false;
    }
    WBXMLSetExtensionCallback(&doc, reference_callback);
    std::vector<WBXMLDesc> open; // the elements whose content is being printed
    std::string line;            // text nodes in a row print as one line
    auto flush = [&]() {
        if (line.empty()) return;
        indent(open.size(), out);
        *out += line + "\n";
        line.clear();
    };
    WBXMLDesc d = WBXMLGetRoot(&doc);
    for (;;) {
        uint32_t offset = WBXMLDescOffset(d);
        WBXMLDesc next;
        if (WBXMLDescKind(d) == kWBXMLElement) {
            flush();
            element_start(&doc, d, open.size(), out);
            if (WBXMLDescHasContent(d)) {
                if (open.size() >= size_t(kWBXMLMaxDepth)) {
                    *error = "the document nests deeper than " + std::to_string(kWBXMLMaxDepth);
                    return false;
                }
                open.push_back(d);
            }
            next = WBXMLNextNode(&doc, d);
        } else if (WBXMLDescKind(d) == kWBXMLContent) {
            content_text(&doc, d, &line);
            next = WBXMLNextNode(&doc, d);
        } else { // END: of the open element, or the body's end
            flush();
            if (open.empty()) break;
            WBXMLDesc e = open.back();
            open.pop_back();
            indent(open.size(), out);
            *out += "</" + token_name(WBXMLTagName(&doc, e), WBXMLDescTag(e)) + ">\n";
            if (open.empty() && offset + 1u >= doc.length) break;
            next = WBXMLNextNode(&doc, d);
        }
        // At the body's end the open elements close one by one.
        if (WBXMLDescOffset(next) <= offset && WBXMLDescKind(next) != kWBXMLEnd) break;
        d = next;
    }
    return true;
}
