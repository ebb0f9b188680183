/*
 * Reads backend JSON without throwing on bad text: Read yields a null node and the other readers a
 * null pointer or an empty optional. TextValue and SerialisedValue differ only in how they turn a
 * node into characters; both end in ParseDecimal, which decides what counts as an integer.
 */
#include "game/net/VarnelJSON.h"

#include <charconv>

namespace Varnel::Web {

JSONNode VarnelJSON::Read(std::string_view json) {
    // No exceptions: a reply that is not JSON breaks its format like any other faulty member.
    JSONNode node = JSONNode::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
    if (node.is_discarded()) return JSONNode();
    return node;
}

const JSONNode* VarnelJSON::Member(const JSONNode& node, std::string_view name) {
    if (!node.is_object()) return nullptr;
    const auto found = node.find(name);
    // The pointer leads into `node` itself, so it is valid only while that tree lives unchanged.
    return found == node.end() ? nullptr : &*found;
}

std::optional<std::string> VarnelJSON::Text(const JSONNode& node) {
    if (node.is_string()) return node.get<std::string>();
    // A fraction keeps its point, so 1.5 becomes "1.5", which ParseDecimal then rejects.
    if (node.is_number()) return node.dump();
    return std::nullopt;
}

template <typename Int> std::optional<Int> VarnelJSON::ParseDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    Int value{};
    const char* end = text.data() + text.size();
    // from_chars takes exactly an optional '-' and digits, and reports a value that does not fit.
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    // Both tests are needed: "12a" parses as 12 but stops at the 'a', while 3000000000 read as 32
    // bits reaches the end with a range error.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

template <typename Int> std::optional<Int> VarnelJSON::TextValue(const JSONNode& node) {
    const auto text = Text(node);
    if (!text) return std::nullopt;
    return ParseDecimal<Int>(*text);
}

template <typename Int> std::optional<Int> VarnelJSON::SerialisedValue(const JSONNode& node) {
    return ParseDecimal<Int>(node.dump());
}

std::optional<std::vector<const JSONNode*>> VarnelJSON::Elements(const JSONNode& node) {
    if (!node.is_array() && !node.is_object()) return std::nullopt;
    // The entries are borrowed, not copied, so the list must not outlive `node`.
    std::vector<const JSONNode*> elements;
    elements.reserve(node.size());
    for (const auto& element : node)
        elements.push_back(&element);
    return elements;
}

// The template bodies are in this file, so other files can link only against the widths
// instantiated here.
template std::optional<std::int32_t> VarnelJSON::ParseDecimal<std::int32_t>(std::string_view);
template std::optional<std::int64_t> VarnelJSON::ParseDecimal<std::int64_t>(std::string_view);
template std::optional<std::int32_t> VarnelJSON::TextValue<std::int32_t>(const JSONNode&);
template std::optional<std::int64_t> VarnelJSON::TextValue<std::int64_t>(const JSONNode&);
template std::optional<std::int32_t> VarnelJSON::SerialisedValue<std::int32_t>(const JSONNode&);
template std::optional<std::int64_t> VarnelJSON::SerialisedValue<std::int64_t>(const JSONNode&);

} // namespace Varnel::Web
