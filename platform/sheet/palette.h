#pragma once
// The host's default colour palette: the 56 colours a colour index names (1 black, 2 white,
// 3 red, ... 56), as the grid shows them and workbook files store them.

#include <cstdint>
#include <optional>

namespace vt::sheet {

constexpr int kPaletteSize = 56;

// The colour of an index 1..56; nothing for other values (none, automatic).
// Colours are 0xRRGGBB.
std::optional<uint32_t> paletteColor(int colorIndex);
// The first index whose colour is exactly rgb, else the index of the nearest colour.
int nearestColorIndex(uint32_t rgb);

}  // namespace vt::sheet
