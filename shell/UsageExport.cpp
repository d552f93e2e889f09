/*
 * Turns a command line into a report of usage records, written as text, CSV or JSON. The arguments
 * are parsed first into one request, so a bad option ends the run before the data directory is
 * touched. Then either single records go from the file reader straight to the row writer, or
 * monthly summaries are loaded, combined and written as totals. Rows collect in the writer's
 * buffer, which its closing call must empty. Problems go to the error stream, and a shared failure
 * flag decides the exit status.
 */
#include "shell/UsageExport.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/Clock.h"
#include "platform/Cp437.h"
#include "screen/TextHelpers.h"
#include "shell/UsageMonths.h"
#include "shell/UsageReport.h"

namespace shell {

namespace {

enum class Format { text, csv, json };
enum class By { records, operators, items, projects, months };

struct Request {
  Format format = Format::text;
  By by = By::records;
  UsageRange range;
  bool help = false;
};

constexpr size_t flushAt = 64 * 1024;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "YYYY-MM", month 1 to 12.
std::optional<UsageMonth> parseMonth(std::string_view text) {
  // The length is tested first because the indexes below need all seven characters: "1989-03"
  // gives year 1989 and month 3, while "1989-3" is refused.
  if (text.size() != 7 || text[4] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6})
    if (!isDigit(text[i])) return std::nullopt;
  const int year = (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
  const int month = (text[5] - '0') * 10 + (text[6] - '0');
  if (month < 1 || month > 12) return std::nullopt;
  return UsageMonth{year, month};
}

std::string monthKey(UsageMonth m) { return screen::formatted("%04d-%02d", m.year, m.month); }

std::string isoLocalTime(int64_t seconds) {
  const platform::DateTime t = platform::fromSecondsSinceEpochLocal(seconds);
  return screen::formatted("%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                           t.second);
}

// Splits the tenths of a percent with integer division, so no locale can change the decimal point:
// 125 tenths become "12.5" and 5 become "0.5".
std::string shareNumber(int64_t part, int64_t whole) {
  const int64_t tenths = shareTenths(part, whole);
  return screen::formatted("%lld.%lld", static_cast<long long>(tenths / 10),
                           static_cast<long long>(tenths % 10));
}

// The order must match that in which records, monthTotals and viewTotals build their cells, since
// a cell finds its column only by position.
std::vector<std::string_view> columnsOf(By by) {
  switch (by) {
    case By::records: return {"operator", "name", "project", "item", "start", "seconds"};
    case By::operators: return {"operator", "name", "runs", "seconds", "share"};
    case By::items: return {"item", "runs", "seconds", "share"};
    case By::projects: return {"project", "runs", "seconds", "share"};
    case By::months: return {"month", "runs", "seconds", "share"};
  }
  return {};
}

// Counts bytes, so it must run on code page 437 text, where a byte is one character; in UTF-8 an
// accented letter takes two bytes and would shift the columns. Longer text is left whole.
std::string padded(std::string_view text, size_t width) {
  std::string s(text);
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

// One cell of a row: a text of the files (made UTF-8) or a number.
struct Cell {
  std::string value;
  bool text = false;
};

Cell text(std::string_view cp437) { return {platform::cp437ToUtf8(cp437), true}; }
Cell number(int64_t value) { return {std::to_string(value), false}; }

// Rows out in one of the formats, under the columns' names (the CSV header
// line, the JSON keys), buffered and written in large pieces.
class RowWriter {
 public:
  RowWriter(std::ostream& out, Format format, std::vector<std::string_view> columns)
      : out_(out), format_(format), columns_(std::move(columns)) {
    // The CSV header goes into the buffer at once, so a run without any rows still yields it.
    if (format_ != Format::csv) return;
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (i) buffer_ += ',';
      buffer_ += columns_[i];
    }
    buffer_ += "\r\n";
  }

  // Pre: one cell for each column.
  void row(const std::vector<Cell>& cells) {
    if (format_ == Format::csv) {
      for (size_t i = 0; i < cells.size(); ++i) {
        if (i) buffer_ += ',';
        if (cells[i].text)
          csvField(cells[i].value);
        else
          buffer_ += cells[i].value;
      }
      buffer_ += "\r\n";
    } else if (format_ == Format::json) {
      // The first object opens the array and each later one brings its own comma, so no comma is
      // left over at the end.
      buffer_ += rows_ == 0 ? "[\n{" : ",\n{";
      for (size_t i = 0; i < cells.size() && i < columns_.size(); ++i) {
        if (i) buffer_ += ',';
        jsonString(columns_[i]);
        buffer_ += ':';
        if (cells[i].text)
          jsonString(cells[i].value);
        else
          buffer_ += cells[i].value;
      }
      buffer_ += '}';
    }
    ++rows_;
    if (buffer_.size() >= flushAt) flush();
  }

  // A line of the text form.
  void line(std::string_view text) {
    buffer_ += text;
    buffer_ += '\n';
    if (buffer_.size() >= flushAt) flush();
  }

  // Closes the output: a JSON array is closed, even an empty one. False when
  // the output could not take it all.
  [[nodiscard]] bool finish() {
    // Call finish once, after the last row: nothing else writes out a buffer below flushAt, and a
    // second call would close the array again. Without rows the opening bracket is still missing,
    // so both are added here.
    if (format_ == Format::json) buffer_ += rows_ == 0 ? "[]\n" : "\n]\n";
    flush();
    // The stream is flushed before its state is read, because an error may show only when its own
    // buffered bytes go out. Earlier failures still show in that state.
    out_.flush();
    return static_cast<bool>(out_);
  }

 private:
  void flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }

  // RFC 4180: a field with a comma, a double quote or a line end is quoted,
  // its quotes doubled. A text a spreadsheet would run as a formula (it
  // begins with = + - or @; operators type project names) is kept a text by
  // a ' before it.
  void csvField(std::string_view value) {
    // The quoting works on the field after the ' was added: the text =A,"B" becomes '=A,"B" and is
    // written as "'=A,""B""".
    std::string field;
    if (!value.empty() && (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@'))
      field += '\'';
    field += value;
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      buffer_ += field;
      return;
    }
    buffer_ += '"';
    for (char c : field) {
      if (c == '"') buffer_ += '"';
      buffer_ += c;
    }
    buffer_ += '"';
  }

  void jsonString(std::string_view value) {
    buffer_ += '"';
    for (char c : value) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        buffer_ += '\\';
        buffer_ += c;
      } else if (u < 0x20) {
        buffer_ += screen::formatted("\\u%04x", u);
      } else {
        buffer_ += c;
      }
    }
    buffer_ += '"';
  }

  std::ostream& out_;
  const Format format_;
  const std::vector<std::string_view> columns_;
  std::string buffer_;
  size_t rows_ = 0;
};

// Serves a single run: failed_ is set by several of its steps and never cleared. The directory is
// copied, while the streams and the machine are only referred to and must outlive the object.
class Command {
 public:
  Command(std::ostream& out, std::ostream& err, platform::Dos& dos, std::string_view directory)
      : out_(out), err_(err), dos_(dos), directory_(directory) {}

  UsageCommandStatus run(const std::vector<std::string>& arguments) {
    std::optional<Request> request = parse(arguments);
    if (!request) return UsageCommandStatus::wrongOption;
    if (request->help) {
      out_ << usageCommandHelp;
      out_.flush();
      return UsageCommandStatus::done;
    }
    // The closing backslash is taken off for the test only, but a root such as "C:\" has three
    // characters and keeps it. directory_ stays as it is, since file names are joined straight to
    // it.
    std::string folder = directory_;
    if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    if (!dos_.exists(folder)) {
      err_ << "zarvek usage: no data directory " << directory_ << " in the machine " << dos_.options().root
           << "\n";
      return UsageCommandStatus::failed;
    }
    names_ = loadOperatorNames(dos_, directory_);
    RowWriter writer(out_, request->format, columnsOf(request->by));
    if (request->by == By::records)
      records(*request, writer);
    else
      totals(*request, writer);
    if (!writer.finish()) {
      err_ << "zarvek usage: the output could not be written\n";
      failed_ = true;
    }
    // Damaged lines alone leave the status at done; an unreadable file or a failed output sets
    // failed_.
    return failed_ ? UsageCommandStatus::failed : UsageCommandStatus::done;
  }

 private:
  bool wrong(const std::string& message) {
    err_ << "zarvek usage: " << message << "\nTry 'zarvek usage --help' for more information.\n";
    return false;
  }

  std::optional<Request> parse(const std::vector<std::string>& arguments) {
    Request r;
    bool formatGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
      const std::string& a = arguments[i];
      // --name VALUE or --name=VALUE.
      auto value = [&](std::string_view name, std::string& into) {
        const std::string option(name);
        if (a == option) {
          if (i + 1 >= arguments.size()) return wrong(option + " needs a value");
          // Moving i here keeps the loop from reading the value as an option. The next argument is
          // taken whatever it holds: in "--from --csv" the month is "--csv", which parseMonth then
          // refuses.
          into = arguments[++i];
          return true;
        }
        if (a.rfind(option + "=", 0) == 0) {
          into = a.substr(option.size() + 1);
          return true;
        }
        return false;
      };
      std::string v;
      // Help does not stop the scan, so a wrong option later in the line still ends in an error.
      if (a == "-h" || a == "--help") {
        r.help = true;
      } else if (a == "--csv" || a == "--json") {
        const Format f = a == "--csv" ? Format::csv : Format::json;
        // The same format given twice is accepted; only the two different ones clash. --from, --to
        // and --by may be repeated, and the last one counts.
        if (formatGiven && f != r.format) return wrong("--csv and --json cannot go together"), std::nullopt;
        formatGiven = true;
        r.format = f;
      } else if (a == "--from" || a.rfind("--from=", 0) == 0 || a == "--to" || a.rfind("--to=", 0) == 0) {
        const bool from = a.rfind("--from", 0) == 0;
        if (!value(from ? "--from" : "--to", v)) return std::nullopt;
        std::optional<UsageMonth> m = parseMonth(v);
        if (!m) return wrong(std::string(from ? "--from" : "--to") + " needs a month as YYYY-MM, not '" + v + "'"), std::nullopt;
        (from ? r.range.from : r.range.to) = m;
      } else if (a == "--by" || a.rfind("--by=", 0) == 0) {
        if (!value("--by", v)) return std::nullopt;
        static constexpr std::pair<std::string_view, By> kinds[] = {
            {"operator", By::operators}, {"item", By::items}, {"project", By::projects}, {"month", By::months}};
        auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) { return k.first == v; });
        if (kind == std::end(kinds))
          return wrong("--by needs operator, item, project or month, not '" + v + "'"), std::nullopt;
        r.by = kind->second;
      } else if (!a.empty() && a[0] == '-') {
        return wrong("unknown option '" + a + "'"), std::nullopt;
      } else {
        return wrong("unexpected argument '" + a + "'"), std::nullopt;
      }
    }
    if (r.range.from && r.range.to && *r.range.to < *r.range.from)
      return wrong("--from " + monthKey(*r.range.from) + " is after --to " + monthKey(*r.range.to)), std::nullopt;
    return r;
  }

  // An unreadable file counts as a failure, yet the callers go on with the next one. Damaged lines
  // are only reported.
  void tellDamage(const std::string& fileName, bool readable, size_t skippedLines) {
    if (!readable) {
      err_ << "zarvek usage: " << directory_ << fileName << " cannot be read whole\n";
      failed_ = true;
    }
    if (skippedLines > 0)
      err_ << "zarvek usage: " << fileName << ": " << skippedLines << " damaged lines passed over\n";
  }

  std::string_view nameOf(int operatorNumber) const {
    if (operatorNumber < 0 || operatorNumber >= usageOperators) return {};
    return names_[static_cast<size_t>(operatorNumber)];
  }

  void records(const Request& request, RowWriter& writer) {
    if (request.format == Format::text)
      writer.line("OP  " + padded("NAME", 15) + "  " + padded("PROJECT", 10) + "  " + padded("ITEM", 39) +
                  "  " + padded("START", 19) + "  " + std::string(12 - 7, ' ') + "SECONDS");
    for (const UsageFileEntry& f : findUsageFiles(dos_, directory_, request.range)) {
      // A new reader for each file keeps lines left at the end of one from joining the first lines
      // of the next.
      UsageRecordReader reader([&](const UsageRecordView& r) {
        if (request.format == Format::text) {
          writer.line(platform::cp437ToUtf8(
              screen::formatted("%02d  ", r.operatorNumber) + padded(nameOf(r.operatorNumber), 15) + "  " +
              padded(r.project, 10) + "  " + padded(r.description, 39) + "  " + isoLocalTime(r.startTime) +
              "  " + screen::formatted("%12lld", static_cast<long long>(r.seconds))));
          return;
        }
        // Each text is converted into the cell's own string here, because the views in r end with
        // this call.
        writer.row({number(r.operatorNumber), text(nameOf(r.operatorNumber)), text(r.project),
                    text(r.description), {isoLocalTime(r.startTime), true}, number(r.seconds)});
      });
      // Rows handed over before a read fails have already gone to the writer, and they stay in the
      // output.
      const bool readable = readUsageFile(dos_, directory_ + f.fileName, reader);
      tellDamage(f.fileName, readable, reader.skippedLines());
    }
  }

  void totals(const Request& request, RowWriter& writer) {
    std::vector<UsageMonthSummary> months = loadUsageMonths(dos_, directory_, request.range);
    std::reverse(months.begin(), months.end());  // oldest first
    for (const UsageMonthSummary& m : months) tellDamage(m.fileName, m.readable, m.skippedLines);
    // The combined totals are the base of each share, also for the months, so the shares relate to
    // the whole chosen range.
    const UsageSummary whole = combinedUsage(months);
    if (request.by == By::months)
      monthTotals(months, whole, request.format, writer);
    else
      viewTotals(whole, request.by == By::operators ? UsageView::byOperator
                        : request.by == By::items   ? UsageView::byItem
                                                    : UsageView::byProject,
                 request.format, writer);
  }

  void monthTotals(const std::vector<UsageMonthSummary>& months, const UsageSummary& whole,
                   Format format, RowWriter& writer) {
    if (format == Format::text) {
      writer.line(padded("MONTH", 40) + "   RUNS        TIME   AVERAGE  SHARE");
      for (const UsageMonthSummary& m : months)
        writer.line(tableRow(monthTitle(m.month), m.runs, m.seconds, whole.seconds));
      const size_t count = months.size();
      writer.line("");
      writer.line(tableRow("TOTAL: " + std::to_string(count) + (count == 1 ? " month" : " months"),
                           whole.runs, whole.seconds, whole.seconds));
      return;
    }
    // CSV and JSON get no total row, so a program that adds up the rows does not count everything
    // twice.
    for (const UsageMonthSummary& m : months)
      writer.row({{monthKey(m.month), true}, number(m.runs), number(m.seconds),
                  {shareNumber(m.seconds, whole.seconds), false}});
  }

  void viewTotals(const UsageSummary& whole, UsageView view, Format format, RowWriter& writer) {
    const std::vector<UsageTotal> rows = orderedTotals(whole, view, UsageOrder::byTime, names_);
    if (format == Format::text) {
      writer.line(platform::cp437ToUtf8(tableHeading(view)));
      for (const UsageTotal& t : rows)
        writer.line(platform::cp437ToUtf8(tableRow(usageLabel(t, view, names_), t.runs, t.seconds, whole.seconds)));
      writer.line("");
      writer.line(platform::cp437ToUtf8(tableTotalRow(whole, view)));
      return;
    }
    for (const UsageTotal& t : rows) {
      std::vector<Cell> cells;
      // Only the operator view has two leading columns, number and name; the others have the key
      // alone, as columnsOf lists them.
      if (view == UsageView::byOperator) {
        cells.push_back(number(t.operatorNumber));
        cells.push_back(text(nameOf(t.operatorNumber)));
      } else {
        cells.push_back(text(t.key));
      }
      cells.push_back(number(t.runs));
      cells.push_back(number(t.seconds));
      cells.push_back({shareNumber(t.seconds, whole.seconds), false});
      writer.row(cells);
    }
  }

  std::ostream& out_;
  std::ostream& err_;
  platform::Dos& dos_;
  const std::string directory_;
  std::array<std::string, 64> names_{};
  bool failed_ = false;
};

}  // namespace

UsageCommandStatus runUsageCommand(const std::vector<std::string>& arguments, std::ostream& out,
                                   std::ostream& err, platform::Dos& dos, std::string_view directory) {
  return Command(out, err, dos, directory).run(arguments);
}

}  // namespace shell
