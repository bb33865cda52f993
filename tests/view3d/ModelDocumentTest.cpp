// The model document: its reader kept or replaced, the hand-over of a loaded
// model to the view, the export table, the view orientation of the command
// line's view words, the info text, and what the program makes of it all.
#include "harness/ExpectedRun.h"
#include "import3d/StlBinaryReader.h"
#include "import3d/StlTextReader.h"
#include "shell/CommandLine.h"
#include "view3d/OpenedModel.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using modeltest::OpenedModelTest;
using modeltest::TextStl;
using modeltest::TRIANGLE;

// Opens small STL models through the document and checks what each call leaves in the objects the
// fixture shares: the document's reader, the view's pointer to that reader and its transform, the
// host's text and the messages shown. Opening comes first, because exports, view turns and the
// info text work on the model the last open left behind. The two program tests at the end use no
// fixture; they run the whole program in a sandbox and judge it by its output, exit status and
// written files.
class ModelDocumentTest : public OpenedModelTest {};

TEST_F(ModelDocumentTest, ReaderKeptForTheSameTypeAndReplacedForAnother)
{
    Open("a.stl", TextStl(TRIANGLE), FILE_TYPE_STL_TEXT);
    ModelReader* first = document.Model();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(view->modelReader, first);
    EXPECT_EQ(host.Text(), Path("a.stl"));

    // The second facet makes the new model differ in triangle count. With the reader address
    // unchanged, that count is what proves the file was read again.
    const std::vector<modeltest::Facet> two = {TRIANGLE[0], {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    Open("b.stl", TextStl(two), FILE_TYPE_STL_TEXT);
    EXPECT_EQ(document.Model(), first);
    EXPECT_EQ(view->modelReader, first);
    EXPECT_EQ(first->model.Objects().First()->triangleCount, 2);  // the new file's model
    EXPECT_EQ(host.Text(), Path("b.stl"));

    // The old reader goes; its block may be reused, so the class tells.
    Open("c.stl", modeltest::BinaryStl(TRIANGLE), FILE_TYPE_STL_BINARY);
    ModelReader* binary = document.Model();
    ASSERT_NE(binary, nullptr);
    EXPECT_NE(dynamic_cast<StlBinaryReader*>(binary), nullptr);
    EXPECT_EQ(binary->fileType, FILE_TYPE_STL_BINARY);
    EXPECT_EQ(view->modelReader, binary);
    EXPECT_TRUE(view->Ready());
    EXPECT_EQ(Shown(), "");

    // Going back to text checks the replacement in the other direction too, with the view ready
    // again after the second change of class.
    Open("d.stl", TextStl(TRIANGLE), FILE_TYPE_STL_TEXT);
    EXPECT_NE(dynamic_cast<StlTextReader*>(document.Model()), nullptr);
    EXPECT_TRUE(view->Ready());
}

TEST_F(ModelDocumentTest, ModelAndDefaultViewHandedToTheView)
{
    Open("t.stl", TextStl(TRIANGLE), FILE_TYPE_STL_TEXT);
    ASSERT_TRUE(view->Ready());
    const PolygonData& model = document.Model()->model;
    // The vertex box is x -1..3, y -2..1, z 0..5: its cube about the centre.
    const double r = std::sqrt(2.0 * 2.0 + 1.5 * 1.5 + 2.5 * 2.5);
    // The half side r is half the diagonal of the vertex box, sqrt(12.5) or about 3.54, so x runs
    // from about -2.54 to 4.54. A cube of that size holds the model however it is turned about the
    // centre.
    const Box3d& box = view->viewBox;
    EXPECT_DOUBLE_EQ(box.xmin, 1 - r);
    EXPECT_DOUBLE_EQ(box.xmax, 1 + r);
    EXPECT_DOUBLE_EQ(box.ymin, -0.5 - r);
    EXPECT_DOUBLE_EQ(box.zmax, 2.5 + r);
    // Exact equality is right here: the view must hold the very numbers the model computed, while
    // the bounds above are worked out again and may differ in the last bits.
    EXPECT_EQ(box.ymax, model.viewBox.ymax);
    EXPECT_EQ(view->viewTransform.t.x, model.viewTransform.t.x);
    EXPECT_EQ(view->viewTransform.X.x, 1.0);
}

TEST_F(ModelDocumentTest, UnreadableFileLeavesTheViewWithoutAModel)
{
    Open("t.stl", TextStl(TRIANGLE), FILE_TYPE_STL_TEXT);
    ASSERT_TRUE(view->Ready());
    ModelReader* reader = document.Model();
    // Picks into the old model must not outlive it.
    const ModelObject* object = reader->model.Objects().First();
    // Planting non-null picks gives the null checks below something to detect. They point into the
    // reader's model, which the next open discards.
    view->pickedVertices[2] = &object->vertices[0];
    view->pickedObjects[2] = object;

    const std::string missing = Path("missing.stl");
    // The type stays the same, so the document keeps its reader and only the view loses its
    // pointer. Code that needs a model must therefore ask the view, not test the document's reader
    // for null.
    document.Open(missing, FILE_TYPE_STL_TEXT);
    EXPECT_EQ(view->pickedVertices[2], nullptr);
    EXPECT_EQ(view->pickedObjects[2], nullptr);
    EXPECT_EQ(Shown(), "Error opening file " + missing + "\n");
    EXPECT_EQ(view->modelReader, nullptr);
    EXPECT_FALSE(view->Ready());
    EXPECT_EQ(document.Model(), reader);  // the reader stays, without a model

    // The writers then add nothing to the open error.
    for (ExportCommand command : {EXPORT_STL_TEXT, EXPORT_STL_BINARY, EXPORT_DXF, EXPORT_OBJ, EXPORT_GID}) {
        document.Export(command, Path("out"));
        // Expecting empty text here relies on the earlier Shown having taken the open error
        // already, so any text now would come from the export.
        EXPECT_EQ(Shown(), "") << command;
        EXPECT_FALSE(box.Exists("out")) << command;
    }
}

TEST_F(ModelDocumentTest, CommandsWithoutAWriterWriteNothing)
{
    Open("t.stl", TextStl(TRIANGLE), FILE_TYPE_STL_TEXT);
    ASSERT_TRUE(view->Ready());
    // The two bare numbers stand beside the named commands to show that a command value with no
    // writer is passed over just as silently.
    for (ExportCommand command : {EXPORT_HPGL, EXPORT_HPGL2, EXPORT_CGM, EXPORT_C_ARRAY, 10050, 10075}) {
        document.Export(command, Path("out"));
        EXPECT_EQ(Shown(), "") << command;
        EXPECT_FALSE(box.Exists("out")) << command;
    }
    // The same view writes through a command that has a writer.
    document.Export(EXPORT_STL_TEXT, Path("out"));
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(box.Exists("out"));
}

TEST_F(ModelDocumentTest, ViewOrientationTurnsAboutTheModelPointAtTheCentre)
{
    Open("t.stl", TextStl(TRIANGLE), FILE_TYPE_STL_TEXT);
    ASSERT_TRUE(view->Ready());
    // Start from another orientation with the view box panned off the model's centre.
    document.SetViewOrientation(ViewMatrixFor(VIEW_LEFT));
    const Box3d start = view->viewBox;
    // Each axis is shifted without changing its size. Off the model's centre, a turn about the
    // wrong point would move the point found below and fail the test.
    const Box3d panned{start.xmin + 0.7, start.xmax + 0.7, start.ymin - 0.3,
                       start.ymax - 0.3, start.zmin + 0.2, start.zmax + 0.2};
    view->viewBox = panned;
    const Vec3d centre{(panned.xmin + panned.xmax) / 2, (panned.ymin + panned.ymax) / 2,
                       (panned.zmin + panned.zmax) / 2};
    // Invert works in place, so it gets a copy. The inverse takes the view box's centre back to
    // model coordinates, giving the model point that must stay put.
    Matrix3x4 inverse = view->viewTransform;
    inverse.Invert();
    Vec3d shown;
    inverse.Apply(shown, centre);

    const Matrix3x4 top = ViewMatrixFor(VIEW_TOP);
    document.SetViewOrientation(top);
    // This has to be a copy, because the second call changes view->viewTransform and the
    // comparison further down would otherwise set the matrix against itself.
    const Matrix3x4 once = view->viewTransform;
    Vec3d there;
    once.Apply(there, shown);
    EXPECT_NEAR(there.x, centre.x, 1e-12);
    EXPECT_NEAR(there.y, centre.y, 1e-12);
    EXPECT_NEAR(there.z, centre.z, 1e-12);
    // The axes must equal those of the requested matrix alone, which shows that the new
    // orientation replaces the left view instead of being multiplied onto it.
    const Vec3d* axes[] = {&once.X, &once.Y, &once.Z};
    const Vec3d* wanted[] = {&top.X, &top.Y, &top.Z};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(axes[i]->x, wanted[i]->x, 1e-12) << "axis " << i;
        EXPECT_NEAR(axes[i]->y, wanted[i]->y, 1e-12) << "axis " << i;
        EXPECT_NEAR(axes[i]->z, wanted[i]->z, 1e-12) << "axis " << i;
    }

    // Asking for the same orientation again must change nothing, translation included; a pivot
    // computed wrongly would make the model drift with each call.
    document.SetViewOrientation(top);
    const Matrix3x4& twice = view->viewTransform;
    const Vec3d* a[] = {&once.t, &once.X, &once.Y, &once.Z};
    const Vec3d* b[] = {&twice.t, &twice.X, &twice.Y, &twice.Z};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(a[i]->x, b[i]->x, 1e-12) << "vector " << i;
        EXPECT_NEAR(a[i]->y, b[i]->y, 1e-12) << "vector " << i;
        EXPECT_NEAR(a[i]->z, b[i]->z, 1e-12) << "vector " << i;
    }
    // Turning alters the transform only, so the panned box must come back bit for bit.
    EXPECT_EQ(view->viewBox.xmin, panned.xmin);
    EXPECT_EQ(view->viewBox.ymax, panned.ymax);
    EXPECT_EQ(view->viewBox.zmin, panned.zmin);
}

TEST_F(ModelDocumentTest, InfoTextIsTheReadersFileLineAndStatistics)
{
    EXPECT_EQ(document.InfoText(), "");
    Open("first.stl", TextStl(TRIANGLE), FILE_TYPE_STL_TEXT);
    // Both files have the same type, so one reader serves both loads and text left from the first
    // would show up in the second.
    Open("t.stl", TextStl(TRIANGLE), FILE_TYPE_STL_TEXT);
    const std::string info = document.InfoText();
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with the file line.
    EXPECT_EQ(info.rfind("\r\nFile: " + Path("t.stl") + "\r\n", 0), 0u) << info;
    EXPECT_NE(info.find("\r\n Polygonal data sizes:"), std::string::npos) << info;
    EXPECT_EQ(info.find("first.stl"), std::string::npos) << info;  // each load starts afresh
}

TEST_F(ModelDocumentTest, AcceptsTheModelTypesButSatAndIges)
{
    for (FileType type = FILE_TYPE_FIRST; type <= FILE_TYPE_LAST; ++type) {
        // The accepted numbers have gaps: 35 and 37 give true, while 36 and 38 give false. A type
        // added or renumbered in this range needs this line changed as well.
        const bool model = (type >= 27 && type <= 35) || type == 37 || type == 39;
        EXPECT_EQ(document.AcceptsType(type), model) << type;
    }
}

TEST_F(ModelDocumentTest, IgesOpensNothing)
{
    document.Open(Path("x.igs"), FILE_TYPE_IGES);
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(document.Model(), nullptr);
    EXPECT_EQ(document.InfoText(), "");
    EXPECT_EQ(host.Text(), "");

    // After a model the type change still lets the old reader go.
    Open("t.stl", TextStl(TRIANGLE), FILE_TYPE_STL_TEXT);
    // The file is a readable STL, so the type passed in decides the outcome, not the content.
    // Unlike a failed open of the same type, this leaves the document with no reader at all.
    document.Open(Path("t.stl"), FILE_TYPE_IGES);
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(document.Model(), nullptr);
    EXPECT_FALSE(view->Ready());
}

TEST_F(ModelDocumentTest, PrintSetupIsTheGraphicDocumentsOne)
{
    Open("t.stl", TextStl(TRIANGLE), FILE_TYPE_STL_TEXT);
    EXPECT_TRUE(document.PrintSetup());
    EXPECT_EQ(document.printOptions.fitToPage, globalSettings.printFitToPage);
}

TEST(ModelDocumentProgram, ModelsReachThePrinter)
{
    harness::Sandbox sandbox;
    sandbox.Write("cube.stl", TextStl(TRIANGLE));
    // No print service here: the run gets as far as looking for the printer.
    const std::string noPrinter = "No default printer!\n";
    // Each row holds the arguments, the expected output and the exit status. The second adds a
    // format word and a view word after the file name, separated by commas.
    harness::ExpectRuns(sandbox,
                        {
                            {{"-p", "cube.stl"}, noPrinter, 1},
                            {{"-p1", "cube.stl,stlt,top"}, noPrinter, 1},
                        },
                        harness::GuardedRunOptions());
}

// The vertices of a text STL file, in order.
std::vector<Vec3d> StlVertices(const std::string& text)
{
    std::vector<Vec3d> vertices;
    std::istringstream in(text);
    std::string word;
    // Words other than "vertex" are skipped, normals and their numbers included. A malformed
    // number fails the stream, so that vertex is still stored and the loop then ends.
    while (in >> word)
        if (word == "vertex") {
            Vec3d v;
            in >> v.x >> v.y >> v.z;
            vertices.push_back(v);
        }
    return vertices;
}

TEST(ModelDocumentProgram, ViewWordTurnsTheWrittenModel)
{
    harness::Sandbox sandbox;
    sandbox.Write("m.stl", TextStl(TRIANGLE));
    const harness::RunResult r = sandbox.Run({"m.stl,stlt,top", "o.stl,stlt"}, harness::GuardedRunOptions());
    harness::ExpectCleanEnd(r, "top view");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    const std::vector<Vec3d> written = StlVertices(sandbox.Read("o.stl"));
    // The loop below indexes three vertices, so a wrong count has to stop the test here.
    ASSERT_EQ(written.size(), 3u);

    // Turned about the view box's centre, the centre of the vertex box.
    const Vec3d centre{1, -0.5, 2.5};
    const Matrix3x4 top = ViewMatrixFor(VIEW_TOP);
    const Vec3d* corners[] = {&TRIANGLE[0].a, &TRIANGLE[0].b, &TRIANGLE[0].c};
    for (int i = 0; i < 3; ++i) {
        Vec3d turned;
        // The expected point is the corner taken relative to the centre, turned, and moved back. A
        // corner at x = 3 enters the turn as 2. Vertices are compared by index, so the writer must
        // also keep their order.
        top.Apply(turned, Vec3d{corners[i]->x - centre.x, corners[i]->y - centre.y, corners[i]->z - centre.z});
        EXPECT_NEAR(written[i].x, turned.x + centre.x, 1e-9) << "vertex " << i;
        EXPECT_NEAR(written[i].y, turned.y + centre.y, 1e-9) << "vertex " << i;
        EXPECT_NEAR(written[i].z, turned.z + centre.z, 1e-9) << "vertex " << i;
    }
}

}  // namespace
