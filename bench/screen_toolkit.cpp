// Figures of the screen toolkit on the headless machine: a whole screen drawn
// through each writeAt path, a shadowed box opened and closed, and the
// headless machine's idle polling (what an idle stop costs a test).
#include <chrono>
#include <cstdio>

#include "platform/Headless.h"
#include "screen/Draw.h"
#include "screen/Toolkit.h"
#include "tests/support/Timing.h"

namespace {

void drawScreen(screen::Toolkit& t) {
  screen::clearScreen(t, 1);
  screen::drawFrame(t, {2, 1, 24, 80}, 9, 3);
  for (int row = 3; row <= 23; ++row)
    screen::writeAt(t, "A line of text that fills most of the frame's width on its row...", row, 4,
                    14, 1);
}

}  // namespace

int main() {
  platform::HeadlessMachine m;
  screen::Toolkit t{m.machine(), screen::shellColours(true)};

  t.directVideo = true;
  std::printf("full screen, direct path:    %8.2f us\n",
              harness::microsecondsPer(2000, [&] { drawScreen(t); }));
  t.directVideo = false;
  std::printf("full screen, BIOS path:      %8.2f us\n",
              harness::microsecondsPer(2000, [&] { drawScreen(t); }));

  std::printf("shadowed box open and close: %8.2f us\n", harness::microsecondsPer(20000, [&] {
                const auto saved = screen::saveRect(t, {11, 18, 14, 62});
                screen::drawShadowPanel(t, {11, 18, 13, 60}, 15, 4, 0, 0);
                screen::restoreRect(t, saved);
              }));

  // One virtual hour of polling: the default idle limit of a test.
  const auto start = std::chrono::steady_clock::now();
  m.run([&] {
    for (;;) m.machine().console.keyWaiting();
  });
  std::printf("idle stop after one virtual hour of polling: %.1f ms\n",
              harness::millisecondsSince(start));
  return 0;
}
