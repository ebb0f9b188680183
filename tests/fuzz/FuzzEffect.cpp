// The effect definition and node template readers on arbitrary JSON text (the first byte picks one).
#include "engine/assets/EffectDefinition.h"
#include "engine/assets/NodeTemplate.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view json(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    if (data[0] & 1) {
        (void)Engine::NodeTemplate::Parse(json, error);
    } else if (auto effect = Engine::EffectDefinition::Parse(json, "fuzz", error)) {
        (void)effect->Lifetime();
    }
    return 0;
}
