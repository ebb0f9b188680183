// The stage panel (modes and stages with their locks), the stage popup, and the infinity panel with
// its ranking list.
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/RecyclingView.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIElement.h"
#include "game/screens/InfiniteScrollView.h"
#include "game/ui/InfinityStage.h"
#include "game/ui/StageView.h"
#include "game/ui/UiImages.h"
#include "game/ui/layout/MainLayouts.h"
#include "game/ui/layout/MainSkin.h"

#include <array>
#include <fmt/format.h>

namespace Varnel::UI::Layout {

using namespace Skin;

namespace {

// Builds the stage panel, the stage popup and the infinity panel, each as a node tree whose
// component receives pointers to the parts it drives. Reward cells and ranking rows are not
// created directly: their builder functions are registered as templates with recycling lists, and
// the texts start empty. Node names matter as much as positions, because PlayerBot finds modes,
// stages, locks and buttons by name. The order of the modes and stages must also match the array
// indexes of StageView.
void BuildRewardCell(Engine::Node& root) {
    root.SetSizeDelta({170, 220});
    auto& cell = root.AddComponent<AcuItemPrefab>();
    // Lets pointer input pass through the cell's background to whatever lies behind it.
    Panel(root, kWell).SetRaycastTarget(false);
    cell.itemImg = &Picture(root, "Icon", 15, 12, 140, 140);
    cell.level = &TextBox(root, "Level", 0, 160, 170, 50, "", 32, kLight);
}

// One row of the ranking, with three columns that are each followed by a gap of 20: rank from 20
// to 300, floor from 320 to 640, country from 660 to 980 of 1000.
void BuildRankRow(Engine::Node& root) {
    root.SetSizeDelta({1000, 86});
    auto& row = root.AddComponent<InfinityRankPrefab>();
    Panel(root, kWell).SetRaycastTarget(false);
    row.rank = &TextBox(root, "Rank", 20, 0, 280, 86, "", 36, kGold, Engine::EHAlign::Left);
    row.floor = &TextBox(root, "Floor", 320, 0, 320, 86, "", 36, kLight, Engine::EHAlign::Left);
    row.country = &TextBox(root, "Country", 660, 0, 320, 86, "", 36, kMutedInk, Engine::EHAlign::Left);
}

// A button whose reward is paid for with a video: the caption is above and the watch hint below.
// The height is fixed at 120 because the hint's position depends on it; only the width varies.
Engine::Button& BuffButton(Engine::Node& parent, std::string name, float x, float y, float w,
                           const char* term, Engine::Color color) {
    auto& button = TermButton(parent, std::move(name), x, y, w, 120, term, color, 32);
    // The bottom inset of 40 ends the caption where the hint begins, at y 80 of 120.
    if (Engine::Node* text = button.GetNode().Find("Text")) text->Stretch({16, 40}, {-16, -6});
    TermBox(button.GetNode(), "Hint", 10, 80, w - 20, 34, "UI_Watch_Video", 24, kLight);
    return button;
}

} // namespace

StageView& BuildStagePanel(Engine::Node& panel) {
    PanelCard(panel, Engine::Color{20, 27, 54, 255});
    auto& view = panel.AddComponent<StageView>();
    TermBox(panel, "Title", 40, 12, 1000, 70, "UI_Title_Stage", 46, kGold);

    Engine::Node& modes = Box(panel, "Modes", 40, 96, 1000, 110);
    auto& group = modes.AddComponent<Engine::ToggleGroup>();
    // The three arrays are read with the same index, which is also the index into modeToggles, so
    // they must be reordered together. PlayerBot looks the toggles up by these names.
    static constexpr std::array<const char*, 3> kModeNames{"Easy", "Normal", "Hard"};
    static constexpr std::array<const char*, 3> kModeTerms{"UI_Mode_Easy", "UI_Mode_Normal", "UI_Mode_Hard"};
    static constexpr std::array<Engine::Color, 3> kModeColors{kGreen, kOrange, kRed};
    for (int i = 0; i < 3; ++i) {
        auto& toggle = TermToggle(modes, kModeNames[i], kModeTerms[i], kModeColors[i], 40);
        // Three toggles of 320 with gaps of 20 fill the row exactly: the last starts at 680 and
        // ends at 1000.
        toggle.GetNode().Place({0, 1}, {0, 1}, {320, 110}, {i * 340.0f, 0});
        toggle.SetGroup(&group);
        view.modeToggles[i] = &toggle;
    }
    // The first mode starts selected without raising a change event while the panel is still being
    // built.
    view.modeToggles[0]->SetIsOnWithoutNotify(true);

    Engine::Node& stages = Box(panel, "Stages", 40, 236, 1000, 620);
    for (int i = 0; i < 5; ++i) {
        // Three stages go in the first row, at x 0, 340 and 680. The other two are shifted by 170
        // to sit centred below: stage 4 at 170 and stage 5 at 510, which ends at 830 and leaves
        // 170 on both sides.
        const float x = (i % 3) * 340.0f + (i >= 3 ? 170.0f : 0.0f);
        const int row = i / 3;
        const float y = static_cast<float>(row) * 300.0f;
        Engine::Node& node = Box(stages, fmt::format("Stage{}", i + 1), x, y, 320, 280);
        auto& button = MakeButton(node, "", kBlue, 40);
        // Keeps the button's own text in the upper part of the tile, 150 units above its bottom
        // edge.
        if (Engine::Node* text = node.Find("Text")) text->Stretch({10, 150}, {-10, -10});
        TextBox(node, "Number", 0, 30, 320, 130, std::to_string(i + 1), 96, kLight);
        TermBox(node, "Caption", 10, 170, 300, 90, "UI_Stage", 38, kLight);
        // Built after the number and caption and sized to the whole tile, so that it covers both
        // when shown.
        Engine::Node& lock = Full(node, "Lock");
        // Opaque: the button's own caption must not show through beneath the lock's text.
        Panel(lock, Engine::Color{10, 12, 24, 255}).SetRaycastTarget(false);
        auto& padlock = Picture(lock, "Icon", 110, 40, 100, 100);
        padlock.SetSprite(UiImages::UiAtlasSprite("icon_lock"));
        padlock.SetRaycastTarget(false);
        TermBox(lock, "Text", 10, 160, 300, 80, "UI_Locked", 38, kMutedInk);
        // Every stage starts out looking open; showing a lock is left to the view through
        // stagelockimgs. PlayerBot counts a mode's open stages up to the first visible lock.
        lock.SetActive(false);
        view.stageBtns[i] = &button;
        view.stagelockimgs[i] = &lock;
    }
    return view;
}

StageInfoUI& BuildStageInfo(Engine::Node& canvas) {
    Engine::Node& card = PopupCard(canvas, StageInfoUI::kElement, {940, 1060}, "UI_Title_StageInfo");
    Engine::Node& root = *card.Parent();
    auto& info = root.AddComponent<StageInfoUI>();

    TermBox(card, "RewardCaption", 40, 120, 860, 60, "UI_Reward_Preview", 38, kMutedInk);
    Engine::Node& list = Box(card, "Rewards", 40, 190, 860, 240);
    list.AddComponent<Engine::RectMask>();
    Panel(list, kWell);
    auto& widget = list.AddComponent<Engine::RecyclingList>();
    // Rewards run sideways in a single strip; the 220 high cells fit the 240 high list.
    widget.SetVertical(false);
    widget.SetSpacing(16);
    widget.SetPadding(20, 20);
    widget.AddTemplate("", BuildRewardCell);
    info.scrollView = &list.AddComponent<ScrollView::InfiniteScrollView>();

    TermBox(card, "BuffCaption", 40, 456, 860, 80, "UI_Buff_Caption", 30, kMutedInk);
    // The two buffs share the card's width: 40 to 460 and 480 to 900, leaving a margin of 40 on
    // both sides of 940.
    info.atkAdsBtn = &BuffButton(card, "AtkAds", 40, 540, 420, "UI_Buff_Atk", kRed);
    info.hpAdsBtn = &BuffButton(card, "HpAds", 480, 540, 420, "UI_Buff_Hp", kGreen);
    info.startBtn = &TermButton(card, "Start", 220, 780, 500, 160, "UI_Btn_Start", kOrange, 60);
    return info;
}

InfinityStage& BuildInfinityPanel(Engine::Node& panel) {
    PanelCard(panel, Engine::Color{20, 27, 54, 255});
    auto& tower = panel.AddComponent<InfinityStage>();
    TermBox(panel, "Title", 40, 12, 1000, 70, "UI_Title_Infinity", 46, kGold);
    Engine::Node& header = Box(panel, "Header", 40, 90, 1000, 130);
    Panel(header, kWell);
    // PlayerBot takes the first number in this text as the tower floor, so wording that puts
    // another number ahead of it would be misread.
    tower.headerText = &TextBox(header, "Text", 30, 0, 940, 130, "", 44, kLight, Engine::EHAlign::Left);

    Engine::Node& list = Box(panel, "Ranking", 40, 236, 1000, 420);
    list.AddComponent<Engine::RectMask>();
    auto& widget = list.AddComponent<Engine::RecyclingList>();
    widget.SetSpacing(8);
    widget.AddTemplate("", BuildRankRow);
    tower.scrollView = &list.AddComponent<ScrollView::InfiniteScrollView>();
    // Occupies the same rectangle as the ranking list, so the message stands where the rows would
    // be. Its visibility is not set here; the component gets the node for that.
    Engine::Node& empty = Box(panel, "EmptyRanking", 40, 236, 1000, 420);
    TermLabel(empty, "UI_Ranking_Empty", 38, kMutedInk);
    tower.emptyRanking = &empty;

    // These names also belong to the buff badges on the main screen. PlayerBot tells them apart by
    // their parents, so renaming or moving either kind affects its lookup.
    tower.atkbuffBtn = &BuffButton(panel, "AtkBuff", 40, 672, 240, "UI_Buff_Atk", kRed);
    tower.hpbuffBtn = &BuffButton(panel, "HpBuff", 296, 672, 240, "UI_Buff_Hp", kGreen);
    tower.ticketRefillBtn = &BuffButton(panel, "TicketRefill", 552, 672, 240, "UI_Btn_Ticket", kPurple);
    // Narrower than its neighbours so that the row ends at 808 + 232 = 1040, level with the
    // ranking's right edge.
    tower.startBtn = &TermButton(panel, "Start", 808, 672, 232, 120, "UI_Btn_Start", kOrange, 48);
    return tower;
}

} // namespace Varnel::UI::Layout
