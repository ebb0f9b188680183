// The view manager: UI elements by element name and category, shown and hidden singly or together,
// a navigation history of what was shown with add-to-history, and the back-button event: it closes
// the element most recently added to the history, or, with the history empty, raises the registered
// back-button handlers. Escape, the phones' back key and a popup's background tap all raise it.
#pragma once

#include "core/Signal.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Application;
class Node;
class UIElement;

class ViewManager {
public:
    struct HistoryEntry {
        std::string elementName;
        std::string elementCategory;
        bool operator==(const HistoryEntry&) const = default;
    };

    explicit ViewManager(Application& app) : _app(app) {}

    // Shows every element of that name and category. With `addToNavigationHistory` (and at least one
    // such element) the pair goes on top of the history, leaving any older place it had there.
    void Show(std::string_view elementName, std::string_view elementCategory,
              bool addToNavigationHistory = false, bool instant = false);
    // Hides every element of that name and category and takes the pair out of the history.
    void Hide(std::string_view elementName, std::string_view elementCategory, bool instant = false);
    // The elements of that name and category in loaded scenes, in creation order, hidden ones included.
    std::vector<UIElement*> GetElements(std::string_view elementName, std::string_view elementCategory) const;
    UIElement* FirstElement(std::string_view elementName, std::string_view elementCategory) const;
    // Every element in loaded scenes, in creation order.
    std::vector<UIElement*> AllElements() const;

    const std::vector<HistoryEntry>& NavigationHistory() const { return _history; }
    void ClearNavigationHistory() { _history.clear(); }

    // Closes the top of the history (animated), or raises the back-button handlers when it is empty.
    void BackButtonEvent();
    // A handler for a back key that has nothing left to close; handlers run in registration order.
    [[nodiscard]] Core::Subscription AddBackButtonHandler(std::function<void()> handler);
    std::size_t BackButtonHandlerCount() const { return _backHandlers.Count(); }
    // While the subscription lives, the back-button event goes to `owner` alone: neither the history
    // nor the handlers hear it (an overlay above every scene, such as an advertisement, owns the key).
    // The latest capture wins.
    [[nodiscard]] Core::Subscription CaptureBackButton(std::function<void()> owner);

    // Makes taps on `background` raise the back-button event (a popup's dimmed backdrop). The node
    // gets a hit-catching graphic if it has none.
    void CloseOnBackgroundTap(Node& background);

    // Internal: elements register when they are added and leave when destroyed.
    void Register(UIElement& element);
    void Unregister(UIElement& element);

private:
    void PruneHistory();

    Application& _app;
    std::vector<UIElement*> _elements;
    std::vector<HistoryEntry> _history;
    Core::Signal<> _backHandlers;
    struct Capture {
        int id;
        std::function<void()> owner;
    };
    std::shared_ptr<std::vector<Capture>> _captures = std::make_shared<std::vector<Capture>>();
    int _nextCapture = 0;
};

// The running application's view manager.
ViewManager& Views();

} // namespace Engine
