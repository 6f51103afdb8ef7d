#include "tests/jvm/classfile_writer.h"

void put_u2(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void put_u4(Bytes& b, uint32_t v) {
    put_u2(b, v >> 16);
    put_u2(b, v & 0xFFFF);
}

Bytes u2(uint32_t v) {
    Bytes b;
    put_u2(b, v);
    return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

uint16_t ClassFileWriter::raw_entry(const Bytes& bytes, uint16_t slots) {
    pool.insert(pool.end(), bytes.begin(), bytes.end());
    uint16_t index = pool_count;
    pool_count = uint16_t(pool_count + slots);
    return index;
}

uint16_t ClassFileWriter::raw_utf8(const Bytes& bytes) {
    Bytes e{1};
    put_u2(e, uint32_t(bytes.size()));
    return raw_entry(e + bytes);
}

uint16_t ClassFileWriter::utf8(const std::string& s) {
    return raw_utf8(Bytes(s.begin(), s.end()));
}

uint16_t ClassFileWriter::cls(const std::string& name) {
    uint16_t n = utf8(name);
    Bytes e{7};
    put_u2(e, n);
    return raw_entry(e);
}

uint16_t ClassFileWriter::string(const std::string& s) {
    uint16_t n = utf8(s);
    Bytes e{8};
    put_u2(e, n);
    return raw_entry(e);
}

uint16_t ClassFileWriter::integer(int32_t v) {
    Bytes e{3};
    put_u4(e, uint32_t(v));
    return raw_entry(e);
}

uint16_t ClassFileWriter::long_value(int64_t v) {
    Bytes e{5};
    put_u4(e, uint32_t(uint64_t(v) >> 32));
    put_u4(e, uint32_t(v));
    return raw_entry(e, 2);
}

uint16_t ClassFileWriter::name_and_type(const std::string& name, const std::string& descriptor) {
    uint16_t n = utf8(name), d = utf8(descriptor);
    Bytes e{12};
    put_u2(e, n);
    put_u2(e, d);
    return raw_entry(e);
}

uint16_t ClassFileWriter::member_ref(uint8_t tag, const std::string& c, const std::string& name,
                                     const std::string& descriptor) {
    uint16_t ci = cls(c), nt = name_and_type(name, descriptor);
    Bytes e{tag};
    put_u2(e, ci);
    put_u2(e, nt);
    return raw_entry(e);
}

ClassFileWriter& ClassFileWriter::named(const std::string& name, const std::string& super) {
    this_class = cls(name);
    super_class = super.empty() ? 0 : cls(super);
    return *this;
}

Bytes ClassFileWriter::attribute(const std::string& name, const Bytes& body) {
    Bytes a;
    put_u2(a, utf8(name));
    put_u4(a, uint32_t(body.size()));
    return a + body;
}

Bytes ClassFileWriter::member(uint16_t flags, const std::string& name,
                              const std::string& descriptor, const std::vector<Bytes>& attrs) {
    Bytes m;
    put_u2(m, flags);
    put_u2(m, utf8(name));
    put_u2(m, utf8(descriptor));
    put_u2(m, uint32_t(attrs.size()));
    for (const Bytes& a : attrs)
        m = m + a;
    return m;
}

Bytes ClassFileWriter::code(uint16_t max_stack, uint16_t max_locals, const Bytes& body,
                            const std::vector<Bytes>& attrs, uint16_t handlers) {
    Bytes c;
    put_u2(c, max_stack);
    put_u2(c, max_locals);
    put_u4(c, uint32_t(body.size()));
    c = c + body;
    put_u2(c, handlers);
    for (uint16_t i = 0; i < handlers; i++)
        c = c + Bytes{0, 0, 0, 1, 0, 1, 0, 0};
    put_u2(c, uint32_t(attrs.size()));
    for (const Bytes& a : attrs)
        c = c + a;
    return c;
}

Bytes ClassFileWriter::bytes() const {
    Bytes b;
    put_u4(b, 0xCAFEBABE);
    put_u2(b, minor);
    put_u2(b, major);
    put_u2(b, pool_count);
    b = b + pool;
    put_u2(b, access);
    put_u2(b, this_class);
    put_u2(b, super_class);
    put_u2(b, uint32_t(interfaces.size()));
    for (uint16_t i : interfaces)
        put_u2(b, i);
    put_u2(b, uint32_t(fields.size()));
    for (const Bytes& f : fields)
        b = b + f;
    put_u2(b, uint32_t(methods.size()));
    for (const Bytes& m : methods)
        b = b + m;
    put_u2(b, uint32_t(attributes.size()));
    for (const Bytes& a : attributes)
        b = b + a;
    return b;
}
