// The game's UI skin for layout code: the palette, pictures drawn in code (rounded panels for
// nine-slicing, a soft dot, a ring) and small builders for the nodes every screen is made of. Pictures
// come from the asset packs where the packs have them; these cover what a screen needs before they load.
#pragma once

#include "engine/object/Node.h"
#include "engine/render/DrawList.h"
#include "engine/render/Sprite.h"
#include "engine/render/Types.h"

#include <string>

namespace Engine {
class Button;
class ImageView;
class Text;
} // namespace Engine

namespace Varnel::UI::Skin {

// Palette: deep night blues behind, warm gold for what matters, blue and orange buttons.
inline constexpr Engine::Color kNight = Engine::Color::Rgb(0x141A33);
inline constexpr Engine::Color kDusk = Engine::Color::Rgb(0x2B2360);
inline constexpr Engine::Color kPanel = Engine::Color::Rgb(0xF7F1E3);
inline constexpr Engine::Color kPanelEdge = Engine::Color::Rgb(0x8A5A2B);
inline constexpr Engine::Color kInk = Engine::Color::Rgb(0x3A2A1A);
inline constexpr Engine::Color kLight = Engine::Color::Rgb(0xFFFFFF);
inline constexpr Engine::Color kGold = Engine::Color::Rgb(0xFFC940);
inline constexpr Engine::Color kBlue = Engine::Color::Rgb(0x3B8EEA);
inline constexpr Engine::Color kOrange = Engine::Color::Rgb(0xF08A24);
inline constexpr Engine::Color kGreen = Engine::Color::Rgb(0x4CB548);
inline constexpr Engine::Color kDim = Engine::Color::Rgb(0x000000, 160);

// A white rounded rectangle with a soft rim, to tint and nine-slice (border kPanelBorder).
const Engine::Sprite& RoundPanel();
inline constexpr float kPanelBorder = 28.0f;
// A white round dot, soft at the edge.
const Engine::Sprite& SoftDot();
// A white ring (the loading spinner's track) with a bright arc.
const Engine::Sprite& Spinner();
// A top-to-bottom colour gradient as a thin picture to stretch over a rectangle. It looks as a
// ColorGradient on a plain rectangle does, and the software renderer makes it at screen size several
// times faster (a backdrop's gradient was a large part of a scene's first frame).
Engine::Sprite VerticalGradient(const char* name, Engine::Color top, Engine::Color bottom);
// A white pointing hand (the tutorial's).
const Engine::Sprite& Hand();

// A rect child placed by its top-left corner, y measured down from the parent's top edge.
Engine::Node& Box(Engine::Node& parent, std::string name, float x, float y, float w, float h);
// A rect child of `size` centred on the parent's point `anchor`, moved by `offset`.
Engine::Node& Centered(Engine::Node& parent, std::string name, Engine::Vec2 anchor, Engine::Vec2 size,
                       Engine::Vec2 offset = {});
// A child that fills its parent.
Engine::Node& Full(Engine::Node& parent, std::string name);

Engine::ImageView& Fill(Engine::Node& node, Engine::Color color);
Engine::ImageView& Panel(Engine::Node& node, Engine::Color color);
// A text filling the node (inset), wrapped.
Engine::Text& Label(Engine::Node& node, std::string text, float size, Engine::Color color,
                    Engine::EHAlign align = Engine::EHAlign::Center,
                    Engine::EVAlign valign = Engine::EVAlign::Middle);
// A label whose text is the term `key` in the current language, following language changes.
Engine::Text& TermLabel(Engine::Node& node, std::string key, float size, Engine::Color color,
                        Engine::EHAlign align = Engine::EHAlign::Center,
                        Engine::EVAlign valign = Engine::EVAlign::Middle);
// A rounded button with a darker lip under it and a caption; the caption is the child "Text".
Engine::Button& MakeButton(Engine::Node& node, std::string caption, Engine::Color color,
                           float textSize = 48.0f);
// The same with a translated caption that follows language changes.
Engine::Button& MakeTermButton(Engine::Node& node, std::string key, Engine::Color color,
                               float textSize = 48.0f);
// A cream card with a wooden rim, centred in `parent`, named "Panel" (the rim is drawn first, beside it).
Engine::Node& Card(Engine::Node& parent, Engine::Vec2 size, Engine::Vec2 offset = {});
// A full-screen dimmed backdrop that closes the top popup when tapped (through OnClickAction).
Engine::Node& Backdrop(Engine::Node& popup);

} // namespace Varnel::UI::Skin
