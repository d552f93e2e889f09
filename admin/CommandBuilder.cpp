#include "admin/CommandBuilder.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "admin/BarList.h"
#include "platform/KeyPress.h"
#include "screen/Draw.h"
#include "screen/TextHelpers.h"
#include "screen/Keyboard.h"
#include "screen/Prompt.h"

namespace admin {

using platform::FindData;
using platform::KeyPress;
namespace attr = platform::attr;

namespace {

// Normal, hidden, system and directory entries.
constexpr uint8_t searchMask = 0x16;
constexpr int shownPathLength = 39;
// The "Current Directory" line: its text at column 12, the path at 31.
constexpr int directoryRow = 7, directoryColumn = 12, pathColumn = 31;
// Cells blanked before the line is written: up to the end of the longest path shown.
constexpr int directoryCells = pathColumn + shownPathLength - directoryColumn;

// Window geometry.
constexpr int winLeft = 10, winRight = 70, winTop = 5, winBottom = 20;
constexpr int listFirstRow = 9, listRows = 10;
constexpr int entryColumn = 16;
// Cells a row of the list may cover from entryColumn: the longest line less its type.
constexpr int entryCells = 52;

constexpr const char* titleText = "[ Make DOS Commands ]";
constexpr const char* headingText = "    Filename Ext      Size    Date      Time   Attribute";
constexpr const char* keysText = "F1-Abort   F2-ReRead   F3-Swap Drive   [Enter]-Select";
constexpr const char* driveQuestion = "Enter drive letter: ";
constexpr const char* diskErrorText =
    "Error reading drive...Enter drive letter (A-Z [Enter] = Retry): ";
constexpr const char* printerErrorText = "PRINTER ERROR..PLEASE TURN ON PRINTER AND PRESS ENTER.";

bool isProgramName(std::string_view name) {
  return screen::findTextNoCase(name, ".EXE") > 0 || screen::findTextNoCase(name, ".COM") > 0 ||
         screen::findTextNoCase(name, ".BAT") > 0;
}

void installHandler(screen::Toolkit& t, std::shared_ptr<int> raised) {
  t.machine.criticalErrors.install([&t, raised](const platform::CriticalError& e) {
    if (raised) ++*raised;
    screen::beep(t);
    if (e.kind == platform::CriticalError::Kind::disk) {
      int c = screen::showMessageBox(t, diskErrorText);
      // a missing drive keeps the current one.
      if (c >= 'A' && c <= 'Z') (void)t.machine.dos.setCurrentDrive(static_cast<char>(c));
    } else {
      screen::showMessageBox(t, printerErrorText);
    }
  });
}

}  // namespace

std::string formatWithMask(uint64_t number, std::string_view mask) {
  std::string digits = std::to_string(number);
  std::string out;
  int d = static_cast<int>(digits.size()) - 1;
  for (int m = static_cast<int>(mask.size()) - 1; m >= 0 && d >= 0; --m) {
    if (mask[m] == '#')
      out += digits[d--];
    else
      out += mask[m];
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::string sizeField(uint64_t size) {
  std::string masked = formatWithMask(size, "###,###,###");
  if (masked.size() <= 10) return masked;
  std::string digits = std::to_string(size);
  if (digits.size() <= 10) return digits;
  // Over ten digits: whole units, so the field keeps its width.
  for (const auto& [unit, shift] : {std::pair{'K', 10}, {'M', 20}, {'G', 30}, {'T', 40}}) {
    std::string scaled = std::to_string(size >> shift) + unit;
    if (scaled.size() <= 10) return scaled;
  }
  return std::to_string(size >> 50) + 'P';
}

std::string formatListLine(const FindData& e) {
  bool dir = (e.attributes & attr::directory) != 0;
  // A name starting with "." ("..") is its whole self, without extension.
  std::string name = e.name, ext;
  size_t dot = name.find('.');
  if (dot != std::string::npos && dot > 0) {
    ext = name.substr(dot + 1, 3);
    name.resize(dot);
  }
  if (name.size() > 8) name.resize(8);
  std::string size = dir ? "<DIR>" : sizeField(e.fullSize ? e.fullSize : e.size);
  int year = 80 + ((e.dosDate >> 9) & 0x7F);
  int month = (e.dosDate >> 5) & 0x0F, day = e.dosDate & 0x1F;
  int hour = (e.dosTime >> 11) & 0x1F, minute = (e.dosTime >> 5) & 0x3F;
  int second = (e.dosTime & 0x1F) * 2;
  char attrs[6] = {
      (e.attributes & attr::readOnly) ? 'W' : ' ', (e.attributes & attr::hidden) ? 'H' : ' ',
      (e.attributes & attr::system) ? 'S' : ' ',   dir ? 'D' : ' ',
      (e.attributes & attr::archive) ? 'A' : ' ',  '\0'};
  return screen::formatted("%c%-8s %-3s%10s  %02d-%02d-%02d  %02d:%02d:%02d  [%5s]",
                           dir ? 'D' : 'F', name.c_str(), ext.c_str(), size.c_str(), month, day,
                           year, hour, minute, second, attrs);
}

std::vector<BuilderEntry> readBuilderList(platform::Dos& dos) {
  std::vector<BuilderEntry> list;
  platform::FindState state;
  FindData e;
  for (bool more = dos.findFirst("*.*", searchMask, state, e);
       more && list.size() < builderMaxEntries; more = dos.findNext(state, e)) {
    if (e.name == "." || e.name.empty()) continue;
    bool dir = (e.attributes & attr::directory) != 0;
    if (!dir && !isProgramName(e.name) && !dos.isProgram(e)) continue;
    list.push_back({formatListLine(e), e.name});
  }
  std::sort(list.begin(), list.end(),
            [](const BuilderEntry& a, const BuilderEntry& b) { return a.line < b.line; });
  return list;
}

std::string shownDirectory(std::string_view path) {
  if (path.size() <= shownPathLength) return std::string(path);
  return "..." + std::string(path.substr(path.size() - (shownPathLength - 3)));
}

namespace {

class Builder {
 public:
  explicit Builder(screen::Toolkit& t) : t_(t), dos_(t.machine.dos) {}

  std::optional<screen::DosCommandChoice> run() {
    installHandler(t_, raised_);
    platform::TextScreen::Saved saved = screen::saveRect(t_, {1, 1, 25, 80});
    const char drive = dos_.currentDrive();
    const std::string remembered = std::string(1, drive) + ":" + dos_.currentDirectory(drive);

    bool redrawWindow = true;
    while (!done_) {
      if (redrawWindow) drawWindow();
      readDirectory();
      redrawWindow = keyLoop();
    }

    screen::showCursor(t_, true);
    screen::restoreRect(t_, saved);
    // A drive that has gone meanwhile has nothing to put back.
    // a directory gone since stays at the drive's root.
    if (dos_.setCurrentDrive(drive)) (void)dos_.changeDirectory(remembered);
    if (!chosen_) return std::nullopt;
    std::string path = path_;
    if (path.size() > 3) path += '\\';
    return screen::DosCommandChoice{path.substr(0, 2), path.substr(2), chosenName_};
  }

 private:
  const screen::ColourScheme& c() const { return t_.colours; }

  void drawWindow() {
    screen::drawShadowPanel(t_, {winTop, winLeft, winBottom, winRight}, c().screenFrame.fg,
                            c().screenFrame.bg, c().shadow.fg, c().shadow.bg);
    screen::writeCentred(t_, titleText, winTop, c().loginTitle);
    screen::writeAt(t_, headingText, 8, 12, c().screenTitle);
  }

  // The current directory's path, tried again while a drive fails through
  // the critical-error handler (whose answer may pick another drive).
  std::string readPath() {
    for (int attempts = 0;; ++attempts) {
      int before = *raised_;
      char d = dos_.currentDrive();
      std::string path = std::string(1, d) + ":" + dos_.currentDirectory(d);
      bool ok = dos_.exists(path);
      bool failedThroughHandler = *raised_ != before;
      // A key typed while the directory is read: Esc is kept for the key
      // loop, which takes it as Esc (the parent directory); ending the
      // program here would lose the item edit under the builder. Others are
      // dropped.
      if (t_.machine.console.keyWaiting()) {
        KeyPress k = screen::readKey(t_);
        if (k.ch == platform::character::esc) ++typedEscapes_;
      }
      if (ok) return path;
      if (failedThroughHandler) continue;
      // The directory itself is gone (removed meanwhile): its drive's root.
      if (attempts < 2 && dos_.currentDirectory(d) != "\\") {
        // the root of a drive that exists.
        (void)dos_.changeDirectory(std::string(1, d) + ":\\");
        continue;
      }
      return path;
    }
  }

  void readDirectory() {
    list_.top = 0;
    list_.bar = 1;
    path_ = readPath();
    ColourPair frameText{c().plainText.fg, c().screenFrame.bg};
    screen::repeatCharAt(t_, ' ', directoryCells, directoryRow, directoryColumn, frameText.fg,
                         frameText.bg);
    screen::writeAt(t_, "Current Directory:", directoryRow, directoryColumn, frameText);
    screen::writeAt(t_, shownDirectory(path_), directoryRow, pathColumn, frameText);
    entries_ = readBuilderList(dos_);
    list_.count = static_cast<int>(entries_.size());
    drawBarWindow(t_, list_, window());
    screen::writeAt(t_, keysText, 20, 12, c().messageBox);
    screen::showCursor(t_, false);
  }

  using ColourPair = screen::ColourPair;

  BarWindow window() {
    BarWindow w;
    w.firstRow = listFirstRow;
    w.firstColumn = 13;
    w.lastColumn = 67;
    w.scrollBackground = c().screenFrame.bg;
    w.homeAndEnd = false;
    w.end = BarEnd::none;
    w.drawRow = [this](int entry, int row, bool underBar) { drawRow(entry, row, underBar); };
    return w;
  }

  void drawRow(int entry, int row, bool underBar) {
    if (entry < 0 || entry >= static_cast<int>(entries_.size())) {
      screen::repeatCharAt(t_, ' ', 56, row, 12, c().plainText.fg, c().screenFrame.bg);
      return;
    }
    // Blank first: a line with a three-digit year is one cell longer.
    screen::repeatCharAt(t_, ' ', entryCells, row, entryColumn, c().plainText.fg,
                         c().screenFrame.bg);
    std::string_view text = std::string_view(entries_[entry].line).substr(1);
    if (underBar)
      screen::writeAt(t_, text, row, entryColumn, 0, 7);
    else
      screen::writeAt(t_, text, row, entryColumn, 15, 0);
  }

  void drawCurrent(bool underBar) {
    if (list_.count > 0) drawCurrentRow(list_, window(), underBar);
  }

  // Step 9; returns whether the whole window is to be drawn again (true) or
  // only the directory read again (false).
  bool keyLoop() {
    BarWindow w = window();
    for (;;) {
      drawCurrent(true);
      KeyPress k{platform::scan::esc, 27};
      if (typedEscapes_ > 0)
        --typedEscapes_;
      else
        k = screen::readKey(t_);
      drawCurrent(false);
      if (k.ch == platform::character::esc) {
        // at the root ".." stays where it is.
        (void)dos_.changeDirectory("..");
        return true;
      }
      if (k.ch == platform::character::enter) {
        if (list_.count == 0) continue;
        const BuilderEntry& e = entries_[list_.current()];
        if (e.isDirectory()) {
          (void)dos_.changeDirectory(e.name);  // a failure keeps the directory
          return false;
        }
        const std::string question =
            screen::formatted("You selected %s is this correct (Y/N)", e.name.c_str());
        if (screen::showMessageBox(t_, question) == 'Y') {
          chosen_ = true;
          chosenName_ = e.name;
          done_ = true;
          return false;
        }
        continue;
      }
      if (k.ch == 0 && k.scan == platform::scan::f1) {
        done_ = true;
        return false;
      }
      if (k.ch == 0 && k.scan == platform::scan::f2) return true;
      if (k.ch == 0 && k.scan == platform::scan::f3) {
        int letter = screen::showMessageBox(t_, driveQuestion);
        if (letter >= 'A' && letter <= 'Z') {
          // a missing drive keeps the current one.
          (void)dos_.setCurrentDrive(static_cast<char>(letter));
          return true;
        }
        continue;
      }
      if (list_.count > 0) moveBar(t_, list_, w, barMoveOf(k));
    }
  }

  screen::Toolkit& t_;
  platform::Dos& dos_;
  std::shared_ptr<int> raised_ = std::make_shared<int>(0);
  BarList list_{0, listRows, 0, 1};
  std::vector<BuilderEntry> entries_;
  std::string path_;
  std::string chosenName_;
  bool chosen_ = false;
  bool done_ = false;
  int typedEscapes_ = 0;  // Esc keys read while the directory was read, not yet acted on
};

}  // namespace

std::optional<screen::DosCommandChoice> runCommandBuilder(screen::Toolkit& t) {
  Builder b(t);
  return b.run();
}

}  // namespace admin
