/*
 * Closes a printed page: 55 lines held give three line ends, then the footer.
 */
#include "screen/PrintedPage.h"

#include "screen/TextHelpers.h"

namespace screen {

std::string pageEnd(int linesOnPage, int page) {
  std::string end;
  for (int n = linesOnPage; n < printedPageLines; ++n) end += '\n';
  end += formatted("%35sPAGE %d\n", "", page);
  return end;
}

}  // namespace screen
