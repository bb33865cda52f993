// The shared helpers on a simulated Windows of their own: the language in
// the registry and the printer search.

#include "platform/winsim/WinsimRoot.h"
#include "platform/winsim/Registry.h"
#include "platform/winsim/Spooler.h"
#include "platform/winsim/Winsim.h"
#include "setup/common/Language.h"
#include "setup/common/SettingsKey.h"
#include "setup/common/PrinterSearch.h"
#include "setup/common/StringTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Calls the setup helpers directly against a registry of the test's own, writing values or printer
// keys first and then checking what the helpers read back. The language tests keep two steps
// apart: storing an offset, and loading it into the texts. The printer tests look at both the
// result and the model index. Teardown puts the language back because it is process-wide state
// that outlives the fixture.
class SetupHelpers : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The next test starts in English whatever this one stored.
        root_.Reload();
        StoreLanguage(0);
        InitLanguage();
    }

    // A printer as the spooler keeps it, made without a driver's files.
    static void SeedPrinter(const std::string& name, const std::string& driver)
    {
        winsim::RegistryKey& key = winsim::MakeKey(std::string(winsim::kPrintersKey) + "\\" + name);
        auto text = [&key](const char* value, const std::string& s) {
            std::vector<winsim::BYTE> data(s.begin(), s.end());
            // REG_SZ data carries its terminating zero, which the string's own range leaves out.
            data.push_back(0);
            key.SetValue({value, winsim::REG_SZ, data});
        };
        text("Name", name);
        text("Port", "LPT1:");
        text("Printer Driver", driver);
        text("Print Processor", "winprint");
        text("Datatype", "RAW");
        winsim::SaveRegistry();
    }

    winsimtest::WinsimRoot root_;
};

TEST_F(SetupHelpers, StoreLanguageMapsListIndexToOffset)
{
    const struct {
        int index;
        winsim::DWORD offset;
    } cases[] = {{0, 0}, {1, 1000}, {2, 2000}, {3, 3000}, {4, 4000}, {-1, 0}, {7, 0}};
    // Index 3 gives 3000, while -1 and 7 lie outside the five languages and store 0.
    for (const auto& c : cases) {
        StoreLanguage(c.index);
        EXPECT_EQ(winsim::ReadRegistryDword(kSettingsKey, "KelLanguage"), c.offset) << c.index;
        EXPECT_EQ(ReadLanguageOffset(), c.offset) << c.index;
    }
}

TEST_F(SetupHelpers, LanguageOffsetSelectsTheTexts)
{
    EXPECT_EQ(ReadLanguageOffset(), 0u);  // no value yet
    InitLanguage();
    EXPECT_EQ(LoadLocalizedString(6), "Keltoline installation");
    StoreLanguage(2);
    EXPECT_EQ(LoadLocalizedString(6), "Keltoline installation");  // read only by InitLanguage
    InitLanguage();
    EXPECT_EQ(LoadLocalizedString(6), "Dravel - instalaci\xC3\xB3n");

    // An offset of no language reads as English.
    for (const winsim::DWORD offset : {500u, 1500u, 5000u, 0xFFFFFC18u}) {
        // 500 and 1500 fall between the steps of 1000, 5000 is one step past the last language,
        // and 0xFFFFFC18 is -1000 as a signed number.
        winsim::MakeKey(kSettingsKey).SetValue(winsim::DwordValue("KelLanguage", offset));
        winsim::SaveRegistry();
        InitLanguage();
        EXPECT_EQ(LanguageOffset(), 0u) << offset;
        EXPECT_EQ(LoadLocalizedString(6), "Keltoline installation") << offset;
    }
    winsim::MakeKey(kSettingsKey).SetValue(winsim::DwordValue("KelLanguage", 4000));
    winsim::SaveRegistry();
    EXPECT_EQ(ReadLanguageOffset(), 4000u);

    // A value of another type cannot be read: English.
    winsim::MakeKey(kSettingsKey).SetValue({"KelLanguage", winsim::REG_SZ, {'1', 0}});
    winsim::SaveRegistry();
    EXPECT_EQ(ReadLanguageOffset(), 0u);
}

TEST_F(SetupHelpers, FindPrinterByDriverExactAndIgnoringCase)
{
    EXPECT_EQ(FindPrinterByDriver("Keltoline (driver by Ferndrake)"), 0);
    EXPECT_EQ(FindPrinterByDriver(nullptr), 0);

    SeedPrinter("Cutter", "KELTOLINE (Driver by Ferndrake)");
    // No model has index -1, so finding it unchanged shows that a failed search leaves the output
    // alone.
    int model = -1;
    EXPECT_EQ(FindPrinterByDriver("Keltoline (driver by Ferndrake)", &model), 0);
    EXPECT_EQ(model, -1);
    // A null name searches for the known models and ignores case; a given name must match exactly.
    EXPECT_EQ(FindPrinterByDriver(nullptr, &model), 1);
    EXPECT_EQ(model, 0);
    EXPECT_EQ(FindPrinterByDriver("KELTOLINE (Driver by Ferndrake)"), 1);

    SeedPrinter("Other", "Keltoline (driver by Ferndrake)");
    // The result stays 1 although two printers now match when case is ignored.
    EXPECT_EQ(FindPrinterByDriver("Keltoline (driver by Ferndrake)"), 1);
}

TEST_F(SetupHelpers, FailedPrinterEnumerationFindsNothing)
{
    SeedPrinter("Cutter", "Keltoline (driver by Ferndrake)");
    // The seeded printer matches exactly, so the 0 below comes from the injected error 5 on the
    // second EnumPrinters call.
    const winsimtest::ScopedEnv fail("WINSIM_FAIL", "EnumPrinters#2=5");
    root_.Reload();
    EXPECT_EQ(FindPrinterByDriver("Keltoline (driver by Ferndrake)"), 0);
    EXPECT_EQ(FindPrinterByDriver("Keltoline (driver by Ferndrake)"), 1);  // only the second call failed
}

}  // namespace
