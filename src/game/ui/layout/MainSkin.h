// Builders shared by the main screen's layouts: popup cards, counters, item cells and list cells, on
// top of the game's UI skin.
#pragma once

#include "engine/object/Node.h"
#include "engine/render/Types.h"
#include "game/screens/layout/UISkin.h"

#include <string>

namespace Engine {
class Button;
class ImageView;
class Text;
class Toggle;
class ToggleGroup;
class UIElement;
} // namespace Engine

namespace Varnel {
class ItemSlot;
}

namespace Varnel::UI::Layout {

inline constexpr Engine::Color kCard = Engine::Color::Rgb(0x1E2748);
inline constexpr Engine::Color kCardEdge = Engine::Color::Rgb(0x3A4780);
inline constexpr Engine::Color kWell = Engine::Color::Rgb(0x141B36);
inline constexpr Engine::Color kMutedInk = Engine::Color::Rgb(0xAFB8D9);
inline constexpr Engine::Color kRed = Engine::Color::Rgb(0xD9534F);
inline constexpr Engine::Color kPurple = Engine::Color::Rgb(0x8E5BD9);

// A popup element of "SceneMain" under `canvas` (hidden until shown, popping in): a dimmed backdrop that
// closes it and a card of `size` in the middle with a title. Returns the card; the element's node is
// its parent.
Engine::Node& PopupCard(Engine::Node& canvas, const std::string& element, Engine::Vec2 size,
                        const std::string& titleTerm);

// A rounded dark card filling `node`.
Engine::ImageView& Card(Engine::Node& node, Engine::Color color = kCard);
// A main-screen panel's card, on a child of its own: the panel is a column as wide as the layout, and on
// wider screens the main screen stretches the card to the screen's edges.
Engine::ImageView& PanelCard(Engine::Node& panel, Engine::Color color);
// A plain text node placed by its top-left corner.
Engine::Text& TextBox(Engine::Node& parent, std::string name, float x, float y, float w, float h,
                      std::string text, float size, Engine::Color color,
                      Engine::EHAlign align = Engine::EHAlign::Center);
Engine::Text& TermBox(Engine::Node& parent, std::string name, float x, float y, float w, float h,
                      std::string term, float size, Engine::Color color,
                      Engine::EHAlign align = Engine::EHAlign::Center);
// A button placed by its top-left corner with a translated caption.
Engine::Button& TermButton(Engine::Node& parent, std::string name, float x, float y, float w, float h,
                           std::string term, Engine::Color color, float textSize = 44.0f);
// A picture that keeps its aspect.
Engine::ImageView& Picture(Engine::Node& parent, std::string name, float x, float y, float w, float h);
// An on/off button: a dark face, a lit face shown while on, and a translated caption.
Engine::Toggle& TermToggle(Engine::Node& parent, std::string name, std::string term, Engine::Color on,
                           float textSize = 40.0f);
// One inventory cell of `size`, bound to a new ItemSlot.
ItemSlot& ItemCell(Engine::Node& parent, std::string name, float size);

} // namespace Varnel::UI::Layout
