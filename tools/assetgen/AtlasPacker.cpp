/*
 * Lays pictures out on horizontal shelves, widens the page until it is no taller than it is wide,
 * then copies their pixels into one zeroed RGBA buffer. A sorted index list sets the placing
 * order, while placements and regions stay indexed by input, so a caller can match region to
 * picture by position. An image is required in each input, because its size is read
 * unconditionally.
 */
#include "AtlasPacker.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace AssetGen {

namespace {

struct Placement {
    int x = 0;
    int y = 0;
};

// Returns the page height needed at `width`, filling `placed` (indexed like `inputs`).
int Shelve(const std::vector<AtlasInput>& inputs, const std::vector<std::size_t>& order, int width,
           int gutter, std::vector<Placement>& placed) {
    int x = gutter;
    int y = gutter;
    int shelf = 0;
    for (std::size_t index : order) {
        const int w = inputs[index].image->Width();
        const int h = inputs[index].image->Height();
        // The second test keeps an empty shelf from being closed. At width 64 and gutter 2, a
        // first 30-wide cell moves x to 34; a second would need 66, so it starts a new shelf.
        if (x + w + gutter > width && x > gutter) {
            y += shelf + gutter;
            x = gutter;
            shelf = 0;
        }
        placed[index] = {x, y};
        x += w + gutter;
        shelf = std::max(shelf, h);
    }
    return y + shelf + gutter;
}

} // namespace

PackedAtlas PackAtlas(const std::vector<AtlasInput>& inputs, int gutter) {
    std::vector<std::size_t> order(inputs.size());
    std::iota(order.begin(), order.end(), 0);
    // Tallest first, then by name, so the layout does not depend on the order files were listed in.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (inputs[a].image->Height() != inputs[b].image->Height()) {
            return inputs[a].image->Height() > inputs[b].image->Height();
        }
        return inputs[a].name < inputs[b].name;
    });
    int widest = 0;
    for (const auto& input : inputs)
        widest = std::max(widest, input.image->Width());

    std::vector<Placement> placed(inputs.size());
    int width = 64;
    while (width < widest + 2 * gutter)
        width *= 2;
    int height = Shelve(inputs, order, width, gutter, placed);
    // Doubling halts at the latest once everything fits on one shelf. Each retry overwrites the
    // placements of the narrower attempt.
    while (height > width) {
        width *= 2;
        height = Shelve(inputs, order, width, gutter, placed);
    }

    // The zero fill is what makes gutters and leftover space transparent. With no inputs the page
    // is 64 by twice the gutter.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u,
                                     0);
    PackedAtlas atlas;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Engine::Image& image = *inputs[i].image;
        for (int row = 0; row < image.Height(); ++row) {
            std::memcpy(pixels.data() +
                            (static_cast<std::size_t>(placed[i].y + row) * width + placed[i].x) * 4u,
                        image.Pixels().data() + static_cast<std::size_t>(row) * image.Width() * 4u,
                        static_cast<std::size_t>(image.Width()) * 4u);
        }
        atlas.regions.push_back({inputs[i].name,
                                 {static_cast<float>(placed[i].x), static_cast<float>(placed[i].y),
                                  static_cast<float>(image.Width()), static_cast<float>(image.Height())},
                                 {0.5f, 0.5f}});
    }
    atlas.page = std::make_shared<Engine::Image>(width, height, std::move(pixels));
    return atlas;
}

} // namespace AssetGen
