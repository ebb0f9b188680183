/*
 * Finds registered UI elements by name and category to show them, hide them and step back through
 * them. The registry holds plain pointers, valid because an element unregisters in its destructor;
 * the history holds names, so an entry can outlive its elements and is checked when back is
 * pressed. A back event goes to the newest capture, else to the topmost history entry still open,
 * else to the handlers.
 */
#include "engine/ui/ViewManager.h"

#include "engine/input/EventSystem.h"
#include "engine/input/PointerEvents.h"
#include "engine/object/IRuntime.h"
#include "engine/object/Node.h"
#include "engine/object/Scene.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/UIElement.h"

#include <algorithm>

namespace Engine {

namespace {

// An element can still be registered while its node is destroyed or its scene is not loaded;
// lookups pass over it.
bool Usable(const UIElement& element) {
    const Node& node = element.GetNode();
    return !node.IsDestroyed() && node.GetScene().IsLoaded();
}

// Taps on a popup's backdrop close the top of the history, as the back key does.
class BackgroundTap : public Component, public IPointerClickHandler {
public:
    // The tap does not name its own popup: whatever BackButtonEvent picks reacts, a capture
    // included.
    void OnPointerClick(PointerEventData&) override {
        GetNode().GetScene().Runtime().Views().BackButtonEvent();
    }
};

} // namespace

ViewManager& Views() {
    return IRuntime::Current().Views();
}

void ViewManager::Register(UIElement& element) {
    if (std::find(_elements.begin(), _elements.end(), &element) == _elements.end())
        _elements.push_back(&element);
}

void ViewManager::Unregister(UIElement& element) {
    std::erase(_elements, &element);
}

std::vector<UIElement*> ViewManager::GetElements(std::string_view elementName,
                                                 std::string_view elementCategory) const {
    std::vector<UIElement*> found;
    for (UIElement* e : _elements) {
        if (Usable(*e) && e->ElementName() == elementName && e->ElementCategory() == elementCategory)
            found.push_back(e);
    }
    return found;
}

UIElement* ViewManager::FirstElement(std::string_view elementName, std::string_view elementCategory) const {
    const auto found = GetElements(elementName, elementCategory);
    return found.empty() ? nullptr : found.front();
}

std::vector<UIElement*> ViewManager::AllElements() const {
    std::vector<UIElement*> found;
    for (UIElement* e : _elements) {
        if (Usable(*e)) found.push_back(e);
    }
    return found;
}

void ViewManager::Show(std::string_view elementName, std::string_view elementCategory,
                       bool addToNavigationHistory, bool instant) {
    const auto elements = GetElements(elementName, elementCategory);
    if (elements.empty()) return;
    if (addToNavigationHistory) {
        HistoryEntry entry{std::string(elementName), std::string(elementCategory)};
        // Erasing first keeps a pair in the history once: showing A, B, then A again leaves B, A.
        std::erase(_history, entry);
        _history.push_back(std::move(entry));
    }
    // By reference through the registry: a show may create or destroy other elements.
    for (UIElement* e : elements) {
        if (std::find(_elements.begin(), _elements.end(), e) != _elements.end()) e->Show(instant);
    }
}

void ViewManager::Hide(std::string_view elementName, std::string_view elementCategory, bool instant) {
    // Done before the elements hide, so their listeners already see a history without this pair,
    // and done even if no element matches.
    std::erase(_history, HistoryEntry{std::string(elementName), std::string(elementCategory)});
    for (UIElement* e : GetElements(elementName, elementCategory)) {
        // The list is a snapshot, and a hide listener may destroy a later element in it. The
        // pointer is therefore looked up in the registry before it is used.
        if (std::find(_elements.begin(), _elements.end(), e) != _elements.end()) e->Hide(instant);
    }
}

void ViewManager::PruneHistory() {
    // An entry whose elements are all gone (their scene unloaded) or already hidden closes nothing.
    while (!_history.empty()) {
        const HistoryEntry& top = _history.back();
        const auto elements = GetElements(top.elementName, top.elementCategory);
        const bool open =
            std::any_of(elements.begin(), elements.end(), [](const UIElement* e) { return e->IsVisible(); });
        // Only the top is cleared: with A hidden, B open and C hidden, C goes while A stays
        // beneath B.
        if (open) return;
        _history.pop_back();
    }
}

Core::Subscription ViewManager::CaptureBackButton(std::function<void()> owner) {
    const int id = ++_nextCapture;
    _captures->push_back(Capture{id, std::move(owner)});
    // The weak pointer lets the subscription outlive the manager, and the id finds the right
    // capture in whatever order captures end.
    return Core::Subscription([weak = std::weak_ptr(_captures), id] {
        if (auto captures = weak.lock())
            std::erase_if(*captures, [id](const Capture& capture) { return capture.id == id; });
    });
}

void ViewManager::BackButtonEvent() {
    if (!_captures->empty()) {
        // A copy: the owner may end its capture while it runs.
        const auto owner = _captures->back().owner;
        // A capture with an empty owner still swallows the event.
        if (owner) owner();
        return;
    }
    PruneHistory();
    if (!_history.empty()) {
        // Copied because Hide erases this entry from the history and then goes on using the names
        // passed to it.
        const HistoryEntry top = _history.back();
        Hide(top.elementName, top.elementCategory, false);
        return;
    }
    _backHandlers.Emit();
}

Core::Subscription ViewManager::AddBackButtonHandler(std::function<void()> handler) {
    return _backHandlers.Connect(std::move(handler));
}

void ViewManager::CloseOnBackgroundTap(Node& background) {
    if (background.GetComponent<Graphic>() == nullptr) {
        // The clear colour gives taps something to hit without changing how the backdrop looks.
        background.AddComponent<ImageView>().SetColor(Color::Clear());
    }
    // Repeated calls keep a single tap component; a second would raise two back events for one
    // tap.
    if (background.GetComponent<BackgroundTap>() == nullptr) background.AddComponent<BackgroundTap>();
}

} // namespace Engine
