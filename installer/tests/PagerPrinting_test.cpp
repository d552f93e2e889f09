// The pager's printout is one print job, ended when the printout is: a
// printer that does not take the whole job leads to "PRINTER NOT READY",
// and two printouts are two jobs.
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "installer/Pager.h"
#include "installer/tests/HostPrinterFixture.h"
#include "installer/tests/InstallerFixture.h"
#include "platform/Printer.h"

namespace installer {
namespace {

namespace fs = std::filesystem;

using PagerJobs = InstallerTest;

TEST_F(PagerJobs, ARefusedPrintoutGoesToNotReadyAndRetryPrintsItAgainWhole) {
  put('A', "ZARVEK.DOC", "one\r\n\ftwo\r\n");
  m.setPrinterRefusesJobs(true);
  std::string row20;
  m.type("P").after(500).call([&](platform::HeadlessMachine& h) {
    row20 = h.row(20);
    h.setPrinterRefusesJobs(false);
  });
  m.type("R");
  ASSERT_FALSE(run([&] { runPager(in, "ZARVEK.DOC"); }));
  EXPECT_TRUE(m.scriptDone());
  EXPECT_NE(row20.find("PRINTER NOT READY"), std::string::npos);
  ASSERT_EQ(m.printJobs().size(), 2u);
  EXPECT_EQ(m.printJobs()[0], m.printJobs()[1]);  // the whole printout once more
  EXPECT_EQ(m.printJobs()[1].back(), '\f');
}

// The pager over the host's printer with a printer program given as a script.
class PagerPrinting : public HostPrinterTest {
 protected:
  std::string file(const std::string& name) const { return m.root() + "/" + name; }
  void usePrinterScript(const std::string& body) {
    const std::string path = file("lp.sh");
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    usePrinter("|" + path);
  }
  std::string read(const std::string& name) const {
    std::ifstream f(file(name), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

TEST_F(PagerPrinting, EachPrintoutIsPrintedByTheTimeThePagerReturns) {
  usePrinterScript("echo job >> '" + file("starts") + "'\ncat >> '" + file("out") + "'");
  put('A', "ZARVEK.DOC", "text\r\n");
  m.type("P");
  ASSERT_TRUE(paged());
  EXPECT_EQ(read("out"), "text\r\n\f");  // not held back until the installer ends
  m.type("P");
  ASSERT_TRUE(paged());
  EXPECT_EQ(read("out"), "text\r\n\ftext\r\n\f");
  EXPECT_EQ(read("starts"), "job\njob\n");  // two printouts, two jobs
  EXPECT_TRUE(m.scriptDone());
}

TEST_F(PagerPrinting, AFailingPrinterProgramGoesToNotReady) {
  for (const char* body : {"cat > /dev/null; exit 1", "exit 0"}) {
    SCOPED_TRACE(body);
    usePrinterScript(body);
    put('A', "ZARVEK.DOC", "text\r\n");
    std::string row20, row22;
    m.type("P").after(500).call([&](platform::HeadlessMachine& h) {
      row20 = h.row(20);
      row22 = h.row(22);
    });
    m.type("\x1b");
    ASSERT_TRUE(paged());
    EXPECT_TRUE(m.scriptDone());
    EXPECT_NE(row20.find("PRINTER NOT READY"), std::string::npos);
    EXPECT_NE(row22.find("Press <R> Retry, <ESC> Abort Printing"), std::string::npos);
  }
}

}  // namespace
}  // namespace installer
