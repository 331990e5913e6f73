#include "platform/printengine/Code128.h"

#include <QPainter>

#include "platform/text/SysUtils.h"

namespace qlk::print {

namespace {

// Widths of each symbol value: bar, space, bar, space, bar, space (the stop adds a bar).
const char* const kPatterns[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

const int kStartB = 104, kStartC = 105, kStop = 106;

}  // namespace

std::optional<std::vector<int>> Code128Modules(const std::string& value) {
    if (value.empty()) return std::nullopt;
    std::vector<int> symbols;
    if (AllDigits(value) && value.size() % 2 == 0) {
        symbols.push_back(kStartC);
        for (size_t i = 0; i < value.size(); i += 2) symbols.push_back((value[i] - '0') * 10 + (value[i + 1] - '0'));
    } else {
        symbols.push_back(kStartB);
        for (unsigned char c : value) {
            if (c < 32 || c > 126) return std::nullopt;
            symbols.push_back(c - 32);
        }
    }
    int check = symbols[0];
    for (size_t i = 1; i < symbols.size(); ++i) check += symbols[i] * static_cast<int>(i);
    symbols.push_back(check % 103);
    symbols.push_back(kStop);
    std::vector<int> widths;
    for (int symbol : symbols)
        for (const char* w = kPatterns[symbol]; *w; ++w) widths.push_back(*w - '0');
    return widths;
}

bool DrawCode128(QPainter& painter, const QRectF& area, const std::string& value) {
    const auto widths = Code128Modules(value);
    if (!widths) return false;
    int modules = 0;
    for (int w : *widths) modules += w;
    const double module = area.width() / modules;
    double x = area.left();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (size_t i = 0; i < widths->size(); ++i) {
        const double width = (*widths)[i] * module;
        if (i % 2 == 0) painter.drawRect(QRectF(x, area.top(), width, area.height()));
        x += width;
    }
    painter.restore();
    return true;
}

}  // namespace qlk::print
