// Drives an application on the headless platform the way a player would: taps, presses, drags and
// releases on nodes named by path ("SceneMain/MasterCanvas/Main/Tabs/Shop"), frames run one by one
// on the virtual clock, and what a player would read: a node's text and whether it can be seen.
#pragma once

#include "engine/platform/InputEvent.h"
#include "engine/render/Types.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class Application;
class HeadlessPlatform;
class Image;
class Node;

class TestDriver {
public:
    TestDriver(Application& app, HeadlessPlatform& platform);
    // Any other platform: `queue` hands it one input event for the next frame, `render` draws the last
    // frame (or the next one) at a size.
    using QueueInput = std::function<void(const InputEvent&)>;
    using RenderFrame = std::function<std::shared_ptr<Image>(int width, int height, std::string& error)>;
    TestDriver(Application& app, QueueInput queue, RenderFrame render);

    // Each of these runs the frame that handles the input, sent as a finger (pointer 1) through the
    // platform's queue as a phone's touches are. False, with LastError() saying why, when the node does
    // not exist, cannot be seen, or is not the topmost thing under its centre (the error names what a
    // finger would hit instead): a player cannot touch it.
    bool Press(std::string_view path);
    bool Release(std::string_view path);
    // Press and release on the node's centre: two frames.
    bool Tap(std::string_view path);
    // Press on `from`, move to `to` over `steps` frames, release there.
    bool Drag(std::string_view from, std::string_view to, int steps = 8);
    // A mouse wheel or two-finger scroll over the node, by `delta` reference pixels (y down), one frame.
    bool Scroll(std::string_view path, Vec2 delta);

    // The same in device pixels of the reference canvas (y down), one frame each.
    void PressAt(Vec2 device);
    void MoveTo(Vec2 device);
    void ReleaseAt(Vec2 device);
    void Back();

    void RunFrames(int count);
    // Runs until `condition` holds (checked after each frame), at most `maxFrames`; true if it held.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames);

    // A node by path. A segment "Name[i]" is the row showing item i when the node before it holds a
    // recycling list ("…/List/Row[3]"), and otherwise the i-th active child called Name (from 0).
    Node* Find(std::string_view path) const;
    // The node's own text, or else the first active text below it (a button's label); nullopt when none.
    std::optional<std::string> GetText(std::string_view path) const;
    // Active in the hierarchy, not faded out by a canvas group, and not fully transparent itself.
    bool IsVisible(std::string_view path) const;
    // Where a tap on the node lands, in device pixels.
    std::optional<Vec2> DevicePoint(std::string_view path) const;

    // The last frame through the software renderer, written as a PNG.
    bool SaveFramePng(const std::filesystem::path& file, int width = 540, int height = 960);

    const std::string& LastError() const { return _error; }

private:
    // The pointer the driver's touches use: a finger, as on a phone.
    static constexpr int kFinger = 1;

    // Queues one input event and runs the frame that handles it.
    void Send(const InputEvent& event);
    Node* Touchable(std::string_view path);
    // False, with the error set, unless a touch at the node's centre lands on it (or on a node inside it).
    bool Topmost(const Node& node, std::string_view path);
    static bool Visible(const Node& node);

    Application& _app;
    QueueInput _queue;
    RenderFrame _render;
    std::string _error;
};

} // namespace Engine
