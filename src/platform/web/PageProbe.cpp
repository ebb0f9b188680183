#include "platform/web/PageProbe.h"

#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextFits.h"
#include "platform/web/WebPlatform.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace Engine {

namespace {

using nlohmann::json;

bool Visible(const Node& node) {
    if (node.IsDestroyed() || !node.ActiveInHierarchy()) return false;
    for (const Node* n = &node; n != nullptr; n = n->Parent()) {
        for (const CanvasGroup* group : n->GetComponents<CanvasGroup>())
            if (group->Enabled() && group->Alpha() <= 0.0f) return false;
    }
    if (const Graphic* graphic = node.GetComponent<Graphic>(); graphic && graphic->Enabled())
        return graphic->GetColor().a > 0;
    return true;
}

// The node's centre in the page's CSS pixels.
std::optional<Vec2> CssPoint(const Node& node, const WebPlatform& platform) {
    Vec2 screen;
    if (node.IsRect()) {
        const Vec2 center = node.WorldRect().Center();
        const Canvas* canvas = node.GetComponentInParent<Canvas>();
        screen = canvas ? canvas->WorldToScreen().Apply(center) : center;
    } else {
        const Camera* camera = Camera::Main();
        if (!camera) return std::nullopt;
        screen = camera->WorldToScreenPoint(node.WorldPosition());
    }
    return platform.ScreenToCss(Screen::ScreenToDevice(screen));
}

std::optional<std::string> TextOf(const Node& node) {
    if (const Text* own = node.GetComponent<Text>(); own && own->IsActiveAndEnabled()) return own->GetText();
    for (const Text* text : node.GetComponentsInChildren<Text>(EFind::ActiveOnly))
        if (text->IsActiveAndEnabled()) return text->GetText();
    return std::nullopt;
}

const Node* LocateNode(Application& app, const std::vector<std::string>& names) {
    if (names.empty()) return nullptr;
    const std::string& last = names.back();
    const Node* found = nullptr;
    app.Scenes().WalkAll(EFind::ActiveOnly, [&](const Node& node) {
        if (node.Name() != last) return true;
        auto want = names.rbegin() + 1;
        for (const Node* up = node.Parent(); up != nullptr && want != names.rend(); up = up->Parent())
            if (up->Name() == *want) ++want;
        if (want != names.rend() && std::next(want) == names.rend() && node.GetScene().Name() == *want)
            ++want;
        if (want != names.rend() || !Visible(node)) return true;
        found = &node;
        return false;
    });
    return found;
}

json Where(const Node& node, const WebPlatform& platform) {
    json out{{"path", node.Path()}, {"visible", Visible(node)}};
    if (const auto point = CssPoint(node, platform)) {
        out["x"] = point->x;
        out["y"] = point->y;
    }
    return out;
}

} // namespace

std::string PageProbe::Locate(const std::string& names) const {
    const json parsed = json::parse(names, nullptr, false);
    if (!parsed.is_array()) return "null";
    std::vector<std::string> chain;
    for (const json& name : parsed)
        if (name.is_string()) chain.push_back(name.get<std::string>());
    const Node* node = LocateNode(_app, chain);
    return node ? Where(*node, _platform).dump() : "null";
}

std::string PageProbe::Text(const std::string& path) const {
    const Node* node = _app.FindByPath(path);
    if (!node) return "null";
    const auto text = TextOf(*node);
    return text ? json{{"text", *text}}.dump() : "null";
}

std::string PageProbe::Inventory() const {
    json cells = json::array();
    for (int i = 0; i < 64; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "Slot%02d", i);
        const Node* cell = LocateNode(_app, {"Item", "Grid", name});
        if (!cell) continue;
        const std::string path = cell->Path();
        const Node* icon = _app.FindByPath(path + "/Icon");
        const auto* image = icon ? icon->GetComponent<ImageView>() : nullptr;
        if (!icon || !icon->ActiveInHierarchy() || !image || !image->GetSprite().Valid()) continue;
        const Node* level = _app.FindByPath(path + "/Level");
        if (!level || !Visible(*level)) continue;
        json out = Where(*cell, _platform);
        out["picture"] = image->GetSprite().name;
        const Node* grade = _app.FindByPath(path + "/Grade");
        out["grade"] = grade && Visible(*grade) ? TextOf(*grade).value_or("") : "";
        out["level"] = TextOf(*level).value_or("");
        const Node* worn = _app.FindByPath(path + "/Equip");
        out["worn"] = worn && Visible(*worn);
        cells.push_back(std::move(out));
    }
    return cells.dump();
}

std::string PageProbe::Fits() const {
    json overflows = json::array();
    for (Scene* scene : _app.Scenes().LoadedScenes()) {
        for (const Node* root : scene->Roots()) {
            if (!root->ActiveInHierarchy()) continue;
            for (const TextOverflow& overflow : TextFits(*root))
                overflows.push_back(overflow.Describe());
        }
    }
    return overflows.dump();
}

std::string PageProbe::State() const {
    json scenes = json::array();
    for (const Scene* scene : _app.Scenes().LoadedScenes())
        scenes.push_back(scene->Name());
    return json{{"scenes", scenes}, {"frames", _app.FrameCount()}, {"time", _app.Time()}}.dump();
}

} // namespace Engine
