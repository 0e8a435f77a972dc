// AMF0, the value encoding of RTMP commands: the reader takes untrusted bytes (nesting, sizes and
// the number of values bounded, since a one-byte value costs far more decoded), the writer builds
// the server's replies. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ravhost {

struct Amf0Value {
    enum Type { NUMBER, BOOLEAN, STRING, OBJECT, NUL, UNDEFINED, ECMA_ARRAY, STRICT_ARRAY };
    Type type = NUL;
    double number = 0;
    bool boolean = false;
    std::string string;
    // OBJECT and ECMA_ARRAY: the properties in order; STRICT_ARRAY: the items with empty keys.
    std::vector<std::pair<std::string, Amf0Value>> properties;

    // The property of that key, or null.
    const Amf0Value* Find(const std::string& key) const;
};

class Amf0Reader {
public:
    // Values (nested ones included) one reader decodes at most; a command holds a few dozen.
    static constexpr std::size_t kMaxValues = 1024;

    Amf0Reader(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    // Reads the next value; false at the end or on malformed input (the reader then stays failed).
    bool Read(Amf0Value& value);
    bool AtEnd() const { return m_pos >= m_size; }

private:
    bool ReadValue(Amf0Value& value, int depth);
    bool ReadProperties(Amf0Value& value, int depth);
    bool ReadString(std::string& out, std::size_t lengthBytes);
    bool Take(std::size_t count, const uint8_t*& at);

    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    std::size_t m_values = 0;
    bool m_failed = false;
};

class Amf0Writer {
public:
    void Number(double value);
    void Boolean(bool value);
    void String(const std::string& value);
    void Null();
    // An object of string and number properties, the common shape of command replies.
    void Object(const std::vector<std::pair<std::string, Amf0Value>>& properties);
    void EcmaArray(const std::vector<std::pair<std::string, Amf0Value>>& properties);

    const std::vector<uint8_t>& Bytes() const { return m_out; }

private:
    void Value(const Amf0Value& value);
    void Properties(const std::vector<std::pair<std::string, Amf0Value>>& properties);
    void Key(const std::string& key);

    std::vector<uint8_t> m_out;
};

// Shorthands for building reply properties.
Amf0Value Amf0Number(double value);
Amf0Value Amf0String(const std::string& value);
Amf0Value Amf0Boolean(bool value);

}  // namespace ravhost
