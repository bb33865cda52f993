// The shared texts of setup and uninstall: the formatter, the string table
// in its five languages, and the device mode's bytes.

#include "setup/common/DeviceMode.h"
#include "setup/common/Language.h"
#include "setup/common/MessageFormat.h"
#include "setup/common/ModelInfo.h"
#include "setup/common/StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every language numbers its texts the same way above its own offset: German starts at 1000,
// Spanish at 2000, Italian at 3000.
constexpr int kOffsets[] = {0, 1000, 2000, 3000, 4000};

// Adds the language's offset to the shared id, so Text(2000, 6) loads string 2006. An id outside
// the table comes back as an empty string, which the range checks below rely on.
std::string Text(int offset, int id)
{
    return LoadStringResource(offset + id);
}

// The placeholders, line feeds and tabs of a text, in order.
std::string Skeleton(const std::string& text)
{
    std::string marks;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The i++ inside substr steps over the second character, so "%%" is one mark and its
        // second sign cannot start another. A percent sign that ends the text is no mark. The
        // install prompt, text 7, gives "%s%s".
        if (text[i] == '%' && i + 1 < text.size())
            marks += text.substr(i++, 2);
        else if (text[i] == '\n' || text[i] == '\t')
            marks += text[i];
    }
    return marks;
}

TEST(SetupFormat, ConversionsAndMissingArguments)
{
    struct Case {
        std::string format;
        std::string expected;
    };
    // Each row gets the same three arguments: two texts, then the number 127. A conversion of the
    // wrong kind prints nothing but still uses up its argument, which is why "%d %s" goes on to
    // "AddPort". "%%" uses none.
    const Case cases[] = {
        {"%s:: %s error: %d", "Keltoline:: AddPort error: 127"},
        {"%s%% %s %d%%", "Keltoline% AddPort 127%"},
        {"%d %s", " AddPort"},  // a text for %d gives ""
        {"%s %s %s %s", "Keltoline AddPort  "},  // the third argument is a number, the fourth missing
        {"%x %5d %", "%x %5d %"},                  // no other conversions
        {"no conversions", "no conversions"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.format, "Keltoline", std::string("AddPort"), 127), c.expected) << c.format;
    EXPECT_EQ(Format("%d %d", -4), "-4 ");
    // The largest 32-bit unsigned value would print as -1 if it were taken as signed.
    EXPECT_EQ(Format("%d", 4294967295u), "4294967295");
}

TEST(SetupFormat, LongArgumentsAreNotCut)
{
    // The result has to be 5002 characters long, so a fixed buffer of a smaller size in the
    // formatter would fail here.
    const std::string path(5000, 'p');
    EXPECT_EQ(Format("[%s]", path), "[" + path + "]");
}

// The English texts as the package ships them, misspellings included.
TEST(SetupStrings, EnglishTextsAreExact)
{
    // The position gives the id: the first text is 2 and the last 26. A text put in or taken out
    // in the middle shifts every id after it.
    const char* const english[] = {
        "Choose port:",
        "Could not retreave list of available print ports. Installation aborted.",
        "Could not detect any Keltoline driver.",
        "Keltoline printer driver is already installed. \nPlease run 'Start / Programs / Keltoline / Uninstall' "
        "before installing once more.",
        "Keltoline installation",
        "Please click 'OK' in order to install '%s' printer driver on '%s' port.",
        "&Cancel",
        "Windows 2000, Windows XP or Windows Vista required.\nThis driver does not work on other operating systems!",
        "  Driver deleted...\n",
        " not deleted...\n",
        " deleted...\n",
        "&Close",
        "Installation successful.",
        "Keltoline uninstall",
        "Keltoline vinyl cutter",
        "Local",
        "Uninstallation finished.\n",
        "Deleting driver files...\n",
        "Starting uninstall...\n",
        "\tDriver can not be opened...",
        "In order to uninstall '%s' printer driver, please click 'OK'",
        "\tDriver uninstall failed...",
        "Creating the port failed.",
        "\tDriver still in use: driver files, Start menu folder and package kept...\n",
        "\tPrinters can not be listed: driver files, Start menu folder and package kept...",
    };
    int id = 2;
    for (const char* text : english) {
        EXPECT_EQ(Text(0, id), text) << id;
        ++id;
    }
}

TEST(SetupStrings, QuotedRowsAreExact)
{
    EXPECT_EQ(Text(2000, 6), "Dravel - instalaci\xC3\xB3n");
    // The literal is split because a hex escape takes in all hex digits that follow, and the "e"
    // would be read as one of them.
    EXPECT_EQ(Text(1000, 13), "Schlie\xC3\x9F" "en");
    for (int id : {10, 11, 12}) {
        const std::string italian = Text(3000, id);
        // Stops the test before size() - 2 can wrap round on a shorter text.
        ASSERT_GE(italian.size(), 2u);
        EXPECT_EQ(italian.substr(italian.size() - 2), "\n.") << id;
    }
    EXPECT_EQ(std::string(kLanguageNames[2]), "Espa\xC3\xB1ol");
    EXPECT_EQ(std::string(kLanguageNames[4]), "Fran\xC3\xA7" "ais");
}

TEST(SetupStrings, EveryLanguageHasEveryTextWithTheEnglishMarks)
{
    for (int offset : kOffsets)
        for (int id = 2; id <= 26; ++id) {
            const std::string text = Text(offset, id);
            EXPECT_FALSE(text.empty()) << offset + id;
            // Arguments are filled in by order, so a translation that drops or swaps a placeholder
            // would lose or misplace a value.
            EXPECT_EQ(Skeleton(text), Skeleton(Text(0, id))) << offset + id;
        }
    // Ids 1 and 27 lie just outside the range 2 to 26.
    EXPECT_EQ(Text(0, 1), "");
    EXPECT_EQ(Text(0, 27), "");
    EXPECT_EQ(Text(500, 6), "");  // an offset of no language
}

// What uninstall's log can hold at most, per language: every step's
// longest outcome with the longest error number it meets.
TEST(SetupStrings, LongestUninstallLogFitsEveryLanguage)
{
    for (int offset : kOffsets) {
        auto s = [offset](int id) { return Text(offset, id); };
        auto shorter = [](const std::string& a, const std::string& b) { return a.size() < b.size(); };
        // The error texts 21 and 23 carry no line feed of their own; the error suffix supplies it.
        // The comparison is by length, so max picks the longest line, not the last in the
        // alphabet.
        const std::string printer =
            std::max({s(10), s(21) + ", err - 1801 \n", s(23) + ", err - 1801 \n"}, shorter);
        // Which outcome is longer depends on the language. In English "KeltoS.pcd" takes 24 bytes
        // when deleted and 27 when not, so the second counts.
        auto file = [&](const std::string& name) {
            const std::string deleted = "  " + name + s(12);
            const std::string kept = "\t" + name + s(11);
            return deleted.size() > kept.size() ? deleted : kept;
        };
        const std::string quoted = s(20) + s(23) + ", err - 1801 \n" + s(19) + "  KeltoS.pcd" + s(12) +
                                   "  kelcnvrt.exe" + s(12) + s(18);
        // Adds up the longest line of each step, even where one run would not show them together,
        // to get an upper bound. English comes to 22 + 42 + 25 + 27 + 29 + 25 = 170.
        const std::string longest = s(20) + printer + s(19) + file("KeltoS.pcd") + file("kelcnvrt.exe") + s(18);
        // A printer that stays, or printers that cannot be listed: no file
        // lines, the kept line instead.
        const std::string stays = s(20) + printer + std::max(s(25), s(26) + ", err - 1801 \n", shorter) + s(18);
        // size() counts bytes, so an accented letter in UTF-8 takes two of the 249 allowed.
        EXPECT_LT(quoted.size(), 250u) << offset;
        EXPECT_LT(longest.size(), 250u) << offset;
        EXPECT_LT(stays.size(), 250u) << offset;
    }
}

TEST(SetupDeviceMode, BytesAreTheDriversLayout)
{
    const std::vector<winsim::BYTE> block = BuildDeviceMode(kModels[0]);
    // Must stop the test on a wrong size, since the slices below would otherwise read past the end
    // of the block.
    ASSERT_EQ(block.size(), 184u);
    // Takes the bytes from "from" up to but not including "to". The slices compared below join
    // without gaps from 0 to 184, so every byte is checked.
    auto bytes = [&](std::size_t from, std::size_t to) {
        return std::vector<winsim::BYTE>(block.begin() + from, block.begin() + to);
    };
    // Fills up with zeros to the field's width; the text must not be longer than that. The driver
    // name has 31 characters, which leaves one zero in its 32 bytes.
    auto text = [](const char* s, std::size_t width) {
        std::vector<winsim::BYTE> out(width, 0);
        std::copy(s, s + std::char_traits<char>::length(s), out.begin());
        return out;
    };
    EXPECT_EQ(bytes(0, 32), text("Keltoline (driver by Ferndrake)", 32));
    const std::vector<winsim::BYTE> fields = {0x00, 0x04, 0x00, 0x05, 0x94, 0x00, 0x24, 0x00, 0x1d, 0x0d,
                                              0x43, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10, 0x27, 0x70, 0x17,
                                              0x64, 0x00, 0x01, 0x00, 0x00, 0x00, 0xfc, 0xff, 0x02, 0x00,
                                              0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(bytes(32, 70), fields);
    EXPECT_EQ(bytes(70, 102), text("Kelto 600 x 1000mm", 32));
    EXPECT_EQ(bytes(102, 104), (std::vector<winsim::BYTE>{0x05, 0x00}));
    EXPECT_EQ(bytes(104, 120), std::vector<winsim::BYTE>(16, 0));
    EXPECT_EQ(bytes(120, 124), (std::vector<winsim::BYTE>{0xe8, 0x03, 0x62, 0x02}));
    EXPECT_EQ(bytes(124, 140), (std::vector<winsim::BYTE>{0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x03, 0, 0, 0}));
    EXPECT_EQ(bytes(140, 148), std::vector<winsim::BYTE>(8, 0));
    // These 36 bytes follow directly on the first 148 and end the block.
    const std::vector<winsim::BYTE> driverPart = {0x54, 0x4c, 0x45, 0x4b, 0x07, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                                  0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x27, 0x10, 0x27, 0x10, 0x27,
                                                  0x00, 0x00, 0x10, 0x27, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(bytes(148, 184), driverPart);
}

}  // namespace
