// The kept-reply text functions on arbitrary stored text: the quick "may hold" test must never say no
// for an id the text does hold, and appending keeps a JSON array of at most the limit.
#include "server/rules/KeptReplies.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t limit = data[0] % 8;
    const std::string kept(reinterpret_cast<const char*>(data) + 1, size - 1);
    const nlohmann::json added = {{"id", "r-1.a:b_c"},
                                  {"key", "getItem"},
                                  {"attrs", nlohmann::json::object()},
                                  {"reply", {{"SUCCESS", 1}}}};
    const std::string appended = GameServer::AppendKeptReply(kept, added.dump(), limit);
    const nlohmann::json after = nlohmann::json::parse(appended, nullptr, false);
    if (after.is_discarded() || !after.is_array() || after.size() > limit) std::abort();
    if (limit > 0 && !GameServer::MayKeepReplyFor(appended, "r-1.a:b_c")) std::abort();
    // Whatever the stored text says, an id it holds is never reported absent.
    const nlohmann::json before = nlohmann::json::parse(kept, nullptr, false);
    if (!before.is_discarded() && before.is_array()) {
        for (const auto& entry : before) {
            if (!entry.is_object()) continue;
            const auto id = entry.find("id");
            if (id == entry.end() || !id->is_string()) continue;
            const std::string& text = id->get_ref<const std::string&>();
            bool plain = !text.empty();
            for (char c : text)
                plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
                                  c == '.' || c == ':');
            if (plain && !GameServer::MayKeepReplyFor(kept, text)) std::abort();
        }
    }
    return 0;
}
