// The walk every plot writer shares, seen through an emitter that records
// what reaches it: pen set-ups, skipping, clipping, strokes, rotation, markup.

#include "plot/PlotWriterFrame.h"

#include "plot/PlotPage.h"
#include "plot/PlotViewTestSupport.h"

#include "harness/TestSupport.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::string Text(const IntPoint& p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Turns each emitter call into one line of text, in call order, so a whole walk can be compared as
// a list of strings and a missing, extra or misplaced call shows. The emitter does no clipping or
// rotation itself: the coordinates are recorded as they arrive.
class RecordingEmitter : public PlotEmitter {
public:
    explicit RecordingEmitter(const PlotView& view) : view_(view) {}

    void SetUpPen() override
    {
        RgbColor c;
        // Pens count from 1 and PenColor's index from 0, hence the minus one. The colour is read
        // at the time of the call, so a colour changed in mid-walk shows in the next set-up.
        view_.PenColor(c, view_.currentPen - 1);
        events.push_back("pen " + std::to_string(view_.currentPen) + " " + std::to_string(c.red) + "," +
                         std::to_string(c.green) + "," + std::to_string(c.blue));
    }
    void Point(const IntPoint& p, int index) override
    {
        events.push_back("point " + Text(p) + " #" + std::to_string(index));
    }
    void EndPoints(int count, int written) override
    {
        // The number written comes first: "end 1/1" is one point written out of a count of one.
        events.push_back("end " + std::to_string(written) + "/" + std::to_string(count));
    }
    void Segment(const IntPoint& start, const IntPoint& end, bool continuing) override
    {
        // A trailing " +" marks a segment that carries on the stroke before it; without it a new
        // stroke begins.
        events.push_back("segment " + Text(start) + " " + Text(end) + (continuing ? " +" : ""));
    }

    std::vector<std::string> events;

private:
    // Held by reference because the walk changes currentPen while the emitter is in use; the view
    // must outlive the emitter.
    const PlotView& view_;
};

// The page as a writer walks it: drawing, then "markup", then the markup.
std::vector<std::string> Walked(PlotView& view)
{
    PlotWriterFrame frame(view);
    RecordingEmitter emitter(view);
    // The page is asked for first, since the later steps take it by reference and there may be
    // none.
    PlotPage* page = frame.PageToWrite();
    if (!page)
        return {"no drawing"};
    frame.SetOutputBox();
    frame.SetUpPage(*page);
    frame.WalkDrawing(*page, emitter);
    if (frame.HasMarkup(*page, true)) {
        // The marker separates the two walks in the list, and its absence shows that HasMarkup
        // returned false.
        emitter.events.push_back("markup");
        frame.WalkMarkup(*page, emitter);
    }
    return emitter.events;
}

// One input with the exact events expected. The trailing members have defaults, so a case that
// sets only the rotation passes nullopt for the clip before it.
struct WalkCase {
    std::string name;
    std::string hpgl;
    std::vector<std::string> events;
    std::optional<Box2i> clip = std::nullopt;  // else the page box
    int rotation = 0;
    int disabledHpgl2Pen = 0;  // a pen switched off in the HP-GL/2 table, 0 for none
};

class PlotWriterFrameTest : public harness::ShownMessagesTest {};

TEST_F(PlotWriterFrameTest, Walk)
{
    // The markup has its own BP, so its pen 1 is the black of HP-GL/2 even when the drawing's IN
    // makes pen 1 cyan. Its two lines lie apart, so a clip box ending at 200 cuts the first to
    // 100,100 200,200 and drops the second.
    const std::string markup = "WD Vantoric markup BP;IN;SP1;PA100,100;PD300,300;PU;PA350,350;PD390,390;\x03";
    // In the case that leaves the clip box, x stops at 50. The first line is cut to 0,0 50,0 and
    // the one at x = 100 vanishes. The third enters at 50,100 and so starts a new stroke, while
    // the fourth begins where the third ended and gets the " +". In the clipped markup case
    // HP-GL/2 pen 1 is disabled: the drawing is HP-GL and still uses its own pen 1, and the markup
    // must be drawn all the same.
    const std::vector<WalkCase> cases = {
        {"the same pen selected again is set up again", "IN;SP3;PA0,0;PD10,0;PU;SP3;PD10,10;PU;",
         {"pen 3 255,0,0", "segment 0,0 10,0", "pen 3 255,0,0", "segment 10,0 10,10"}},
        {"only pen 0 selections: nothing reaches the emitter", "IN;SP0;PA0,0;PD10,0;PU;", {}},
        // It drew nothing while no SP meant pen 0.
        {"an HP-GL pen outside the table of 16 is ignored: the default pen 1 draws", "IN;SP20;PA0,0;PD10,0;PU;",
         {"pen 1 0,255,255", "segment 0,0 10,0"}},
        {"records before the first enabled selection are passed over", "BP;SP2;PA0,0;PD5,0;PU;SP1;PD5,5;PU;",
         {"pen 1 0,0,0", "segment 5,0 5,5"}, std::nullopt, 0, 2},
        {"a disabled pen skips to the next enabled one; a colour between still applies",
         "BP;SP1;PA0,0;PD10,0;PU;SP2;PD20,0;PU;PC3,0,0,255;PD30,0;PU;SP3;PD40,0;PU;",
         {"pen 1 0,0,0", "segment 0,0 10,0", "pen 3 0,0,255", "segment 30,0 40,0"}, std::nullopt, 0, 2},
        {"an explicit colour sets the current pen up again", "BP;SP1;PA0,0;PD10,0;PU;PC1,0,255,0;PD20,0;PU;",
         {"pen 1 0,0,0", "segment 0,0 10,0", "pen 1 0,255,0", "segment 10,0 20,0"}},
        {"leaving the clip box and coming back is two strokes; a start clip continues",
         "IN;SP1;PA0,0;PD100,0,100,100,0,100,0,50;PU;",
         {"pen 1 0,255,255", "segment 0,0 50,0", "segment 50,100 0,100", "segment 0,100 0,50 +"},
         Box2i{-10, 50, -10, 110}},
        {"a polyline wholly inside is one stroke", "IN;SP1;PA0,0;PD10,0,10,10;PU;",
         {"pen 1 0,255,255", "segment 0,0 10,0", "segment 10,0 10,10 +"}},
        {"a record outside the clip box writes nothing, not even its pen",
         "IN;SP1;PA500,500;PD600,600;PU;SP2;PA0,0;PD10,10;PU;", {"pen 2 255,255,0", "segment 0,0 10,10"},
         Box2i{-10, 20, -10, 20}},
        {"dots outside the clip box are passed over; the pen is set up once",
         "BP;SP1;PA0,0;PD;PU;PA100,100;PD;PU;PA5,5;PD;PU;",
         {"pen 1 0,0,0", "point 0,0 #0", "end 1/1", "point 5,5 #0", "end 1/1"},
         Box2i{-10, 20, -10, 20}},
        {"rotation 90: (100, 20) is written as (-20, 100)", "BP;SP1;PA100,20;PD;PU;",
         {"pen 1 0,0,0", "point -20,100 #0", "end 1/1"}, std::nullopt, 90},
        {"rotation 270: (100, 20) is written as (20, -100)", "BP;SP1;PA100,20;PD;PU;",
         {"pen 1 0,0,0", "point 20,-100 #0", "end 1/1"}, std::nullopt, 270},
        {"rotation 180 negates", "BP;SP1;PA100,20;PD;PU;", {"pen 1 0,0,0", "point -100,-20 #0", "end 1/1"},
         std::nullopt, 180},
        {"markup is clipped like the drawing and drawn with pen 1", "IN;SP1;PA0,0;PD400,0,400,400;PU;" + markup,
         {"pen 1 0,255,255", "segment 0,0 200,0", "markup", "pen 1 0,0,0", "segment 100,100 200,200"},
         Box2i{0, 200, 0, 200}, 0, 1},
        {"markup outside no window is written whole", "IN;SP1;PA0,0;PD400,0,400,400;PU;" + markup,
         {"pen 1 0,255,255", "segment 0,0 400,0", "segment 400,0 400,400 +", "markup", "pen 1 0,0,0",
          "segment 100,100 300,300", "segment 350,350 390,390"}},
        {"a page outside the clip box", "IN;SP1;PA0,0;PD10,10;PU;", {"no drawing"}, Box2i{100, 200, 100, 200}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, so that switching a pen off below leaves the global table alone until the scope
        // is made.
        auto enabled = globalSettings.hpgl2PenEnabled;
        if (c.disabledHpgl2Pen > 0)
            enabled[c.disabledHpgl2Pen - 1] = 0;
        // Made before the bytes are loaded and alive to the end of the iteration, so loading,
        // walking and the last comparison all happen under this table.
        harness::SettingScope<std::array<uint8_t, 256>> pens(&GlobalSettings::hpgl2PenEnabled, enabled);
        plotviewtest::LoadedView loaded = plotviewtest::ViewOf(c.hpgl);
        PlotView& view = *loaded.view;
        if (c.clip)
            view.clipBox = *c.clip;
        // Set after loading: the page and the clip box stay in unrotated plot units, and the
        // expected coordinates are the turned ones.
        view.rotation = c.rotation;
        EXPECT_EQ(Walked(view), c.events);
        // The markup's pen 1 is switched on for its walk only.
        EXPECT_EQ(globalSettings.hpgl2PenEnabled, enabled);
    }
}

// A turn by 90 takes (x, y) to (-y, x), so the y range -6 to 200 becomes x from -200 to 6, with
// the ends swapped by the sign, and the x range -6 to 407 becomes y unchanged. The four sides
// differ enough for a swapped axis or a lost sign to fail.
TEST_F(PlotWriterFrameTest, OutputBoxIsTheClipBoxRotated)
{
    plotviewtest::LoadedView loaded = plotviewtest::ViewOf("IN;SP1;PA0,0;PD400,0,400,400;PU;");
    PlotView& view = *loaded.view;
    view.clipBox = Box2i{-6, 407, -6, 200};
    view.rotation = 90;
    // A temporary frame is enough, because the result is stored in the view.
    PlotWriterFrame(view).SetOutputBox();
    EXPECT_EQ(view.outputBox.xmin, -200);
    EXPECT_EQ(view.outputBox.xmax, 6);
    EXPECT_EQ(view.outputBox.ymin, -6);
    EXPECT_EQ(view.outputBox.ymax, 407);
}

TEST_F(PlotWriterFrameTest, NothingToWriteIsReportedOnceAndOnlyWhenNothingElseWasShown)
{
    plotviewtest::LoadedView loaded = plotviewtest::ViewOf("IN;SP1;PA0,0;PD10,10;PU;");
    PlotView& view = *loaded.view;
    // The drawing ends near (10, 10), so this box shares nothing with the page.
    view.clipBox = Box2i{100, 200, 100, 200};
    EXPECT_EQ(PlotWriterFrame(view).PageToWrite(), nullptr);
    EXPECT_EQ(Shown(), "No drawing to export.\n");

    // A view never marked dirty has nothing to write either.
    ResetErrorShown();
    // Only the dirty mark is left out: the reader is a loaded one and the clip box is the page's
    // own, so neither can be the reason that no page comes back.
    PlotView fresh;
    fresh.reader = loaded.reader.get();
    fresh.clipBox = loaded.Page()->box;
    EXPECT_EQ(PlotWriterFrame(fresh).PageToWrite(), nullptr);
    EXPECT_EQ(Shown(), "No drawing to export.\n");

    // After an earlier error (an input that failed to load) it stays silent.
    ShowError("Unexpected end of file!");
    // Takes the error's own text away, so that the empty string expected below speaks for
    // PageToWrite alone. The record that an error was shown must remain, so there is no
    // ResetErrorShown here.
    Shown();
    EXPECT_EQ(PlotWriterFrame(view).PageToWrite(), nullptr);
    EXPECT_EQ(Shown(), "");
}

}  // namespace
