// Contact sheet page: every text in the four languages.
#include "ContactSheetPages.h"
#include "engine/services/Localization.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace AssetGen::Contact {

namespace fs = std::filesystem;

void Sheet::Texts() {
    // With no assets folder set, the page is skipped without a log line.
    if (_options.assets.empty()) return;
    std::vector<std::vector<std::string>> rows;
    std::string error;
    // A file holding just the header row ends here too, since there would be no text to draw.
    if (!ParseCsv(ReadText(_options.assets / "localization" / "terms.csv"), rows, error) || rows.size() < 2) {
        _log << "contact sheet: terms.csv: " << error << "\n";
        return;
    }
    // Indexed by CSV column minus one: columns 1 and 3 use the default face, column 2 the Korean
    // one and column 4 the Traditional Chinese one. Reordering the columns in terms.csv means
    // reordering this list.
    constexpr std::array<ETextLanguage, 4> kFaces{ETextLanguage::Default, ETextLanguage::Korean,
                                                  ETextLanguage::Default, ETextLanguage::ChineseTraditional};
    constexpr float kKeyW = 216.0f, kColW = (kPageWidth - kKeyW) / 4.0f, kRowH = 60.0f;
    // The 40 units taken off are the header band. A page height of 1000 would give (1000 - 40) /
    // 60 = 16 rows.
    const int perPage = static_cast<int>((kPageHeight - 40) / kRowH);
    // Starts at 1 because row 0 is the header, which is redrawn on each page.
    for (std::size_t first = 1; first < rows.size(); first += static_cast<std::size_t>(perPage)) {
        DrawList list;
        list.Clear(kPaper);
        for (std::size_t c = 0; c < 5; ++c) {
            const float x = c == 0 ? 0 : kKeyW + kColW * static_cast<float>(c - 1);
            list.FillRect({x, 0, c == 0 ? kKeyW : kColW, 40}, Color{170, 196, 206, 255});
            list.Text(rows[0][c], {x + 4, 0, (c == 0 ? kKeyW : kColW) - 8, 40}, Label(20, EHAlign::Left));
        }
        for (std::size_t r = first; r < rows.size() && r < first + static_cast<std::size_t>(perPage); ++r) {
            const float y = 40 + kRowH * static_cast<float>(r - first);
            // Stripes count from the page's own first row, so each page starts with a plain row.
            if ((r - first) % 2 == 1) list.FillRect({0, y, kPageWidth, kRowH}, Color{192, 214, 222, 255});
            const auto& row = rows[r];
            list.Text(row[0], {4, y, kKeyW - 8, kRowH}, Label(14, EHAlign::Left));
            // A short row leaves its remaining cells blank, and columns past the fifth are
            // ignored.
            for (std::size_t c = 1; c < row.size() && c < 5; ++c) {
                TextStyle style = Label(15, EHAlign::Left);
                style.wrap = true;
                style.language = kFaces[c - 1];
                list.Text(row[c], {kKeyW + kColW * static_cast<float>(c - 1) + 4, y, kColW - 8, kRowH},
                          style);
            }
        }
        AddPage(list);
    }
}

} // namespace AssetGen::Contact
