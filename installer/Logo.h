#pragma once
#include <array>
#include <string>

// The installer's logo: the brand name in outline letters of single-line box
// characters with a small trademark sign, and the product name in block
// letters. Code page 437 text, every line 79 characters.

namespace installer {

inline constexpr int logoWidth = 79;
inline constexpr int brandLines = 8;
inline constexpr int productLines = 4;

const std::array<std::string, brandLines>& brandLogo();
const std::array<std::string, productLines>& productLogo();

}  // namespace installer
