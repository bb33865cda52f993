/*
 * Carries HP-GL bytes from a test's string into a context that can scan or run them, and turns
 * display lists back into lines or words that a test can compare. Scanner loads the bytes,
 * Interpreter adds an open page and the defaults, and RunAll then drives the dispatcher over them.
 * LoadBytes goes the other way round, through a temporary file and a reader of its own. The list
 * helpers share DisplayListWalker, and those for the open page give it only the words below the
 * builder's wordIndex.
 */
#include "plot/HpglTestSupport.h"

#include "plot/HpglDispatcher.h"

#include <cstdio>
#include <unistd.h>

namespace hpgltest {

// ReaderOfContext is the first base, so the reader is constructed by the time HpglContext is
// handed it and its pages. Swapping the bases would pass on a reader that does not exist yet.
TestContext::TestContext() : HpglContext(reader, reader.pages) {}

void SetText(FileReader& reader, const std::string& bytes)
{
    reader.CopyBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
}

void SetText(TestContext& ctx, const std::string& bytes)
{
    SetText(ctx.reader, bytes);
}

std::string Rest(const HpglContext& ctx)
{
    std::string rest;
    // The length bounds the loop, so zero bytes inside the input are kept.
    for (const uint8_t* p = ctx.cursor; p < ctx.input.buffer.get() + ctx.input.length; ++p)
        rest += static_cast<char>(*p);
    return rest;
}

std::unique_ptr<TestContext> Scanner(const std::string& bytes)
{
    auto ctx = std::make_unique<TestContext>();
    SetText(*ctx, bytes);
    return ctx;
}

std::unique_ptr<TestContext> Interpreter(const std::string& bytes)
{
    auto ctx = Scanner(bytes);
    ctx->builder.StartPage();
    ctx->SetDefaults();
    return ctx;
}

void RunAll(HpglContext& ctx)
{
    while (ParseCommand(ctx)) {
    }
}

bool Logged(const HpglContext& ctx, const std::string& text)
{
    const char* info = ctx.input.InfoText();
    // A null info text counts as the text not being there.
    return info && std::string(info).find(text) != std::string::npos;
}

LoadResult LoadBytes(const std::string& bytes)
{
    // mkstemp puts the final name into this array, so it must be writable.
    char pattern[] = "/tmp/hpgltestXXXXXX";
    const int fd = mkstemp(pattern);
    LoadResult result;
    if (fd < 0)
        return result;
    // With no bytes the write is skipped and the empty file is still loaded. A short write returns
    // with a null reader, whereas a load that fails leaves a reader and loaded as false.
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        close(fd);
        unlink(pattern);
        return result;
    }
    close(fd);
    result.reader = std::make_unique<HpglReader>();
    result.loaded = result.reader->Load(pattern);
    unlink(pattern);
    if (const char* info = result.reader->InfoText()) {
        // A CR goes only when an LF follows it. At the last character p[1] is the terminating
        // zero.
        for (const char* p = info; *p; ++p)
            if (!(p[0] == '\r' && p[1] == '\n'))
                result.info += *p;
    }
    return result;
}

namespace {

std::string Format(const char* format, int a, int b)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string WordText(int word)
{
    char text[32];
    std::snprintf(text, sizeof text, "word 0x%08X", static_cast<unsigned>(word));
    return text;
}

std::string BoxText(const Box2i& box)
{
    return " box " + std::to_string(box.xmin) + " " + std::to_string(box.xmax) + " " + std::to_string(box.ymin) +
           " " + std::to_string(box.ymax);
}

std::string PointsText(const DisplayListRecord& record)
{
    std::string text;
    for (int i = 0; i < record.PointCount(); ++i)
        text += Format(" %d,%d", record.Point(i).x, record.Point(i).y);
    return text;
}

}  // namespace

std::vector<std::string> Records(const DynArray<int>& list)
{
    std::vector<std::string> lines;
    DisplayListWalker walker(list);
    DisplayListRecord r;
    // The first test that matches names the record. A header none of them knows is written as its
    // raw word, so it still shows in a comparison.
    while (walker.Next(r)) {
        if (r.IsPolyline())
            lines.push_back("polyline" + PointsText(r) + BoxText(r.Box()));
        else if (r.IsPoints())
            lines.push_back("points" + PointsText(r) + (r.HasBox() ? BoxText(r.Box()) : ""));
        else if (r.IsSelectPen())
            lines.push_back(Format("pen %d %d", r.Pen(), r.PenWidth()));
        else if (r.IsAllPensDefault())
            lines.push_back("color all");
        else if (r.IsDefaultColor())
            lines.push_back("color " + std::to_string(r.Pen()) + " default");
        else if (r.IsPenColor())
            lines.push_back("color " + std::to_string(r.Pen()) + " " + std::to_string(r.Red()) + " " +
                            std::to_string(r.Green()) + " " + std::to_string(r.Blue()));
        else if (r.IsMergeControl())
            lines.push_back("merge " + std::to_string(r.operand));
        else
            lines.push_back(WordText(r.header));
    }
    if (walker.CutShort())
        lines.push_back("cut short");
    return lines;
}

namespace {

DynArray<int> OpenPageList(const HpglContext& ctx)
{
    const PlotPageBuilder& builder = ctx.builder;
    DynArray<int> words;
    // One word more than was written, for the end word that stops the walk. With nothing written
    // the list is that end word alone.
    words.SetSize(builder.wordIndex + 1);
    for (int i = 0; i < builder.wordIndex; ++i)
        words[i] = builder.currentPage->words[i];
    words[builder.wordIndex] = PLOT_END;
    return words;
}

}  // namespace

std::vector<std::string> OpenPageRecords(const HpglContext& ctx)
{
    return Records(OpenPageList(ctx));
}

std::vector<int> WalkedWords(const DynArray<int>& list)
{
    std::vector<int> words;
    DisplayListWalker walker(list);
    DisplayListRecord r;
    while (walker.Next(r)) {
        words.push_back(r.header);
        words.insert(words.end(), r.data, r.data + r.dataCount);
    }
    return words;
}

std::vector<int> OpenPageWords(const HpglContext& ctx)
{
    return WalkedWords(OpenPageList(ctx));
}

int64_t OpenPageWalkedSize(const HpglContext& ctx)
{
    // Walks the page's words in place, with wordIndex as the bound instead of an added end word.
    DisplayListWalker walker(ctx.builder.currentPage->words.Data(), ctx.builder.wordIndex);
    DisplayListRecord r;
    while (walker.Next(r)) {
    }
    return walker.WalkedPosition();
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        // Tests the text and not the index, so empty lines at the front leave no line feed.
        if (!text.empty())
            text += "\n";
        text += line;
    }
    return text;
}

}  // namespace hpgltest
