/*
 * Simulates an advertising network inside the game. Each ad object hands the service a callback
 * with a weak reference to its _alive flag; the service queues loads, and Update decides each fill
 * when its time comes, then runs the callback, which sets _loaded and emits the signals. Banners
 * share one strip, and both video kinds share one overlay that plays one advertisement at a time,
 * from Play through the countdown in Update to Close. Resetting _alive cuts an object off from
 * later callbacks, which is why the lambdas can capture this. OnAdded must run before anything is
 * played, since it builds the overlay and the rewarded video.
 */
#include "game/ads/HouseAdService.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/ViewManager.h"
#include "game/screens/layout/UISkin.h"
#include "game/util/Utilize.h"

#include <algorithm>
#include <cmath>

namespace Varnel::Ads {

namespace {

using namespace Varnel::UI::Skin;

HouseAdService*& CurrentService() {
    static HouseAdService* service = nullptr;
    return service;
}

// Above every scene's canvas, the tutorial's included.
constexpr int kOverlaySortOrder = 1000;

} // namespace

// ---- banner ----------------------------------------------------------------------------------------

BannerView::BannerView(HouseAdService& service, std::string adUnitId, AdSize, AdPosition)
    : _service(&service), _adUnitId(std::move(adUnitId)) {}

BannerView::~BannerView() {
    Destroy();
}

void BannerView::LoadAd(const AdRequest&) {
    if (!_alive) return;
    _service->Load(_alive, [this](bool filled) {
        _loaded = filled;
        if (!filled) {
            OnAdFailedToLoad.Emit("No fill");
            return;
        }
        // A banner asked to show before its ad arrived appears once it has one.
        if (_wantShown) _service->ShowBanner(true, HouseAdService::kBannerHeight);
        OnAdLoaded.Emit();
    });
}

void BannerView::Show() {
    if (!_alive) return;
    _wantShown = true;
    if (_loaded) _service->ShowBanner(true, HouseAdService::kBannerHeight);
}

void BannerView::Hide() {
    if (!_alive) return;
    _wantShown = false;
    _service->ShowBanner(false, 0.0f);
}

// _alive guards against a second run, as when the destructor follows an explicit Destroy, and it
// is the token the service checks, so the reset also ends a pending load. It isn't set again: a
// destroyed banner stays inert.
void BannerView::Destroy() {
    if (!_alive) return;
    _alive.reset();
    // The service may already be gone when a banner is destroyed, so _service is used only while
    // it is still the registered one. The comparison itself doesn't dereference it.
    if (HouseAdService::Current() == _service) _service->ShowBanner(false, 0.0f);
}

float BannerView::GetHeightInPixels() const {
    return _loaded && _alive ? HouseAdService::kBannerHeight : 0.0f;
}

// ---- interstitial ----------------------------------------------------------------------------------

InterstitialAd::InterstitialAd(HouseAdService& service, std::string adUnitId)
    : _service(&service), _adUnitId(std::move(adUnitId)) {}

InterstitialAd::~InterstitialAd() {
    Destroy();
}

void InterstitialAd::LoadAd(const AdRequest&) {
    if (!_alive) return;
    _service->Load(_alive, [this](bool filled) {
        _loaded = filled;
        if (filled) {
            OnAdLoaded.Emit();
        } else {
            OnAdFailedToLoad.Emit("No fill");
        }
    });
}

void InterstitialAd::Show() {
    if (!_alive || !_loaded) return;
    // An interstitial plays once; it must be loaded again for the next showing.
    _loaded = false;
    _service->Play(
        false, _alive, [this] { OnAdOpening.Emit(); }, {}, [this] { OnAdClosed.Emit(); });
}

void InterstitialAd::Destroy() {
    _alive.reset();
    _loaded = false;
}

// ---- rewarded video --------------------------------------------------------------------------------

void RewardBasedVideoAd::LoadAd(const AdRequest&, const std::string&) {
    // One request at a time, and none while an ad is waiting: callers may ask from several paths,
    // and the extra calls return without queuing a load or emitting a signal.
    if (_loading || _loaded) return;
    _loading = true;
    _service->Load(_alive, [this](bool filled) {
        _loading = false;
        _loaded = filled;
        if (filled) {
            OnAdLoaded.Emit();
        } else {
            OnAdFailedToLoad.Emit("No fill");
        }
    });
}

void RewardBasedVideoAd::Show() {
    if (!_loaded) return;
    _loaded = false;
    _service->Play(
        true, _alive,
        [this] {
            OnAdOpening.Emit();
            OnAdStarted.Emit();
        },
        [this] { OnAdRewarded.Emit(Reward{}); }, [this] { OnAdClosed.Emit(); });
}

// ---- service ---------------------------------------------------------------------------------------

HouseAdService* HouseAdService::Current() {
    return CurrentService();
}

void HouseAdService::Configure(HouseAdSettings settings) {
    _settings = settings;
    // NaN is replaced first, since clamp would pass it through and a comparison with NaN would
    // then fail every load. A rate of 1.7 becomes 1.0 and -0.2 becomes 0.0.
    _settings.fillRate = std::clamp(std::isnan(_settings.fillRate) ? 1.0 : _settings.fillRate, 0.0, 1.0);
    _random.seed(_settings.seed);
}

void HouseAdService::OnAdded() {
    CurrentService() = this;
    _rewarded = std::make_unique<RewardBasedVideoAd>(*this);
    BuildOverlay();
}

void HouseAdService::OnDestroy() {
    if (CurrentService() == this) CurrentService() = nullptr;
}

// The due time is fixed here on the service's own clock: with _now at 2.0 and loadSeconds 0.3 the
// load ends in the first Update that reaches 2.3. Even with loadSeconds 0 the callback waits for
// an Update and doesn't run inside this call.
void HouseAdService::Load(std::weak_ptr<bool> alive, std::function<void(bool)> done) {
    ++_loads;
    _pending.push_back({_now + _settings.loadSeconds, std::move(alive), std::move(done)});
}

void HouseAdService::Update() {
    _now += Engine::Time::DeltaTime();
    // Loads end in request order; a load for an object destroyed meanwhile ends quietly.
    std::vector<PendingLoad> due;
    for (auto it = _pending.begin(); it != _pending.end();) {
        // The small tolerance absorbs rounding in the summed frame times, which could otherwise
        // hold a load back one more frame.
        if (it->at <= _now + 1e-9) {
            // Due loads leave _pending before a callback runs, because a callback may call Load
            // again, and growing the vector during this loop would invalidate the iterator.
            due.push_back(std::move(*it));
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& load : due) {
        if (load.alive.expired()) continue;
        bool filled = false;
        // The forced failures are counted down in _settings itself and draw no random number; a
        // load whose owner is gone uses up neither.
        if (_settings.failFirstLoads > 0) {
            --_settings.failFirstLoads;
        } else {
            // The draw lies in [0, 1), so a rate of 1.0 fills every load that gets here and 0.0
            // fills none; at 0.25 a draw of 0.2 fills and one of 0.25 doesn't.
            filled = std::uniform_real_distribution<double>(0.0, 1.0)(_random) < _settings.fillRate;
        }
        load.done(filled);
    }
    if (_playing.empty()) return;
    _remaining = std::max(0.0, _remaining - Engine::Time::DeltaTime());
    // The overlay stays open at zero until it is closed, so this point is reached again on later
    // frames; clearing _rewardDue before the call makes the reward fire once.
    if (_remaining <= 0.0 && _rewardDue) {
        _rewardDue = false;
        if (!_playingAlive.expired() && _onRewarded) _onRewarded();
    }
    RefreshCountdown();
}

void HouseAdService::ShowBanner(bool shown, float) {
    if (_banner != nullptr) _banner->SetActive(shown);
}

void HouseAdService::Play(bool rewarded, std::weak_ptr<bool> alive, const std::function<void()>& opening,
                          std::function<void()> rewardedAtEnd, std::function<void()> closed) {
    if (!_playing.empty()) return;
    _playing = rewarded ? "rewarded" : "interstitial";
    _remaining = rewarded ? _settings.rewardedSeconds : _settings.interstitialSeconds;
    _rewardDue = rewarded;
    _playingAlive = std::move(alive);
    _onRewarded = std::move(rewardedAtEnd);
    _onClosed = std::move(closed);
    if (_title != nullptr)
        _title->SetText(
            Utilize::Instance().GetLocalization(rewarded ? "Ads_Rewarded_Title" : "Ads_Interstitial_Title"));
    _overlay->SetActive(true);
    RefreshCountdown();
    // The back key is the advertisement's while it plays: it acts as its close button, when that shows,
    // and never reaches the screens underneath.
    if (auto* app = Engine::Application::TryCurrent()) {
        _backKey = app->Views().CaptureBackButton([this] {
            if (_close != nullptr && _close->ActiveSelf()) Close();
        });
    }
    if (opening) opening();
}

void HouseAdService::RefreshCountdown() {
    if (_countdown == nullptr) return;
    const bool done = _remaining <= 0.0;
    // Rounding up keeps the text from showing 0: 5.0 and 4.2 both read 5, 0.3 reads 1, and at zero
    // the text is blank.
    _countdown->SetText(done ? "" : std::to_string(static_cast<int>(std::ceil(_remaining))));
    // A rewarded video can be left early (forfeiting its reward); an interstitial once it has run.
    _close->SetActive(_playing == "rewarded" || done);
}

void HouseAdService::Close() {
    if (_playing.empty()) return;
    _playing.clear();
    _rewardDue = false;
    _overlay->SetActive(false);
    _backKey = {};
    // The state is cleared and the callback moved to a local before it runs, since a closed
    // handler may start the next ad through Play, which would overwrite _onClosed during its own
    // call.
    auto closed = std::exchange(_onClosed, nullptr);
    _onRewarded = nullptr;
    if (!_playingAlive.expired() && closed) closed();
}

void HouseAdService::BuildOverlay() {
    Engine::Node& root = GetNode();
    auto* existing = root.GetComponent<Engine::Canvas>();
    auto& canvas = existing != nullptr ? *existing : root.AddComponent<Engine::Canvas>();
    canvas.SetSortOrder(kOverlaySortOrder);

    Engine::Node& banner = root.CreateChild("Banner", Engine::ETransformKind::Rect);
    banner.SetAnchors({0, 0}, {1, 0});
    banner.SetPivot({0.5f, 0.0f});
    banner.SetOffsetMin({0, 0});
    // The anchors span the bottom edge, so zero offsets give the full width and the upper offset
    // alone sets the height.
    banner.SetOffsetMax({0, kBannerHeight});
    // The strip runs on past the reference screen's sides and bottom, so it meets the edges of tall
    // and wide phones too.
    Engine::Node& strip = Full(banner, "Strip");
    strip.Stretch({-2000, -2000}, {2000, 0});
    Fill(strip, Engine::Color::Rgb(0x101018));
    Engine::Node& badge = Box(banner, "Badge", 20, 45, 84, 60);
    Panel(badge, kGold);
    Label(badge, "AD", 34, kInk);
    Engine::Node& copy = Full(banner, "Copy");
    copy.Stretch({130, 10}, {-20, -10});
    TermLabel(copy, "Ads_Banner", 44, kLight, Engine::EHAlign::Left);
    banner.SetActive(false);
    _banner = &banner;

    Engine::Node& overlay = Full(root, "Overlay");
    overlay.Stretch({-2000, -2000}, {2000, 2000});
    Fill(overlay, Engine::Color::Rgb(0x0B0D18));
    Engine::Node& art = Centered(overlay, "Art", {0.5f, 0.5f}, {700, 700}, {0, 120});
    Fill(art, kDusk).SetSprite(SoftDot());
    Engine::Node& tower = Centered(art, "Tower", {0.5f, 0.5f}, {220, 460}, {0, -20});
    Panel(tower, kGold);
    Engine::Node& title = Centered(overlay, "Title", {0.5f, 0.5f}, {960, 200}, {0, -380});
    _title = &Label(title, "", 60, kLight);
    Engine::Node& countdown = Centered(overlay, "Countdown", {0.5f, 0.5f}, {160, 160}, {-420, 860});
    Panel(countdown, Engine::Color::Rgb(0xFFFFFF, 40));
    _countdown = &Label(countdown, "", 64, kLight);
    Engine::Node& close = Centered(overlay, "Close", {0.5f, 0.5f}, {150, 150}, {420, 860});
    auto& closeButton = MakeButton(close, "X", Engine::Color::Rgb(0x4A4E69), 64);
    Subscriptions() += closeButton.OnClick([this] { Close(); });
    overlay.SetActive(false);
    _overlay = &overlay;
    _close = &close;
}

} // namespace Varnel::Ads
