// A network share that stops answering while the log-in screen is up: the
// screen keeps its clock and its drawing. The box that comes back to the top
// every two minutes reads MENU.GLO on the way; that read waits on the share,
// and the screen goes on with the message as last read.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ShellFixture.h"
#include "platform/FileSystem.h"
#include "platform/tests/FaultyFileSystem.h"
#include "shell/LoginScreen.h"

namespace shelltest {
namespace {

using platformtest::Call;
using platformtest::CallInfo;
using platformtest::Verdict;

class ShareOutage : public ShellTest {
 public:
  platformtest::FaultyFileSystem files;
  std::mutex mutex;
  std::condition_variable released;
  bool down = false;                  // the share answers no more
  std::atomic<bool> waiting{false};   // a read of MENU.GLO is held by it
  std::atomic<bool> readEnded{false};
  std::thread::id heldReader;         // the thread of the read it held

  ShareOutage() {
    hm.setFileSystem(files);
    writeHost("MENU.GLO", "Fire drill today");
    files.hook = [this](const CallInfo& c) {
      const bool glo = c.path.size() >= 8 && c.path.compare(c.path.size() - 8, 8, "MENU.GLO") == 0;
      std::unique_lock<std::mutex> hold(mutex);
      if (glo && c.call == Call::open && down) {
        heldReader = std::this_thread::get_id();
        waiting = true;
        // Held until the share is back; the bound only keeps a test of a
        // screen that never gets here from hanging.
        released.wait_for(hold, std::chrono::seconds(10), [this] { return !down; });
        waiting = false;
      }
      if (c.call == Call::close && heldReader == std::this_thread::get_id()) readEnded = true;
      return Verdict::proceed();
    };
  }
  ~ShareOutage() override {
    // The held read ends on its own thread; it reaches no file system after this.
    shareComesBack();
    for (int i = 0; i < 500 && held() && !readEnded; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    hm.setFileSystem(platform::host::kernel());
  }
  bool held() {
    std::lock_guard<std::mutex> hold(mutex);
    return heldReader != std::thread::id();
  }
  void shareGoes() {
    std::lock_guard<std::mutex> hold(mutex);
    down = true;
  }
  void shareComesBack() {
    std::lock_guard<std::mutex> hold(mutex);
    down = false;
    released.notify_all();
  }
};

TEST_F(ShareOutage, TheLogInScreenKeepsItsClockAndItsDrawingWhileTheShareHoldsARead) {
  Snap during;
  bool heldWhenTaken = false;
  hm.after(1000).call([this](HeadlessMachine&) { shareGoes(); });
  // 120 s after the first drawing the whole screen is drawn again, MENU.GLO read on the way.
  hm.after(123500).call(take(during)).call([&](HeadlessMachine&) {
    heldWhenTaken = waiting;
    shareComesBack();
  });
  hm.type("x\r");
  hm.run([&] { shell::readPassword(s, shell::PasswordVariant::login); });
  ASSERT_TRUE(during.taken);
  EXPECT_TRUE(heldWhenTaken) << "the screen was drawn while the read waited on the share";
  EXPECT_EQ(during.textAt(1, 30, 21), " ░▒▓ VANDRELLOCK ▓▒░ ");
  EXPECT_EQ(during.textAt(11, 21, 39), " Please enter your password for access ");
  EXPECT_NE(during.row(3).find("9:32:04"), std::string::npos) << during.row(3);
  EXPECT_EQ(during.textAt(15, 32, 16), "Fire drill today") << "the message as last read";
  EXPECT_EQ(s.session.enteredPassword, "X");
}

}  // namespace
}  // namespace shelltest
