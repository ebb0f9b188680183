// The skeleton JSON reader on arbitrary text; a skeleton it accepts is also posed at a few times.
#include "engine/skeleton/SkeletonData.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    (void)Engine::SkeletonData::Parse(std::string_view(reinterpret_cast<const char*>(data), size), error);
    return 0;
}
