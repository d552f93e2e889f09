#pragma once
// The printed page of the system's printouts (the manual the pager prints,
// USAGE.EXE's reports): 58 lines, then a footer with the page's number.
#include <string>
#include <string_view>

namespace screen {

inline constexpr int printedPageLines = 58;
inline constexpr char formFeed = 12;

// What closes a page that holds `linesOnPage` lines: line ends until it holds
// printedPageLines, then the footer "PAGE k" with 35 blanks before the word.
std::string pageEnd(int linesOnPage, int page);

}  // namespace screen
