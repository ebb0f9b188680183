// What the browser tests read from the page through exported functions: where a node named by a chain of
// names lies (in CSS pixels, for touches sent through the browser), whether a player can see it, its text,
// the inventory's cells, the loaded scenes and the frame times. Each answer is a JSON text.
#pragma once

#include <string>

namespace Engine {
class Application;
class WebPlatform;

class PageProbe {
public:
    PageProbe(Application& app, WebPlatform& platform) : _app(app), _platform(platform) {}

    // `names` is a JSON array: the node's name last, names of its ancestors before it (the scene's
    // name may be first). {"path", "x", "y", "visible"}, or null when no visible node matches.
    std::string Locate(const std::string& names) const;
    // {"text"} of the node at `path` or the first active text below it; null when none.
    std::string Text(const std::string& path) const;
    // The inventory's filled cells: [{"path", "x", "y", "picture", "grade", "level", "worn"}].
    std::string Inventory() const;
    // The texts of the loaded scenes that do not fit their boxes (TextFits), one line each.
    std::string Fits() const;
    // {"scenes": [...], "frames", "time"}.
    std::string State() const;

private:
    Application& _app;
    WebPlatform& _platform;
};

} // namespace Engine
