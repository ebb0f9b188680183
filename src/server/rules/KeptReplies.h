// A player's kept replies, stored as the JSON text of an array of {"id", "key", "attrs", "reply"},
// oldest first. Every event with a request id adds one, so these run on every such write: they work
// on the text and leave building a document to the rare retry that needs one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace GameServer {

// False when `kept` surely holds no reply for `requestId` (an id of letters, digits and - _ . :, which
// JSON never escapes); true means it may, and the document must be read to know.
bool MayKeepReplyFor(const std::string& kept, std::string_view requestId);

// `kept` with the entry `added` (one JSON object) appended and the oldest ones dropped to keep at most
// `limit`. Text that is not a JSON array counts as none kept.
std::string AppendKeptReply(const std::string& kept, const std::string& added, std::size_t limit);

} // namespace GameServer
