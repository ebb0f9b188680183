#include "platform/sdl/SdlPlatform.h"

#include "engine/render/Screen.h"
#include "engine/services/SilentAudioDevice.h"
#include "engine/services/UserDataDirectory.h"
#include "platform/sdl/SdlAudioDevice.h"
#include "platform/sdl/SdlRenderer.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>

namespace Engine {

namespace {

// A variable that is set but empty counts as no display.
bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Both Enter keys give the same value. Keys that are not listed become Unknown, which PollEvents
// drops.
EKey KeyOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_LEFT:
        return EKey::Left;
    case SDLK_RIGHT:
        return EKey::Right;
    case SDLK_UP:
        return EKey::Up;
    case SDLK_DOWN:
        return EKey::Down;
    case SDLK_SPACE:
        return EKey::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return EKey::Enter;
    case SDLK_TAB:
        return EKey::Tab;
    default:
        return EKey::Unknown;
    }
}

} // namespace

// On failure `error` is filled before the return, and the destructor of the half-built platform
// then releases whatever already exists. That is why the destructor must cope with null members.
std::unique_ptr<SdlPlatform> SdlPlatform::Create(const SdlPlatformOptions& options, std::string& error) {
    auto platform = std::unique_ptr<SdlPlatform>(new SdlPlatform());
    if (!std::getenv("SDL_VIDEODRIVER") && !HasDisplay()) setenv("SDL_VIDEODRIVER", "dummy", 1);
    // With this and the next hint off, SDL does not invent touches from the mouse or mouse events
    // from touches.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0"); // touches arrive once, as touches
    // The Android back button then arrives as the key SDLK_AC_BACK, which PollEvents turns into
    // Back, instead of closing the activity.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    platform->_dummyVideo = driver && std::strcmp(driver, "dummy") == 0;
    // The dummy driver has no GPU behind it, so it forces software drawing whatever the options
    // say.
    platform->_software = options.software || platform->_dummyVideo;
    platform->_frameLimiter = options.frameLimiter;

    // The software renderer draws into the window's own surface; SDL must not put a GPU texture
    // behind it, which would copy every frame twice.
    if (platform->_software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Uint32 windowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.hidden) windowFlags |= SDL_WINDOW_HIDDEN;
    platform->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                         SDL_WINDOWPOS_CENTERED, options.width, options.height, windowFlags);
    if (!platform->_window) {
        error = std::string("SDL window: ") + SDL_GetError();
        return nullptr;
    }
    Uint32 rendererFlags = platform->_software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    // Vsync is asked for only with a GPU renderer; software frames are paced by Present's limiter
    // alone.
    if (options.vsync && !platform->_software) rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
    platform->_renderer = SDL_CreateRenderer(platform->_window, -1, rendererFlags);
    if (!platform->_renderer && !platform->_software) {
        // No GPU driver: the software renderer always works.
        platform->_software = true;
        platform->_renderer = SDL_CreateRenderer(platform->_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!platform->_renderer) {
        error = std::string("SDL renderer: ") + SDL_GetError();
        return nullptr;
    }
    // SDL reads this hint when a texture is created, so it has to be set before the drawer makes
    // any.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    platform->_drawer = std::make_unique<SdlRenderer>(
        platform->_renderer,
        options.fontFile.empty() ? std::filesystem::path(kDefaultFontFile) : options.fontFile);
    platform->_drawer->DriveScreen();
    platform->_safeArea = options.safeArea;

    if (options.audio) {
        std::string audioError;
        platform->_audio = SdlAudioDevice::Open(audioError);
        if (!platform->_audio) SDL_Log("%s; sound is off", audioError.c_str());
    }
    // Exactly one of the two devices exists from here on, which lets Audio() hand out a reference
    // without a null case.
    if (!platform->_audio) platform->_silent = std::make_unique<SilentAudioDevice>();
    platform->_dataPath = options.dataPath.empty() ? UserDataDirectory() : options.dataPath;
    return platform;
}

// Users go before what they use: the audio device closes while SDL is still running, and the
// drawer goes before the renderer it was given, the renderer before its window.
SdlPlatform::~SdlPlatform() {
    _audio.reset();
    _drawer.reset();
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_window) SDL_DestroyWindow(_window);
    // The platform owns SDL; quitting it also ends what SDL started for itself (the D-Bus connection).
    SDL_Quit();
    Screen::Reset();
}

IRenderer& SdlPlatform::Renderer() {
    return *_drawer;
}

IAudioDevice& SdlPlatform::Audio() {
    if (_audio) return *_audio;
    return *_silent;
}

void SdlPlatform::OutputSize(int& width, int& height) const {
    SDL_GetRendererOutputSize(_renderer, &width, &height);
}

Vec2 SdlPlatform::WindowToReference(float x, float y) const {
    // Mouse positions come in window points; on a high-DPI screen the output has more pixels.
    int windowW = 0, windowH = 0, outputW = 0, outputH = 0;
    SDL_GetWindowSize(_window, &windowW, &windowH);
    SDL_GetRendererOutputSize(_renderer, &outputW, &outputH);
    // An 800-point window with 1600 output pixels gives a scale of 2, so x = 100 becomes pixel
    // 200. A window of no size keeps the scale at 1 rather than dividing by zero.
    const float sx = windowW > 0 ? static_cast<float>(outputW) / static_cast<float>(windowW) : 1.0f;
    const float sy = windowH > 0 ? static_cast<float>(outputH) / static_cast<float>(windowH) : 1.0f;
    return _drawer->ToReference({x * sx, y * sy});
}

void SdlPlatform::PollEvents(std::vector<InputEvent>& out) {
    // The first frame is paced from its start, as every later one is: counted from its end, a long
    // first frame (everything new drawn at once) would be followed by a whole idle frame.
    if (_nextFrameAt == 0) _nextFrameAt = SDL_GetPerformanceCounter();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        InputEvent input;
        switch (event.type) {
        case SDL_QUIT:
            input.type = EInputType::Quit;
            break;
        case SDL_WINDOWEVENT: // shown again, uncovered or resized: the window's pixels must be drawn anew
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            _drawer->Invalidate();
            continue;
        case SDL_APP_WILLENTERBACKGROUND:
            input.type = EInputType::Pause;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            input.type = EInputType::Resume;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) continue;
            _mouseDown = event.type == SDL_MOUSEBUTTONDOWN;
            input.type = _mouseDown ? EInputType::PointerDown : EInputType::PointerUp;
            input.position =
                WindowToReference(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (!_mouseDown || event.motion.which == SDL_TOUCH_MOUSEID) continue;
            input.type = EInputType::PointerMove;
            input.position =
                WindowToReference(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            input.type = EInputType::Scroll;
            input.position = WindowToReference(static_cast<float>(x), static_cast<float>(y));
            // One wheel notch scrolls about a list row.
            input.delta = {event.wheel.preciseX * 60.0f, -event.wheel.preciseY * 60.0f};
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            int outputW = 0, outputH = 0;
            SDL_GetRendererOutputSize(_renderer, &outputW, &outputH);
            input.type = event.type == SDL_FINGERDOWN ? EInputType::PointerDown
                         : event.type == SDL_FINGERUP ? EInputType::PointerUp
                                                      : EInputType::PointerMove;
            input.position = _drawer->ToReference({event.tfinger.x * static_cast<float>(outputW),
                                                   event.tfinger.y * static_cast<float>(outputH)});
            input.pointerId = PointerIdOf(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
            if (input.pointerId < 0) continue; // a finger we never saw go down
            if (event.type == SDL_FINGERUP) _fingers.erase(event.tfinger.fingerId);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) {
                if (event.type != SDL_KEYDOWN || event.key.repeat) continue;
                input.type = EInputType::Back;
                break;
            }
            input.type = event.type == SDL_KEYDOWN ? EInputType::KeyDown : EInputType::KeyUp;
            input.key = KeyOf(event.key.keysym.sym);
            if (input.key == EKey::Unknown || event.key.repeat) continue;
            break;
        default:
            continue;
        }
        out.push_back(input);
    }
    out.insert(out.end(), _queued.begin(), _queued.end());
    _queued.clear();
}

// A known finger keeps its id until it is lifted. With ids 1 and 3 in use, a new finger gets 2; a
// move or release of an unknown finger gives -1 and adds no entry.
int SdlPlatform::PointerIdOf(std::int64_t fingerId, bool down) {
    if (auto found = _fingers.find(fingerId); found != _fingers.end()) return found->second;
    if (!down) return -1;
    // Finger ids are large and arbitrary: each finger down gets the smallest free pointer id from 1
    // (0 is the mouse), so two fingers never share one.
    int id = 1;
    while (
        std::any_of(_fingers.begin(), _fingers.end(), [id](const auto& entry) { return entry.second == id; }))
        ++id;
    _fingers[fingerId] = id;
    return id;
}

std::shared_ptr<Image> SdlPlatform::ReadOutput() const {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(_renderer, &width, &height);
    if (width <= 0 || height <= 0) return nullptr;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    // RGBA32 means the bytes R, G, B, A in memory on any byte order, and a pitch of width * 4
    // leaves no padding between rows.
    if (SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), width * 4) != 0)
        return nullptr;
    return std::make_shared<Image>(width, height, std::move(pixels), "frame");
}

void SdlPlatform::Present(int targetFrameRate) {
    // Read before presenting, because SDL does not keep the back buffer's contents afterwards. The
    // request is used up even if the read fails, in which case the captured image is null.
    if (_captureNext) {
        _captured = ReadOutput();
        _captureNext = false;
    }
    // Nothing new was drawn: the window already shows this frame.
    if (!_drawer->LastSubmitSkipped()) SDL_RenderPresent(_renderer);
    if (!_frameLimiter || targetFrameRate <= 0) return;
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t period = frequency / static_cast<std::uint64_t>(targetFrameRate);
    std::uint64_t now = SDL_GetPerformanceCounter();
    if (_nextFrameAt == 0) _nextFrameAt = now;
    // The deadline moves on from the last deadline, not from now, so a sleep that overshoots
    // shortens the next wait instead of slowing the rate. At 60 frames and a billion ticks a
    // second the step is 16666666 ticks.
    _nextFrameAt += period;
    if (now >= _nextFrameAt) {
        // Running late: start counting again from now instead of rushing to catch up.
        _nextFrameAt = now;
        return;
    }
    // Sleep the whole wait: a phone's battery matters more than a sub-millisecond cadence, and the
    // frame's time is measured, not assumed.
    const std::uint64_t left = _nextFrameAt - now;
    // A wait function, when set, replaces the sleep. It gets the moment to wait until on the
    // steady clock, as performance counter ticks mean nothing to it.
    if (_idleWait) {
        const auto nanoseconds =
            static_cast<std::int64_t>(static_cast<double>(left) * 1e9 / static_cast<double>(frequency));
        _idleWait(std::chrono::steady_clock::now() + std::chrono::nanoseconds(nanoseconds));
        return;
    }
    // Adding half the frequency rounds to the nearest millisecond: 12.6 ms sleeps 13, and 0.4 ms
    // gives 0 and does not sleep at all.
    const std::uint32_t sleepMs = static_cast<std::uint32_t>((left * 1000 + frequency / 2) / frequency);
    if (sleepMs > 0) SDL_Delay(sleepMs);
}

std::string SdlPlatform::SystemLanguage() const {
    std::string tag = "en-US";
    // The first entry is the user's most preferred locale. Language "pt" with country "BR" gives
    // "pt-BR"; without a country only "pt" is left, and without a list the default stands. The
    // text is copied before the list is freed.
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language) {
            tag = locales[0].language;
            if (locales[0].country) tag += std::string("-") + locales[0].country;
        }
        SDL_free(locales);
    }
    return tag;
}

// Makes the directory on each call, which does nothing if it exists. The error code keeps a
// failure from throwing, and the path is returned either way.
std::filesystem::path SdlPlatform::DataPath() const {
    std::error_code ec;
    std::filesystem::create_directories(_dataPath, ec);
    return _dataPath;
}

DeviceInfo SdlPlatform::Device() const {
    return {"Desktop", SDL_GetPlatform()};
}

bool SdlPlatform::OpenUrl(std::string_view url) {
    if (_dummyVideo) return false; // nobody is there to see a browser
    // A string_view need not end in a zero byte, so it is copied into a string for SDL's C
    // interface.
    return SDL_OpenURL(std::string(url).c_str()) == 0;
}

bool SdlPlatform::IsInternetReachable() const {
    // A network interface that is up and not the loopback; the real test is the request itself.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool reachable = false;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface can be listed without an address, hence the null check before its flags
        // count.
        if (entry->ifa_addr && (entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK))
            reachable = true;
    }
    freeifaddrs(list);
    return reachable;
}

} // namespace Engine
