// The layers of src/ and the includes allowed against them. A layer lists only the layers right below it;
// what those may include, it may include too.
#include "IncludeGraph.h"

namespace Layering {

namespace {
const std::vector<std::string> kGameLayers = {"game/util",     "game/state",   "game/net",
                                              "game/backends", "game/screens", "game/battle",
                                              "game/ads",      "game/ui",      "game/app"};
} // namespace

const Rules& ProjectRules() {
    static const Rules rules{
        .layers =
            {
                {.path = "core", .uses = {}},
                {.path = "tables", .uses = {"core"}},
                {.path = "sim", .uses = {"tables"}},
                {.path = "server", .uses = {"sim"}},

                // The engine's folders, lowest first: each may include the ones before it. The loop is on
                // top; the folders below reach it through object/IRuntime.h.
                {.path = "engine/object", .uses = {"core"}},
                {.path = "engine/render", .uses = {"engine/object"}},
                {.path = "engine/platform", .uses = {"engine/render"}},
                {.path = "engine/input", .uses = {"engine/platform"}},
                {.path = "engine/assets", .uses = {"engine/input"}},
                {.path = "engine/skeleton", .uses = {"engine/assets"}},
                {.path = "engine/anim", .uses = {"engine/skeleton"}},
                {.path = "engine/ui", .uses = {"engine/anim"}},
                {.path = "engine/services", .uses = {"engine/ui"}},
                {.path = "engine/scene", .uses = {"engine/services"}},
                {.path = "engine/loop", .uses = {"engine/scene"}},

                {.path = "platform/raster", .uses = {"engine/loop"}},
                {.path = "platform/image", .uses = {"engine/loop"}},
                {.path = "platform/sdl", .uses = {"platform/raster"}},
                {.path = "platform/headless", .uses = {"platform/raster", "platform/image"}},

                // fb_game: the player's state and the helpers.
                {.path = "game/util", .uses = {"engine/loop", "tables"}},
                {.path = "game/state", .uses = {"game/util"}},
                {.path = "game/net", .uses = {"game/state"}},
                {.path = "game/backends", .uses = {"game/net"}, .sourcesUse = {"server"}},
                {.path = "game/screens", .uses = {"game/net"}},
                {.path = "game/battle", .uses = {"game/screens"}},
                {.path = "game/ads", .uses = {"game/screens"}},
                {.path = "game/ui", .uses = {"game/battle", "game/ads"}},
                {.path = "game/app", .uses = {"game/ui", "game/backends"}},

                {.path = "bot", .uses = {"platform/headless"}},
                {.path = "platform/app", .uses = {"game/app", "bot", "platform/sdl", "platform/headless"}},
                // The browser's platform and its program: a fetch backend under the game, the page's bot.
                {.path = "platform/web", .uses = {"game/app", "bot", "platform/headless"}},
            },
        .exceptions =
            {
                // The engine's folders still include these above them; each would need a folder split.
                {.file = "engine/object/Node.h",
                 .layer = "engine/render",
                 .reason = "the node's transform is in render's geometry types (Types.h: Vec2, Rect, Affine, "
                           "Color)"},
                {.file = "engine/object/Component.cpp",
                 .layer = "engine/anim",
                 .reason = "a component owns its TweenSet, so it ends its tweens with it"},
                {.file = "engine/anim/Tween.cpp",
                 .layer = "engine/ui",
                 .reason = "the tweens that fade graphics and canvas groups and move sliders"},
                {.file = "engine/render/RenderSystem.cpp",
                 .layer = "engine/ui",
                 .reason = "the draw pass gathers the canvases and their graphics with the cameras"},
                {.file = "engine/render/WorldText.cpp",
                 .layer = "engine/ui",
                 .reason = "text in the world is laid out as UI text is"},
                {.file = "engine/assets/AssetPack.h",
                 .layer = "engine/skeleton",
                 .reason =
                     "a pack hands out its skeletons parsed, and skeletons name the packs' atlas regions"},

                {.file = "game/net/VarnelJSON.h",
                 .layer = "<nlohmann/json.hpp",
                 .reason = "the event frame's JSON reader: the files that read replies include it"},
                {.file = "game/battle/ResultUI.cpp",
                 .layer = "game/ads",
                 .reason = "the stage result screen offers the reward videos (gold, attack, hit points)"},
            },
        .systemHeaders =
            {
                {.prefix = "SDL", .layers = {"platform/sdl", "platform/image"}, .headersToo = false},
                // The full JSON header costs about a second a file: the game's headers declare
                // nlohmann/json_fwd.hpp (game/net/JSONNode.h) and the files that read JSON include it.
                {.prefix = "nlohmann/json.hpp",
                 .layers = kGameLayers,
                 .headersToo = false,
                 .scope = kGameLayers},
            },
    };
    return rules;
}

} // namespace Layering
