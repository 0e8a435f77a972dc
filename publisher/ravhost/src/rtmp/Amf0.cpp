/*
 * Decodes and encodes AMF0 values. The reader moves one position through a borrowed buffer: Read
 * enters ReadValue, which recurses, through ReadProperties for keyed containers, and consumes
 * bytes through Take, where the bounds are checked. The buffer has to outlive the reader, but
 * decoded strings are copies. The writer appends to one byte vector, highest byte first, and
 * recurses between Properties and Value for nested containers.
 */
#include "rtmp/Amf0.h"

#include <cstring>

namespace ravhost {

namespace {
enum Marker : uint8_t {
    MARKER_NUMBER = 0x00,
    MARKER_BOOLEAN = 0x01,
    MARKER_STRING = 0x02,
    MARKER_OBJECT = 0x03,
    MARKER_NULL = 0x05,
    MARKER_UNDEFINED = 0x06,
    MARKER_ECMA_ARRAY = 0x08,
    MARKER_OBJECT_END = 0x09,
    MARKER_STRICT_ARRAY = 0x0A,
    MARKER_LONG_STRING = 0x0C,
};
// Commands nest an object or two; deeper input is an attack on the stack.
constexpr int kMaxDepth = 16;
}  // namespace

// With duplicate keys the first one wins. The pointer refers into properties and is void once that
// vector changes.
const Amf0Value* Amf0Value::Find(const std::string& key) const
{
    for (const auto& property : properties) {
        if (property.first == key)
            return &property.second;
    }
    return nullptr;
}

bool Amf0Reader::Read(Amf0Value& value)
{
    if (m_failed || AtEnd())
        return false;
    // A failed read may leave value partly filled, so it is usable only after true. Reaching the
    // end does not set m_failed; a bad value does.
    if (!ReadValue(value, 0))
        m_failed = true;
    return !m_failed;
}

bool Amf0Reader::Take(std::size_t count, const uint8_t*& at)
{
    // Compared with the bytes left instead of adding count to m_pos, so a huge announced length
    // cannot wrap the sum. m_pos never passes m_size, so the subtraction cannot wrap either.
    if (m_size - m_pos < count)
        return false;
    at = m_data + m_pos;
    m_pos += count;
    return true;
}

bool Amf0Reader::ReadString(std::string& out, std::size_t lengthBytes)
{
    const uint8_t* at = nullptr;
    if (!Take(lengthBytes, at))
        return false;
    std::size_t length = 0;
    // Highest byte first: the length bytes 01 02 give 1 * 256 + 2 = 258.
    for (std::size_t i = 0; i < lengthBytes; ++i)
        length = (length << 8) | at[i];
    if (!Take(length, at))
        return false;
    out.assign(reinterpret_cast<const char*>(at), length);
    return true;
}

bool Amf0Reader::ReadProperties(Amf0Value& value, int depth)
{
    for (;;) {
        std::string key;
        if (!ReadString(key, 2))
            return false;
        const uint8_t* marker = nullptr;
        // An object closes with an empty key and the end marker, bytes 00 00 09. An empty key
        // before another marker is an ordinary property, so the marker is peeked at before it is
        // consumed.
        if (key.empty() && m_pos < m_size && m_data[m_pos] == MARKER_OBJECT_END)
            return Take(1, marker);
        Amf0Value item;
        if (!ReadValue(item, depth + 1))
            return false;
        value.properties.emplace_back(std::move(key), std::move(item));
    }
}

bool Amf0Reader::ReadValue(Amf0Value& value, int depth)
{
    // The outermost value has depth 0, so depth 16 is still read and 17 fails. m_values is not
    // reset between Read calls, so the limit covers the whole buffer and not one value.
    if (depth > kMaxDepth || ++m_values > kMaxValues)
        return false;
    const uint8_t* at = nullptr;
    if (!Take(1, at))
        return false;
    // Clears what an earlier read left, or properties would be appended to the old ones.
    value = Amf0Value();
    switch (*at) {
        case MARKER_NUMBER: {
            if (!Take(8, at))
                return false;
            // Built by shifts, so the host's byte order does not matter; the bits are then copied,
            // not converted, into the double.
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = (bits << 8) | at[i];
            value.type = Amf0Value::NUMBER;
            std::memcpy(&value.number, &bits, sizeof bits);
            return true;
        }
        case MARKER_BOOLEAN:
            if (!Take(1, at))
                return false;
            value.type = Amf0Value::BOOLEAN;
            value.boolean = *at != 0;
            return true;
        case MARKER_STRING:
            value.type = Amf0Value::STRING;
            return ReadString(value.string, 2);
        case MARKER_LONG_STRING:
            value.type = Amf0Value::STRING;
            return ReadString(value.string, 4);
        case MARKER_OBJECT:
            value.type = Amf0Value::OBJECT;
            return ReadProperties(value, depth);
        case MARKER_ECMA_ARRAY:
            // The announced count is only a hint; the end marker closes the array.
            value.type = Amf0Value::ECMA_ARRAY;
            return Take(4, at) && ReadProperties(value, depth);
        case MARKER_STRICT_ARRAY: {
            if (!Take(4, at))
                return false;
            const uint32_t count =
                (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
            // Each item takes one byte at least: a larger count is a lie.
            if (count > m_size - m_pos)
                return false;
            value.type = Amf0Value::STRICT_ARRAY;
            for (uint32_t i = 0; i < count; ++i) {
                Amf0Value item;
                if (!ReadValue(item, depth + 1))
                    return false;
                value.properties.emplace_back(std::string(), std::move(item));
            }
            return true;
        }
        case MARKER_NULL:
            value.type = Amf0Value::NUL;
            return true;
        case MARKER_UNDEFINED:
            value.type = Amf0Value::UNDEFINED;
            return true;
        // An unknown marker gives no length to skip, so the position of the next value is lost and
        // the read has to fail.
        default:
            return false;
    }
}

void Amf0Writer::Number(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    m_out.push_back(MARKER_NUMBER);
    // The reverse of the reader's loop: 1.0 goes out as the marker 00, then 3F F0 and six zero
    // bytes.
    for (int shift = 56; shift >= 0; shift -= 8)
        m_out.push_back(static_cast<uint8_t>(bits >> shift));
}

void Amf0Writer::Boolean(bool value)
{
    m_out.push_back(MARKER_BOOLEAN);
    m_out.push_back(value ? 1 : 0);
}

void Amf0Writer::Key(const std::string& key)
{
    // The length field has two bytes, so longer text is cut to 65535 bytes; without the cut the
    // written length would not match the bytes after it. String values go through here too and
    // share the limit.
    const std::size_t length = key.size() > 0xFFFF ? 0xFFFF : key.size();
    m_out.push_back(static_cast<uint8_t>(length >> 8));
    m_out.push_back(static_cast<uint8_t>(length));
    m_out.insert(m_out.end(), key.begin(), key.begin() + static_cast<std::ptrdiff_t>(length));
}

void Amf0Writer::String(const std::string& value)
{
    m_out.push_back(MARKER_STRING);
    Key(value);
}

void Amf0Writer::Null()
{
    m_out.push_back(MARKER_NULL);
}

void Amf0Writer::Properties(const std::vector<std::pair<std::string, Amf0Value>>& properties)
{
    for (const auto& property : properties) {
        Key(property.first);
        Value(property.second);
    }
    // Writes the length 00 00, which together with the marker forms the ending that ReadProperties
    // looks for.
    Key("");
    m_out.push_back(MARKER_OBJECT_END);
}

void Amf0Writer::Object(const std::vector<std::pair<std::string, Amf0Value>>& properties)
{
    m_out.push_back(MARKER_OBJECT);
    Properties(properties);
}

void Amf0Writer::EcmaArray(const std::vector<std::pair<std::string, Amf0Value>>& properties)
{
    m_out.push_back(MARKER_ECMA_ARRAY);
    const uint32_t count = static_cast<uint32_t>(properties.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        m_out.push_back(static_cast<uint8_t>(count >> shift));
    Properties(properties);
}

void Amf0Writer::Value(const Amf0Value& value)
{
    switch (value.type) {
        case Amf0Value::NUMBER:
            Number(value.number);
            break;
        case Amf0Value::BOOLEAN:
            Boolean(value.boolean);
            break;
        case Amf0Value::STRING:
            String(value.string);
            break;
        case Amf0Value::OBJECT:
            Object(value.properties);
            break;
        case Amf0Value::ECMA_ARRAY:
            EcmaArray(value.properties);
            break;
        // Types without a writer of their own, UNDEFINED and STRICT_ARRAY, go out as null like
        // NUL, so each key is still followed by a value.
        default:
            Null();
            break;
    }
}

// Only the field that matches the type is set; the others keep their defaults, and Value does not
// look at them.
Amf0Value Amf0Number(double value)
{
    Amf0Value result;
    result.type = Amf0Value::NUMBER;
    result.number = value;
    return result;
}

Amf0Value Amf0String(const std::string& value)
{
    Amf0Value result;
    result.type = Amf0Value::STRING;
    result.string = value;
    return result;
}

Amf0Value Amf0Boolean(bool value)
{
    Amf0Value result;
    result.type = Amf0Value::BOOLEAN;
    result.boolean = value;
    return result;
}

}  // namespace ravhost
