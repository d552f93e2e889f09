// A message the operator deletes that the disk will not let go (F4's D, Y
// after P, E's replacement; F5's D and E; print-all's deletion) is told in a
// message box, and the screen then shows it as it still is.
#include <gtest/gtest.h>

#include <cerrno>

#include "messages/MessageReader.h"
#include "messages/MessageStatus.h"
#include "messages/tests/StatusFixture.h"
#include "platform/FileSystem.h"
#include "platform/tests/FaultyFileSystem.h"

namespace messages {
namespace {

using msgtest::Snap;
using msgtest::take;
using platformtest::Call;
namespace scan = platform::scan;

constexpr const char* notDeleted = "Message not deleted..Disk error...Press Enter";

// The hook in files stays unset until a test calls diskRefusesRemovals, so the two messages are
// put in place, and a test can begin, on a disk that still works.
class FailedDeletes : public msgtest::StatusScreenTest {
 public:
  platformtest::FaultyFileSystem files;

  FailedDeletes() {
    hm.setFileSystem(files);
    putMessage("MESS03.000", 5, {"First for Ann"});
    putMessage("MESS03.001", 0, {"Second for Ann"});
  }
  // The member files is destroyed before the base class that holds hm, so the machine is switched
  // back to the kernel's file system while files still exists.
  ~FailedDeletes() override { hm.setFileSystem(platform::host::kernel()); }
  // Just unlink fails, with EIO; other calls go through, so messages can still be listed, read and
  // written.
  void diskRefusesRemovals() { files.hook = platformtest::failing({Call::unlink}, EIO); }
  bool read(bool printAll) {
    return run([&] { readMessages(s, printAll, groups); });
  }
};

TEST_F(FailedDeletes, TheReadersDeleteIsToldAndTheSameMessageIsShownAgain) {
  // Both rounds use the same two files: the refused delete of the first round leaves them there
  // for the second.
  for (const char* keys : {"D", "P"}) {
    SCOPED_TRACE(keys);
    diskRefusesRemovals();
    Snap told, again;
    // The box waits for Enter, so told is taken before that key and again after it, once the
    // reader has drawn its page anew.
    hm.type(keys).type("y").call(take(told)).key(scan::enter, 13).call(take(again)).type("s");
    ASSERT_TRUE(read(false));
    EXPECT_TRUE(hm.scriptDone());
    ASSERT_TRUE(told.taken);
    EXPECT_TRUE(told.pageHas(notDeleted));
    EXPECT_EQ(again.textAt(4, 5, 13), "First for Ann") << "the message is still there, so it is shown again";
    EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS03.000", "MESS03.001"}));
  }
}

TEST_F(FailedDeletes, PrintAllsDeletionOfWhatItPrintedIsTold) {
  diskRefusesRemovals();
  Snap told;
  // Enter at the question accepts the deletion, where N would keep the copies.
  enter();  // delete all printed
  hm.call(take(told));
  enter();
  ASSERT_TRUE(read(true));
  ASSERT_TRUE(told.taken);
  EXPECT_TRUE(told.pageHas(notDeleted));
  EXPECT_EQ(messageFiles(), (std::vector<std::string>{"MESS03.000", "MESS03.001"}));
}

TEST_F(FailedDeletes, TheStatusScreensDeleteIsToldAndTheLineStays) {
  putMessage(name(5, 0), 3, {"Ann to Carl"});
  putMessage(name(7, 0), 3, {"Ann to Dora"});
  diskRefusesRemovals();
  Snap told, after;
  // The D is followed by a line number and Enter; the next Enter closes the box, and the one after
  // the second picture leaves the status screen.
  hm.type("d").type("1\r").call(take(told)).key(scan::enter, 13).call(take(after));
  enter();
  ASSERT_TRUE(status());
  ASSERT_TRUE(told.taken);
  EXPECT_TRUE(told.pageHas(notDeleted));
  // Both rows are compared in full: the failed entry is neither blanked nor renumbered.
  EXPECT_EQ(after.textAt(4, 3, 76), entryRow(1, "CARL", "Ann to Carl"));
  EXPECT_EQ(after.textAt(5, 3, 76), entryRow(2, "DORA", "Ann to Dora"));
  EXPECT_TRUE(hostExists(name(5, 0)));
}

TEST_F(FailedDeletes, TheStatusScreensEditThatCannotRemoveTheOldCopyIsTold) {
  putMessage(name(5, 0), 3, {"Old words"}, marks({5}));
  Snap told;
  hm.type("e").type("1\r");
  // The fault is switched on from within the script, when the editor is already open, so listing
  // the entry and choosing it run on a working disk.
  hm.call([&](platform::HeadlessMachine&) { diskRefusesRemovals(); });
  hm.type("New words").key(scan::esc, 27).key(scan::esc, 27);  // the text, then the grid as it was
  hm.call(take(told)).key(scan::enter, 13);
  enter();
  ASSERT_TRUE(status());
  ASSERT_TRUE(told.taken);
  EXPECT_TRUE(told.pageHas(notDeleted));
  EXPECT_TRUE(hostExists(name(5, 0))) << "the old copy stays beside the new one";
  // MESS05.000 still holds its number when the edited text is written, so the new copy gets 001.
  EXPECT_TRUE(hostExists(name(5, 1)));
}

}  // namespace
}  // namespace messages
