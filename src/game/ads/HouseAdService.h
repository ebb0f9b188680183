// Our own advertising service for the desktop and tests, standing in for a phone's mobile advertising
// service: a banner strip at the bottom of the screen, and interstitial and rewarded videos played as
// full-screen overlays with a countdown and a close button. Loads take a moment and are filled at a
// configurable rate, and a number of loads can be set to fail, so every failure path can be seen.
//
// The ad objects (BannerView, InterstitialAd, RewardBasedVideoAd) follow the usual mobile advertising
// API: load with a request, is-loaded, show, destroy, and notifications on the main thread.
#pragma once

#include "core/Signal.h"
#include "core/Subscription.h"
#include "engine/object/Component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace Engine {
class Node;
class Text;
class Button;
} // namespace Engine

namespace Varnel::Ads {

// A plain request with no targeting.
struct AdRequest {};

enum class AdSize { SmartBanner };
enum class AdPosition { Bottom };

struct Reward {
    std::string Type = "reward";
    double Amount = 1.0;
};

struct HouseAdSettings {
    // Share of loads that get an advertisement, 0..1.
    double fillRate = 1.0;
    // The first this many loads fail whatever the fill rate (to show the retry paths).
    int failFirstLoads = 0;
    double loadSeconds = 0.3;
    // Until the close button appears on an interstitial; the length of a rewarded video.
    double interstitialSeconds = 3.0;
    double rewardedSeconds = 5.0;
    std::uint32_t seed = 0x5EED;
};

class HouseAdService;

class BannerView {
public:
    BannerView(HouseAdService& service, std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();
    // In reference pixels; 0 until loaded.
    float GetHeightInPixels() const;
    bool IsLoaded() const { return _loaded; }
    const std::string& AdUnitId() const { return _adUnitId; }

    Core::Signal<> OnAdLoaded;
    Core::Signal<std::string> OnAdFailedToLoad;

private:
    friend class HouseAdService;
    HouseAdService* _service;
    std::string _adUnitId;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _loaded = false;
    bool _wantShown = false;
};

class InterstitialAd {
public:
    InterstitialAd(HouseAdService& service, std::string adUnitId);
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    void LoadAd(const AdRequest& request);
    bool IsLoaded() const { return _loaded; }
    void Show();
    void Destroy();

    Core::Signal<> OnAdLoaded;
    Core::Signal<std::string> OnAdFailedToLoad;
    Core::Signal<> OnAdOpening;
    Core::Signal<> OnAdClosed;
    Core::Signal<> OnAdLeavingApplication;

private:
    HouseAdService* _service;
    std::string _adUnitId;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _loaded = false;
};

// One per application, as on phones.
class RewardBasedVideoAd {
public:
    explicit RewardBasedVideoAd(HouseAdService& service) : _service(&service) {}
    RewardBasedVideoAd(const RewardBasedVideoAd&) = delete;
    RewardBasedVideoAd& operator=(const RewardBasedVideoAd&) = delete;

    void LoadAd(const AdRequest& request, const std::string& adUnitId);
    bool IsLoaded() const { return _loaded; }
    void Show();

    Core::Signal<> OnAdLoaded;
    Core::Signal<std::string> OnAdFailedToLoad;
    Core::Signal<> OnAdOpening;
    Core::Signal<> OnAdStarted;
    Core::Signal<Reward> OnAdRewarded;
    Core::Signal<> OnAdClosed;
    Core::Signal<> OnAdLeavingApplication;

private:
    HouseAdService* _service;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _loaded = false;
    bool _loading = false;
};

// Lives on a node that survives scene loads, with its own canvas above every scene's.
class HouseAdService : public Engine::Component {
public:
    // The service the game uses; null before the wiring creates it.
    static HouseAdService* Current();

    void Configure(HouseAdSettings settings);
    const HouseAdSettings& Settings() const { return _settings; }
    // Called once by the game with the application id.
    void Initialize(const std::string& appId) { _appId = appId; }
    const std::string& AppId() const { return _appId; }
    bool Initialized() const { return !_appId.empty(); }

    RewardBasedVideoAd& RewardBasedVideo() { return *_rewarded; }

    // The overlay now playing: "interstitial", "rewarded" or empty.
    const std::string& Playing() const { return _playing; }
    // Seconds left on the overlay's countdown.
    double Remaining() const { return _remaining; }
    // How many loads were asked for, of every kind.
    int LoadCount() const { return _loads; }

    // Internal, for the ad objects.
    void Load(std::weak_ptr<bool> alive, std::function<void(bool filled)> done);
    void ShowBanner(bool shown, float height);
    void Play(bool rewarded, std::weak_ptr<bool> alive, const std::function<void()>& opening,
              std::function<void()> rewardedAtEnd, std::function<void()> closed);

    static constexpr float kBannerHeight = 150.0f;

protected:
    void OnAdded() override;
    void OnDestroy() override;
    void Update() override;

private:
    struct PendingLoad {
        double at;
        std::weak_ptr<bool> alive;
        std::function<void(bool)> done;
    };
    void BuildOverlay();
    void Close();
    void RefreshCountdown();

    HouseAdSettings _settings;
    std::string _appId;
    std::mt19937 _random{0x5EED};
    std::unique_ptr<RewardBasedVideoAd> _rewarded;
    std::vector<PendingLoad> _pending;
    int _loads = 0;
    double _now = 0.0;

    Engine::Node* _banner = nullptr;
    Engine::Node* _overlay = nullptr;
    Engine::Text* _countdown = nullptr;
    Engine::Text* _title = nullptr;
    Engine::Node* _close = nullptr;
    std::string _playing;
    double _remaining = 0.0;
    bool _rewardDue = false;
    std::weak_ptr<bool> _playingAlive;
    std::function<void()> _onRewarded;
    std::function<void()> _onClosed;
    Core::Subscription _backKey;
};

} // namespace Varnel::Ads
