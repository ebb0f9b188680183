/*
 * Insets a rectangular node by the platform's safe-area margins, on waking and again in each late
 * update, so no change event is needed.
 */
#include "engine/ui/SafeArea.h"

#include "engine/object/IRuntime.h"
#include "engine/object/Node.h"
#include "engine/platform/IPlatform.h"

#include <algorithm>

namespace Engine {

void SafeArea::Apply() {
    Node& node = GetNode();
    if (!node.IsRect()) return;
    SafeInsets insets;
    if (IRuntime* app = IRuntime::TryCurrent(); app != nullptr && app->Platform() != nullptr)
        insets = app->Platform()->SafeArea();
    // Negative or absurd insets from a platform never turn the area inside out.
    const Vec2 size = Screen::Size();
    // Each side stops at half the screen: on a 1000-wide one a left inset of 700 becomes 500.
    insets.left = std::clamp(insets.left, 0.0f, size.x * 0.5f);
    insets.right = std::clamp(insets.right, 0.0f, size.x * 0.5f);
    insets.top = std::clamp(insets.top, 0.0f, size.y * 0.5f);
    insets.bottom = std::clamp(insets.bottom, 0.0f, size.y * 0.5f);
    _insets = insets;
    node.Stretch({insets.left, insets.bottom}, {-insets.right, -insets.top});
}

} // namespace Engine
