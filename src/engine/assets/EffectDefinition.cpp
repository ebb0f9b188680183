/*
 * Turns an effect's JSON text into a checked definition and works out how long its particles can
 * last. Parse reads the root, then one emitter after another, with defaults for optional members.
 * A failed check throws out of the walk and ends as an error text and a null result, so a
 * half-read effect never reaches the caller. The order of reading matters: the end size and end
 * colour take their defaults from the start values read before them.
 */
#include "engine/assets/EffectDefinition.h"

#include "engine/assets/JsonRead.h"

#include <algorithm>

namespace Engine {

namespace {

// A number, or [min, max].
FloatRange ReadRange(const nlohmann::json& object, const char* key, FloatRange fallback,
                     const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    if (found->is_number()) {
        const float value = found->get<float>();
        return {value, value};
    }
    // The key is known to exist here, so the empty fallback is never used; Pair only checks the
    // shape. [2, 5] gives min 2 and max 5, while [5, 2] is refused.
    const Vec2 pair = JsonRead::Pair(object, key, {}, where);
    if (pair.y < pair.x) JsonRead::Fail(where + "." + key, "max is below min");
    return {pair.x, pair.y};
}

} // namespace

// An emitter with a rate can give birth until `duration`, a burst alone only at time zero; the
// longest lifetime is added to that. With a duration of 2 and a lifetime of 1 to 3, a rate gives 2
// + 3 = 5 and a lone burst gives 3. No emitters give 0.
float EffectDefinition::Lifetime() const {
    float longest = 0.0f;
    for (const EmitterDefinition& emitter : emitters) {
        const float lastBirth = emitter.rate > 0.0f ? duration : 0.0f;
        longest = std::max(longest, lastBirth + emitter.lifetime.max);
    }
    return longest;
}

std::shared_ptr<const EffectDefinition> EffectDefinition::Parse(std::string_view json,
                                                                const std::string& name, std::string& error) {
    using namespace JsonRead;
    auto effect = std::make_shared<EffectDefinition>();
    effect->name = name;
    try {
        const auto root = nlohmann::json::parse(json.begin(), json.end());
        Object(root, "effect");
        effect->duration = Number(root, "duration", 1.0f, "effect");
        if (effect->duration <= 0.0f) Fail("effect.duration", "must be positive");
        effect->loop = Bool(root, "loop", false, "effect");
        const auto emitters = root.find("emitters");
        if (emitters == root.end() || !emitters->is_array() || emitters->empty()) {
            Fail("effect.emitters", "an effect needs at least one emitter");
        }
        for (std::size_t i = 0; i < emitters->size(); ++i) {
            const std::string at = "emitters[" + std::to_string(i) + "]";
            const auto& item = Object((*emitters)[i], at);
            EmitterDefinition emitter;
            emitter.name = String(item, "name", at, "emitter" + std::to_string(i));
            emitter.sprite = String(item, "sprite", at);
            const float burst = Number(item, "burst", 0.0f, at);
            // Checked before the cast, because converting a float that does not fit an int is
            // undefined. The cast drops the fraction, so a burst of 0.5 becomes 0 and, without a
            // rate, is refused below.
            if (burst < 0.0f || burst > 10000.0f) Fail(at + ".burst", "must be 0 to 10000");
            emitter.burst = static_cast<int>(burst);
            emitter.rate = Number(item, "rate", 0.0f, at);
            if (emitter.rate < 0.0f || emitter.rate > 10000.0f) Fail(at + ".rate", "must be 0 to 10000");
            if (emitter.burst == 0 && emitter.rate == 0.0f) Fail(at, "emits nothing (no burst and no rate)");
            emitter.lifetime = ReadRange(item, "lifetime", emitter.lifetime, at);
            // Testing min is enough, since ReadRange never returns a max below it.
            if (emitter.lifetime.min <= 0.0f) Fail(at + ".lifetime", "must be positive");
            emitter.speed = ReadRange(item, "speed", emitter.speed, at);
            emitter.angle = ReadRange(item, "angle", emitter.angle, at);
            emitter.spin = ReadRange(item, "spin", emitter.spin, at);
            emitter.startSize = ReadRange(item, "startSize", emitter.startSize, at);
            emitter.endSize = ReadRange(item, "endSize", emitter.startSize, at);
            emitter.gravity = Pair(item, "gravity", {}, at);
            emitter.radius = Number(item, "radius", 0.0f, at);
            emitter.startColor = ColorValue(item, "startColor", Color::White(), at);
            emitter.endColor = ColorValue(item, "endColor", emitter.startColor.WithAlpha(0.0f), at);
            const std::string blend = String(item, "blend", at, "alpha");
            if (blend == "alpha") {
                emitter.blend = EBlend::Alpha;
            } else if (blend == "additive") {
                emitter.blend = EBlend::Additive;
            } else {
                Fail(at + ".blend", "expected \"alpha\" or \"additive\"");
            }
            effect->emitters.push_back(std::move(emitter));
        }
    } catch (const nlohmann::json::exception& e) {
        error = std::string("invalid JSON: ") + e.what();
        return nullptr;
    } catch (const JsonRead::Error& e) {
        // JsonRead::Error is unrelated to the library's exceptions and needs its own handler. Its
        // message already names the member, as in "emitters[0].rate: must be 0 to 10000".
        error = e.what();
        return nullptr;
    }
    return effect;
}

} // namespace Engine
