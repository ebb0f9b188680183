/*
 * Connects the game to a browser page through small JavaScript functions and Emscripten's input
 * callbacks. The callbacks carry no instance, so they reach the platform through gPlatform, which
 * the constructor sets before it registers them. Input is turned into screen pixels as it arrives
 * and waits in a queue until PollEvents hands it to the game. PollEvents calls Fit first, which is
 * how a new canvas size or pixel ratio reaches the renderer. Present then copies a changed frame
 * to the canvas.
 */
#include "platform/web/WebPlatform.h"

#include "engine/render/Screen.h"

#include <cmath>
#include <emscripten.h>
#include <emscripten/html5.h>

namespace Engine {

namespace {

// The platform the callbacks talk to, the last one constructed; while it is null, events are
// dropped.
WebPlatform* gPlatform = nullptr;

// The JavaScript below is not C++ to format.
// clang-format off
// The frame's 0xAARRGGBB words are B, G, R, A bytes; the canvas takes R, G, B, A, so red and blue are
// swapped on the way. One ImageData is kept while the size stays.
EM_JS(void, fb_present_frame, (const char* selector, const void* pixels, int width, int height), {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas) return;
    let state = Module.fbCanvasState;
    if (!state || state.canvas !== canvas || state.width !== width || state.height !== height) {
        // Assigning the size clears a canvas even when the value is the same, so it is done only
        // when the kept state no longer matches.
        canvas.width = width;
        canvas.height = height;
        const context = canvas.getContext('2d', {alpha : false, desynchronized : true});
        state = {canvas, width, height, context, image : context.createImageData(width, height)};
        Module.fbCanvasState = state;
    }
    const count = width * height;
    const source = HEAPU32.subarray(pixels >> 2, (pixels >> 2) + count);
    const target = new Uint32Array(state.image.data.buffer);
    for (let i = 0; i < count; i++) {
        const p = source[i];
        // For p = 0xFF112233 (red 11, green 22, blue 33) this stores 0xFF332211, which lies in
        // little-endian memory as 11 22 33 FF. Alpha is forced to opaque whatever the frame holds.
        target[i] = 0xFF000000 | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >>> 16) & 0xFF);
    }
    state.context.putImageData(state.image, 0, 0);
});

// The canvas's CSS size, the pixel ratio and the safe area's insets in CSS pixels, written to `out`.
EM_JS(void, fb_measure_canvas, (const char* selector, double* out), {
    const canvas = document.querySelector(UTF8ToString(selector));
    const rect = canvas ? canvas.getBoundingClientRect() : {width : 0, height : 0};
    let probe = document.getElementById('fb-safe-area');
    if (!probe) {
        // Made on the first call and left in the page; later calls find it by its id and read its
        // padding afresh.
        probe = document.createElement('div');
        probe.id = 'fb-safe-area';
        probe.className = 'fb-safe-area';
        document.body.appendChild(probe);
    }
    const style = getComputedStyle(probe);
    const values = [
        rect.width, rect.height, window.devicePixelRatio || 1, parseFloat(style.paddingLeft) || 0,
        parseFloat(style.paddingRight) || 0, parseFloat(style.paddingTop) || 0,
        parseFloat(style.paddingBottom) || 0
    ];
    for (let i = 0; i < values.length; i++)
        HEAPF64[(out >> 3) + i] = values[i];
});

// Writes at most `size` bytes, the closing zero included, so a longer language tag is cut.
EM_JS(int, fb_language, (char* out, int size), {
    const language = (navigator.languages && navigator.languages[0]) || navigator.language || 'en-US';
    stringToUTF8(language, out, size);
    return 0;
});

EM_JS(int, fb_online, (), { return navigator.onLine ? 1 : 0; });

EM_JS(int, fb_open_url, (const char* url), {
    const opened = window.open(UTF8ToString(url), "_blank", "noopener");
    return opened === null ? 0 : 1;
});

// The browser's back (Android's back gesture) comes as a history step: one entry of our own is kept on
// top, so going back stays on the page and reaches the game as the back key.
EM_JS(void, fb_listen_history, (), {
    if (!window.history || !history.pushState) return;
    history.pushState({fb : 1}, "");
    window.addEventListener(
        'popstate', () => {
            history.pushState({fb : 1}, "");
            Module._fb_web_back();
        });
});
// clang-format on

EM_BOOL OnTouchEvent(int type, const EmscriptenTouchEvent* event, void*) {
    if (gPlatform) gPlatform->OnTouch(type, event);
    return EM_TRUE; // no scrolling, zooming or mouse emulation
}

EM_BOOL OnMouseEvent(int type, const EmscriptenMouseEvent* event, void*) {
    if (gPlatform) gPlatform->OnMouse(type, event);
    return EM_TRUE;
}

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* event, void*) {
    if (!gPlatform) return EM_FALSE;
    const std::string key = event->key;
    if (key == "Escape" || key == "BrowserBack") {
        gPlatform->OnBack();
        return EM_TRUE;
    }
    // Other keys are left to the browser, so its own shortcuts go on working.
    return EM_FALSE;
}

} // namespace

// The listeners get no user data, hence gPlatform comes first. Fit comes last and gives the
// renderer its size and scale, which turning input into screen pixels depends on.
WebPlatform::WebPlatform(std::string canvas) : _canvas(std::move(canvas)), _renderer(kFontFile) {
    gPlatform = this;
    const char* target = _canvas.c_str();
    emscripten_set_touchstart_callback(target, nullptr, EM_FALSE, OnTouchEvent);
    emscripten_set_touchmove_callback(target, nullptr, EM_FALSE, OnTouchEvent);
    emscripten_set_touchend_callback(target, nullptr, EM_FALSE, OnTouchEvent);
    emscripten_set_touchcancel_callback(target, nullptr, EM_FALSE, OnTouchEvent);
    emscripten_set_mousedown_callback(target, nullptr, EM_FALSE, OnMouseEvent);
    // Moves and releases outside the canvas still end a drag.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnMouseEvent);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnMouseEvent);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnKey);
    fb_listen_history();
    Fit();
}

WebPlatform::~WebPlatform() {
    // The listeners stay registered and do nothing once this is null. The test keeps an older
    // platform's end from cutting off a newer one.
    if (gPlatform == this) gPlatform = nullptr;
}

// Measures the page anew on each call and compares before storing, so it is cheap to call every
// poll while nothing changes.
bool WebPlatform::Fit() {
    double m[7] = {};
    fb_measure_canvas(_canvas.c_str(), m);
    _safeArea = {};
    const bool changed = m[0] != _cssWidth || m[1] != _cssHeight || m[2] != _pixelRatio;
    _cssWidth = m[0];
    _cssHeight = m[1];
    _pixelRatio = m[2] > 0.0 ? m[2] : 1.0;
    // Rounded, not cut: 411.4 CSS pixels at a ratio of 2.625 are 1079.925, which gives 1080.
    const int width = static_cast<int>(std::lround(_cssWidth * _pixelRatio));
    const int height = static_cast<int>(std::lround(_cssHeight * _pixelRatio));
    // A canvas without area keeps the last frame buffer. Its zero size is still stored above, so
    // the canvas counts as changed when it gets an area again.
    if (changed && width > 0 && height > 0) _renderer.Resize(width, height);
    // Insets come in CSS pixels; the screen's pixels are device pixels over the renderer's scale.
    const float toScreen = static_cast<float>(_pixelRatio) / _renderer.Scale();
    // Read after Resize, which may change the scale. An inset of 47 CSS pixels at ratio 3 is 141
    // device pixels, and at scale 1.5 that is 94 screen pixels.
    _safeArea = {static_cast<float>(m[3]) * toScreen, static_cast<float>(m[4]) * toScreen,
                 static_cast<float>(m[5]) * toScreen, static_cast<float>(m[6]) * toScreen};
    return changed;
}

// CSS to device pixels first, since the renderer's offset is in device pixels. With ratio 2,
// offset 40 and scale 2, x = 100 gives (200 - 40) / 2 = 80.
Vec2 WebPlatform::CssToScreen(float x, float y) const {
    return _renderer.ToReference({x * static_cast<float>(_pixelRatio), y * static_cast<float>(_pixelRatio)});
}

// Gives a finger the same pointer id from its touch start to its end. An unknown finger gets an id
// on a start and -1 otherwise.
int WebPlatform::PointerIdOf(long fingerId, bool down) {
    if (const auto found = _fingers.find(fingerId); found != _fingers.end()) return found->second;
    if (!down) return -1;
    int id = 0;
    // Finds the smallest id no finger holds: with 0 and 2 in use, 0 is taken, 1 is free and the
    // loop breaks before the increment.
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (const auto& [finger, pointer] : _fingers)
            taken = taken || pointer == id;
        if (!taken) break;
    }
    _fingers[fingerId] = id;
    return id;
}

void WebPlatform::OnTouch(int type, const void* raw) {
    const auto* event = static_cast<const EmscriptenTouchEvent*>(raw);
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        // The event lists fingers that did not move too; skipping them avoids repeated events.
        if (!touch.isChanged) continue;
        const Vec2 at = CssToScreen(static_cast<float>(touch.targetX), static_cast<float>(touch.targetY));
        const bool down = type == EMSCRIPTEN_EVENT_TOUCHSTART;
        const int id = PointerIdOf(touch.identifier, down);
        if (id < 0) continue;
        switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART:
            Queue(InputEvent::Pointer(EInputType::PointerDown, at, id));
            break;
        case EMSCRIPTEN_EVENT_TOUCHMOVE:
            Queue(InputEvent::Pointer(EInputType::PointerMove, at, id));
            break;
        case EMSCRIPTEN_EVENT_TOUCHEND:
            Queue(InputEvent::Pointer(EInputType::PointerUp, at, id));
            // Frees the id for the next finger, after the event that still needs it was queued.
            _fingers.erase(touch.identifier);
            break;
        default:
            Queue(InputEvent::Pointer(EInputType::PointerCancel, at, id));
            _fingers.erase(touch.identifier);
            break;
        }
    }
}

void WebPlatform::OnMouse(int type, const void* raw) {
    const auto* event = static_cast<const EmscriptenMouseEvent*>(raw);
    // Only the main button counts. Moves pass because `button` tells nothing useful in a move
    // event.
    if (event->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return;
    const Vec2 at = CssToScreen(static_cast<float>(event->targetX), static_cast<float>(event->targetY));
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        _mouseDown = true;
        Queue(InputEvent::Pointer(EInputType::PointerDown, at, 0));
    } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && _mouseDown) {
        Queue(InputEvent::Pointer(EInputType::PointerMove, at, 0));
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && _mouseDown) {
        _mouseDown = false;
        Queue(InputEvent::Pointer(EInputType::PointerUp, at, 0));
    }
}

// Appends to `out` without clearing it. Queued positions were converted on arrival, with the sizes
// of the Fit before this one.
void WebPlatform::PollEvents(std::vector<InputEvent>& out) {
    Fit();
    out.insert(out.end(), _queued.begin(), _queued.end());
    _queued.clear();
}

// Zero milliseconds means nothing was handed over: there was no frame yet or it had not changed.
void WebPlatform::Present(int) {
    _presentMs = 0.0;
    if (_renderer.Width() <= 0 || !_renderer.Changed()) return;
    _renderer.MarkShown();
    const double start = emscripten_get_now();
    fb_present_frame(_canvas.c_str(), _renderer.Frame().data(), _renderer.Width(), _renderer.Height());
    _presentMs = emscripten_get_now() - start;
}

std::string WebPlatform::SystemLanguage() const {
    char language[64] = {};
    fb_language(language, sizeof language);
    return language;
}

DeviceInfo WebPlatform::Device() const {
    return {"Browser", "Web"};
}

bool WebPlatform::OpenUrl(std::string_view url) {
    return fb_open_url(std::string(url).c_str()) != 0;
}

bool WebPlatform::IsInternetReachable() const {
    return fb_online() != 0;
}

} // namespace Engine

// The history listener calls this by name as Module._fb_web_back: extern "C" keeps the name plain
// and EMSCRIPTEN_KEEPALIVE keeps the linker from dropping it.
extern "C" EMSCRIPTEN_KEEPALIVE void fb_web_back() {
    if (Engine::gPlatform) Engine::gPlatform->OnBack();
}
