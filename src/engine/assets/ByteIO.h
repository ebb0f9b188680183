// Little-endian reading and writing for the pack formats. The reader never reads past its end: a short
// read sets a flag and yields zeros, and callers check Ok() before trusting what they read.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Bytes {

// Appends to a vector the caller owns, which must outlive the writer. It keeps no position of its
// own, so the caller may also grow the vector directly between writes, as AssetPackWriter::Build
// does for padding.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : _out(out) {}

    void U8(std::uint8_t v) { _out.push_back(v); }
    void U16(std::uint16_t v) { Put(v, 2); }
    void U32(std::uint32_t v) { Put(v, 4); }
    void U64(std::uint64_t v) { Put(v, 8); }
    void F32(float v) {
        std::uint32_t bits; // memcpy rather than std::bit_cast, which the browser build's libc++ lacks
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void Raw(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        _out.insert(_out.end(), p, p + size);
    }
    void Text(std::string_view text) { Raw(text.data(), text.size()); }

private:
    // Shifting puts the lowest byte first whatever the machine's own byte order: 0x0102 in two
    // bytes becomes 02 01.
    void Put(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            _out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::vector<std::uint8_t>& _out;
};

// Walks bytes it does not own, so they must outlive the reader and the spans it hands out. Failure
// is sticky: after one short read the later ones fail too, so a single Ok() check covers a whole
// run of reads.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : _bytes(bytes) {}

    std::uint8_t U8() { return static_cast<std::uint8_t>(Get(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Get(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Get(4)); }
    std::uint64_t U64() { return Get(8); }
    float F32() {
        const std::uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::string Text(std::size_t size) {
        if (!Has(size)) return {};
        std::string text(reinterpret_cast<const char*>(_bytes.data() + _at), size);
        _at += size;
        return text;
    }
    // A view into the source, not a copy. An empty result means size 0 or a short read; Ok() tells
    // them apart.
    std::span<const std::uint8_t> Span(std::size_t size) {
        if (!Has(size)) return {};
        auto span = _bytes.subspan(_at, size);
        _at += size;
        return span;
    }

    bool Ok() const { return _ok; }
    std::size_t Position() const { return _at; }
    std::size_t Remaining() const { return _bytes.size() - _at; }

private:
    bool Has(std::size_t size) {
        // _at never passes the end, so this subtraction cannot wrap, while _at + size could for a
        // huge size. With 10 bytes and _at at 8, a U32 fails and _at stays at 8.
        if (!_ok || size > _bytes.size() - _at) {
            _ok = false;
            return false;
        }
        return true;
    }
    std::uint64_t Get(int bytes) {
        if (!Has(static_cast<std::size_t>(bytes))) return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<std::uint64_t>(_bytes[_at + i]) << (8 * i);
        _at += static_cast<std::size_t>(bytes);
        return v;
    }

    std::span<const std::uint8_t> _bytes;
    std::size_t _at = 0;
    bool _ok = true;
};

} // namespace Engine::Bytes
