/*
 * Keeps a bounded history of replies as JSON text, without building a document for it. A lookup is
 * a plain text search that can rule an id out but not confirm it. Appending checks the old text,
 * cuts it into views of its elements and joins the newest of them with the added entry. The views
 * point into the caller's string, so it must stay unchanged until the new text is built.
 */
#include "server/rules/KeptReplies.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace GameServer {

namespace {

bool Space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && Space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && Space(text.back()))
        text.remove_suffix(1);
    return text;
}

// The elements of a JSON array's text, which must be valid JSON; none when it is not an array.
std::vector<std::string_view> Elements(std::string_view text) {
    std::vector<std::string_view> elements;
    text = Trimmed(text);
    // Anything shorter than "[]" or not starting with a bracket yields no elements.
    if (text.size() < 2 || text.front() != '[') return elements;
    std::size_t start = 1;
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && depth > 0) {
            // Only a bracket that closes a nested value lowers the depth; at depth 0 the closing
            // bracket is that of the array itself and ends the last element.
            --depth;
        } else if ((c == ',' || c == ']') && depth == 0) {
            const std::string_view element = Trimmed(text.substr(start, i - start));
            // Nothing stands between the brackets of an empty array, and that must not count as an
            // element.
            if (!element.empty()) elements.push_back(element);
            start = i + 1;
            if (c == ']') break;
        }
    }
    return elements;
}

} // namespace

// The quotes around the id keep "ab" from matching inside "abc". A match may still come from
// another member's text, hence only "may".
bool MayKeepReplyFor(const std::string& kept, std::string_view requestId) {
    std::string quoted;
    quoted.reserve(requestId.size() + 2);
    quoted.append("\"").append(requestId).append("\"");
    return kept.find(quoted) != std::string::npos;
}

std::string AppendKeptReply(const std::string& kept, const std::string& added, std::size_t limit) {
    if (limit == 0) return "[]";
    std::vector<std::string_view> elements;
    // Checked whole first, so text that was never ours (or got damaged) is dropped, not carried on.
    if (!kept.empty() && nlohmann::json::accept(kept)) elements = Elements(kept);
    // Leaves room for the new entry: with 5 kept and a limit of 3, first is 3, so the last two
    // stay and the added one makes three.
    const std::size_t first = elements.size() >= limit ? elements.size() - (limit - 1) : 0;
    std::string text = "[";
    for (std::size_t i = first; i < elements.size(); ++i)
        text.append(elements[i]).append(",");
    text.append(added).append("]");
    return text;
}

} // namespace GameServer
