// Writes small class files byte by byte, for tests that need defects no assembler produces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct ClassFileWriter {
    uint16_t major = 48, minor = 0;
    uint16_t access = 0x21; // public super
    Bytes pool;
    uint16_t pool_count = 1;
    uint16_t this_class = 0, super_class = 0;
    std::vector<uint16_t> interfaces;
    std::vector<Bytes> fields, methods, attributes;

    uint16_t utf8(const std::string& s);
    uint16_t raw_utf8(const Bytes& bytes);
    uint16_t cls(const std::string& name);
    uint16_t string(const std::string& s);
    uint16_t integer(int32_t v);
    uint16_t long_value(int64_t v);
    uint16_t name_and_type(const std::string& name, const std::string& descriptor);
    uint16_t member_ref(uint8_t tag, const std::string& cls, const std::string& name,
                        const std::string& descriptor);
    uint16_t raw_entry(const Bytes& bytes, uint16_t slots = 1);

    // this class and java/lang/Object as its superclass
    ClassFileWriter& named(const std::string& name, const std::string& super = "java/lang/Object");
    Bytes attribute(const std::string& name, const Bytes& body);
    Bytes member(uint16_t access, const std::string& name, const std::string& descriptor,
                 const std::vector<Bytes>& attributes = {});
    // A Code attribute body (16/16/32-bit sizes) with the given code and sub-attributes.
    Bytes code(uint16_t max_stack, uint16_t max_locals, const Bytes& code,
               const std::vector<Bytes>& attributes = {}, uint16_t handlers = 0);
    Bytes bytes() const;
};

void put_u2(Bytes& b, uint32_t v);
void put_u4(Bytes& b, uint32_t v);
Bytes u2(uint32_t v);
Bytes operator+(Bytes a, const Bytes& b);
