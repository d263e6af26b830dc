/*
 * Looks up palette colours by index and finds the index that best stands for a given colour, both
 * from one constant table.
 */
#include "sheet/palette.h"

#include <array>
#include <limits>

namespace vt::sheet {

namespace {
// Entry i holds the colour of index i + 1. Some colours occur twice, such as 0x0000FF at 5 and 32.
constexpr std::array<uint32_t, kPaletteSize> kPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  // 1-8
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,  // 9-16
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,  // 17-24
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,  // 25-32
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,  // 33-40
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,  // 41-48
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,  // 49-56
};
}  // namespace

std::optional<uint32_t> paletteColor(int colorIndex) {
    if (colorIndex < 1 || colorIndex > kPaletteSize) return std::nullopt;
    return kPalette[colorIndex - 1];
}

int nearestColorIndex(uint32_t rgb) {
    // Signed channels let the differences below go negative; bits above the low 24 are ignored.
    auto red = [](uint32_t c) { return static_cast<long long>((c >> 16) & 0xFF); };
    auto green = [](uint32_t c) { return static_cast<long long>((c >> 8) & 0xFF); };
    auto blue = [](uint32_t c) { return static_cast<long long>(c & 0xFF); };
    int best = 1;
    long long bestDistance = std::numeric_limits<long long>::max();
    for (int i = 0; i < kPaletteSize; ++i) {
        const uint32_t p = kPalette[i];
        const long long dr = red(p) - red(rgb), dg = green(p) - green(rgb), db = blue(p) - blue(rgb);
        const long long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equals: 0x0000FF reaches distance 0
        // at index 5, and 32 cannot replace it.
        if (d < bestDistance) {
            bestDistance = d;
            best = i + 1;
        }
    }
    return best;
}

}  // namespace vt::sheet
