/*
 * Builds the bonus item that crosses the battle, and turns a press on it into a request and a
 * small flight to the matching counter. Create() makes the node, Awake() wires the button and the
 * record's subscription, and Drift() moves the item until it is pressed or reaches its end. The
 * item stays up while a request is under way; a successful reply goes to Collected(), which
 * replaces it with a separate flying picture. Since the item can vanish before the reply, the
 * callbacks hold checked references.
 */
#include "game/battle/BonusItem.h"

#include "engine/anim/Tween.h"
#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/render/Camera.h"
#include "engine/scene/TemplateInstance.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImageView.h"
#include "game/battle/BattleAssets.h"
#include "game/net/SetBonusItem.h"

#include <string>

namespace Varnel {

namespace {

// Size of the item on the canvas (reference pixels).
constexpr Engine::Vec2 kItemSize{150.0f, 130.0f};
constexpr Engine::Vec2 kFlyingSize{90.0f, 90.0f};

// These are the names of the nodes Collected() searches for as the flight's target; a key that is
// neither gold nor diamond goes to the ticket counter.
const char* CounterOf(int key) {
    if (key == kGoldItemKey) return "Gold";
    if (key == kDiamondItemKey) return "Diamond";
    return "Ticket";
}

} // namespace

// The template is used only when both it and the `items` pack are there; otherwise a plain image
// node stands in, so a battle without packs still gets its item.
Engine::Node& BonusItem::Create(Engine::Node& canvas) {
    const Engine::AssetPackStore* packs = BattleAssets::Packs();
    const Engine::AssetPack* pack = packs != nullptr ? packs->At(Engine::EAssetBundle::items) : nullptr;
    if (auto found = BattleAssets::Template("BonusItem"); found && pack != nullptr) {
        Engine::TemplateComponentMakers makers{
            {"BonusItem", [](Engine::Node& node, const std::string&) { node.AddComponent<BonusItem>(); }}};
        std::string warnings;
        Engine::Node& node = Engine::InstantiateTemplate(*found, canvas, *pack, makers, warnings);
        node.SetSizeDelta(kItemSize);
        // Children are sized to 35% of the item: 52.5 by 45.5 reference pixels.
        for (Engine::Node* child : node.Children())
            child->SetSizeDelta(kItemSize * 0.35f);
        // The maker above runs only if the template names the component; callers use the BonusItem
        // without a null check, so it is added here when absent.
        if (node.GetComponent<BonusItem>() == nullptr) node.AddComponent<BonusItem>();
        return node;
    }
    Engine::Node& node = canvas.CreateChild("BonusItem", Engine::ETransformKind::Rect);
    node.SetTag("BonusItem");
    node.SetSizeDelta(kItemSize);
    // Added before BonusItem, whose Awake() looks for the image on its own node to make it
    // pressable.
    node.AddComponent<Engine::ImageView>();
    node.AddComponent<BonusItem>();
    return node;
}

// Goes from battle world to screen through the main camera, then from screen to canvas. Without a
// camera or an enclosing canvas the point comes back unconverted.
Engine::Vec2 BonusItem::BattleToCanvas(const Engine::Node& node, Engine::Vec2 world) {
    const Engine::Camera* camera = Engine::Camera::Main();
    const auto* canvas = node.GetComponentInParent<Engine::Canvas>();
    if (camera == nullptr || canvas == nullptr) return world;
    return canvas->ScreenToWorldPoint(camera->WorldToScreenPoint(world));
}

void BonusItem::Awake() {
    auto* image = GetNode().GetComponent<Engine::ImageView>();
    if (image != nullptr) image->SetRaycastTarget(true);
    itemBtn = GetNode().GetComponent<Engine::Button>();
    if (itemBtn == nullptr) itemBtn = &GetNode().AddComponent<Engine::Button>();
    Subscriptions().Add(itemBtn->OnClick([this] { OnPressed(); }));
    // Only a record set after this point is acted on. A null record is ignored, and an unfamiliar
    // key leaves the type as it was.
    Subscriptions().Add(
        BonusItemInfo.SubscribeSkipCurrent([this](const std::shared_ptr<ItemTable::Data>& record) {
            if (!record) return;
            if (record->key == kGoldItemKey) type = Web::EBonusType::Gold;
            if (record->key == kDiamondItemKey) type = Web::EBonusType::Diamond;
            if (record->key == kTicketItemKey) type = Web::EBonusType::Ticket;
            auto* picture = GetNode().GetComponent<Engine::ImageView>();
            // A template brings its own chest; the plain fallback shows the goods themselves.
            if (picture != nullptr && !picture->GetSprite().Valid()) {
                if (auto sprite = BattleAssets::GetImage(*record)) picture->SetSprite(*sprite);
            }
        }));
}

// Both ends are converted once, at the start, so later camera movement does not bend the path. An
// item nobody collects is destroyed on arrival, which makes the duration the time the player has
// to press it.
void BonusItem::Drift(Engine::Vec2 from, Engine::Vec2 to, float seconds) {
    Engine::Node& node = GetNode();
    node.SetWorldPosition(BattleToCanvas(node, from));
    node.SetLocalScale(Engine::Vec2{1.0f, 1.0f});
    Engine::NodeRef self(&node);
    Tweens().MoveTo(node, BattleToCanvas(node, to), seconds, [self] {
        if (Engine::Node* item = self.Get()) item->Destroy();
    });
}

void BonusItem::OnPressed() {
    // Every press sends one more event; each reply checks the item is still there.
    Engine::ComponentRef<BonusItem> self(this);
    Web::SetBonusItem::SendPacket(type, [self] { Collected(self); });
}

// The first reply to find the item destroys it, so replies to further presses, or those arriving
// after it drifted off, stop at the check and start no second flight.
void BonusItem::Collected(const Engine::ComponentRef<BonusItem>& self) {
    BonusItem* item = self.Get();
    if (item == nullptr || item->GetNode().IsDestroyed()) return;
    const auto record = item->BonusItemInfo.Value();
    Engine::Node& itemNode = item->GetNode();
    Engine::Node* canvas =
        Engine::Application::Current().FindByName("MasterCanvas", Engine::EFind::IncludeInactive);
    if (canvas == nullptr) canvas = itemNode.Parent();
    // The position, like the record and the canvas, is taken before Destroy(), because the flight
    // needs all three afterwards.
    const Engine::Vec2 start = itemNode.WorldPosition();
    itemNode.Destroy();
    if (canvas == nullptr || !record) return;

    Engine::Node& flying = canvas->CreateChild("BonusFlight", Engine::ETransformKind::Rect);
    flying.SetSizeDelta(kFlyingSize);
    flying.SetWorldPosition(start);
    flying.SetLocalScale(Engine::Vec2{1.0f, 1.0f});
    auto& image = flying.AddComponent<Engine::ImageView>();
    image.SetPreserveAspect(true);
    if (auto sprite = BattleAssets::GetImage(*record)) image.SetSprite(*sprite);
    // If no counter is found the picture stays where the item was and is removed after the same
    // time.
    Engine::Vec2 target = start;
    if (Engine::Node* counter = Engine::Application::Current().FindByName(CounterOf(record->key))) {
        target = counter->WorldPosition();
    }
    Engine::NodeRef flight(&flying);
    // The tween runs on the flying picture's own component, as the item that started it is already
    // destroyed.
    image.Tweens().MoveTo(flying, target, kFlightSeconds, [flight] {
        if (Engine::Node* node = flight.Get()) node->Destroy();
    });
}

} // namespace Varnel
