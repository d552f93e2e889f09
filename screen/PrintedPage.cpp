#include "screen/PrintedPage.h"

#include "screen/TextHelpers.h"

namespace screen {

std::string pageEnd(int linesOnPage, int page) {
  std::string end;
  for (int n = linesOnPage; n < printedPageLines; ++n) end += '\n';
  end += formatted("%35sPAGE %d\n", "", page);
  return end;
}

std::string textModeBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace screen
