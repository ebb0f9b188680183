// The text-fit check: every active text under a node whose laid-out content (at its fitted size) is
// taller or wider than its box. A text cut with an ellipsis counts as fitting: the cut is what it asked
// for. Screens and screenshots run it in every language.
#pragma once

#include "engine/render/Types.h"

#include <string>
#include <vector>

namespace Engine {

class Node;

struct TextOverflow {
    std::string path; // the text's node, "Scene/Root/…/Label"
    std::string text; // as shown (markup removed)
    Vec2 needed;      // laid-out size, reference pixels
    Vec2 box;         // the node's box
    float fontSize = 0.0f;

    // One line for a test's failure message.
    std::string Describe() const;
};

// Texts on `root` and below it; inactive nodes and empty texts are skipped.
std::vector<TextOverflow> TextFits(const Node& root);

} // namespace Engine
