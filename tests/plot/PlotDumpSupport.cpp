// Running plotdump on fixtures and checking what it prints.

#include "plot/PlotDumpSupport.h"

#include "harness/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace plotdumptest {

// Splits standard output from its end: first the last info heading is found, then the first page
// line before it, and what is left in front is the shown text. A part that is not there comes out
// empty: without the heading info is empty, and without a page line everything before the heading
// is shown.
Dump RunDump(const harness::Sandbox& sandbox, const std::string& file, double timeout)
{
    harness::RunOptions options;
    options.timeoutSeconds = timeout;
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer reserves far more address space than this for its shadow memory, so a
    // program built with it could not start under the limit.
    options.addressSpaceLimitMb = 1024;
#endif
    Dump dump;
    dump.run = sandbox.RunProgram(harness::ToolPath("plotdump"), {file}, options);
    const std::string& out = dump.run.out;
    std::size_t infoAt = out.rfind("info\n\n");
    if (infoAt == std::string::npos)
        infoAt = out.size();
    const std::string head = out.substr(0, infoAt);
    std::size_t pageAt = head.find("page ");
    // Only a match at the start of a line counts, so a message that has the word page inside its
    // text stays in the shown part.
    while (pageAt != std::string::npos && pageAt != 0 && head[pageAt - 1] != '\n')
        pageAt = head.find("page ", pageAt + 1);
    if (pageAt == std::string::npos)
        pageAt = head.size();
    dump.shown = head.substr(0, pageAt);
    dump.pages = head.substr(pageAt);
    // Five characters skip the heading and its line end but keep the newline after it, so info
    // starts with a newline and searches that begin with one can match its first text line too.
    dump.info = infoAt < out.size() ? out.substr(infoAt + 5) : "";
    return dump;
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        // A single quote cannot be escaped inside single quotes, so the string is closed, an
        // escaped quote added and the string opened again: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::vector<std::string> Lines(const std::string& text)
{
    return harness::Lines(text);
}

// The text is printf's format, not an argument: a literal percent must come doubled and a
// backslash starts an escape, so \033%%0B writes ESC and then %0B.
std::string Printf(const std::string& format)
{
    return "printf " + Quoted(format) + " > f.plt";
}

namespace {

// Dumps f.plt, which command wrote, and checks how the run ended: in time,
// without a signal, with the status, nothing on stderr and the shown lines.
Dump DumpEnded(const harness::Sandbox& sandbox, const std::string& command, int status, const std::string& shown)
{
    const Dump d = RunDump(sandbox, "f.plt");
    EXPECT_FALSE(d.run.timedOut) << command;
    EXPECT_EQ(d.run.signal, 0) << command;
    EXPECT_EQ(d.run.status, status) << command;
    EXPECT_EQ(d.run.err, "") << command;
    EXPECT_EQ(d.shown, shown) << command;
    return d;
}

}  // namespace

void RunRows(const std::vector<FixtureRow>& rows)
{
    harness::Sandbox sandbox;
    for (const FixtureRow& row : rows) {
        // A failed command ends the whole table, since f.plt could still hold an earlier row's
        // bytes: the rows share one sandbox.
        ASSERT_EQ(sandbox.Shell(row.command), 0) << row.command;
        const Dump d = DumpEnded(sandbox, row.command, row.status, row.shown);
        const std::string& where = row.command;
        EXPECT_EQ(d.pages, row.pages) << where;
        for (const std::string& text : row.infoHas)
            EXPECT_NE(d.info.find(text), std::string::npos) << where << ": no " << text << " in\n" << d.info;
        for (const std::string& text : row.infoLacks)
            EXPECT_EQ(d.info.find(text), std::string::npos) << where << ": " << text << " in\n" << d.info;
    }
}

std::string Messages(const std::string& info)
{
    const std::string head = "Display messages:\n";
    const std::size_t at = info.find(head);
    // Without the heading the text comes back marked, so a comparison fails and shows what was
    // there.
    return at == std::string::npos ? "(no messages line)\n" + info : info.substr(at + head.size());
}

// Empty when equal, else the first line where they part (whole texts can be megabytes).
std::string FirstDifference(const std::string& got, const std::string& want)
{
    const std::vector<std::string> a = Lines(got);
    const std::vector<std::string> b = Lines(want);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "(none)";
        const std::string y = i < b.size() ? b[i] : "(none)";
        if (x != y)
            return "line " + std::to_string(i + 1) + ": got \"" + x + "\", want \"" + y + "\"";
    }
    // Equal lines do not prove equal texts, as a last newline may be missing from one of them.
    return got == want ? "" : "line ends differ";
}

void RunBadRows(const std::vector<BadRow>& rows)
{
    harness::Sandbox sandbox;
    for (const BadRow& row : rows) {
        ASSERT_EQ(sandbox.Shell(row.command), 0) << row.command;
        const Dump d = DumpEnded(sandbox, row.command, row.status, row.shown);
        const std::string& where = row.command;
        // Comparing the difference with an empty string keeps a failure to one line.
        EXPECT_EQ(FirstDifference(d.pages, row.pages), "") << where;
        EXPECT_EQ(Messages(d.info), row.messages) << where;
    }
}

std::vector<PageBox> PageBoxes(const std::string& pages)
{
    std::vector<PageBox> boxes;
    for (const std::string& line : Lines(pages)) {
        PageBox b;
        int number = 0;
        // All five numbers must be read, which leaves out record lines; "page 1 box -7 107 -7 7"
        // gives x from -7 to 107 and y from -7 to 7.
        if (std::sscanf(line.c_str(), "page %d box %d %d %d %d", &number, &b.xmin, &b.xmax, &b.ymin, &b.ymax) == 5)
            boxes.push_back(b);
    }
    return boxes;
}

void ExpectClean(const Dump& d, const std::string& name, bool noWarnings)
{
    EXPECT_FALSE(d.run.timedOut) << name;
    EXPECT_EQ(d.run.status, 0) << name;
    EXPECT_EQ(d.run.err, "") << name;
    EXPECT_EQ(d.shown, "") << name;
    if (noWarnings) {
        // The empty line and the format directly after the heading leave no room for a message
        // between them.
        EXPECT_NE(d.info.find("\nDisplay messages:\n\nFormat: "), std::string::npos) << name << "\n" << d.info;
    }
}

void ExpectOnlyWarning(const Dump& d, const std::string& excerpt, const std::string& warning)
{
    const std::vector<std::string> messages = Lines(Messages(d.info));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (messages[i].find("<Error>") == std::string::npos)
            continue;
        EXPECT_NE(messages[i].find(excerpt), std::string::npos) << messages[i];
        // The warning's text is expected on the line right after the excerpt; an excerpt on the
        // last line yields an empty string here.
        EXPECT_EQ(i + 1 < messages.size() ? messages[i + 1] : "", warning) << messages[i];
    }
}

std::vector<std::string> RecordLines(const Dump& d)
{
    std::vector<std::string> records;
    for (std::string line : Lines(d.pages)) {
        // rfind from position 0 tests for a prefix only.
        if (line.rfind("page ", 0) == 0 || line == "end")
            continue;
        const std::size_t box = line.find(" box ");
        // Cuts the copy, not the dump: "polyline 0,0 10,0 box -7 17 -7 7" becomes "polyline 0,0
        // 10,0".
        if (box != std::string::npos)
            line.erase(box);
        records.push_back(line);
    }
    return records;
}

Dump DumpOfCommand(const harness::Sandbox& sandbox, const std::string& command)
{
    // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in void
    // functions.
    EXPECT_EQ(sandbox.Shell(command), 0) << command;
    Dump d = RunDump(sandbox, "f.plt");
    EXPECT_FALSE(d.run.timedOut) << command;
    EXPECT_EQ(d.run.signal, 0) << command;
    EXPECT_EQ(d.run.status, 0) << command;
    EXPECT_EQ(d.run.err, "") << command;
    EXPECT_EQ(d.shown, "") << command;
    return d;
}

}  // namespace plotdumptest
