/*
 * Drives the model builder the way a file reader would and compares the closed or still open
 * object with exact dumps, counts and step totals. A load runs from BeginLoad through BeginObject,
 * the adds and EndObject to EndLoad. The adds hand back reader numbers that count up from 0 in
 * each object, and the object's maps turn those into stored indices, or into -1 for something that
 * was refused. Welding, normal binning, material lookup and line styles therefore show up as two
 * numbers sharing one index. The later tests bound work steps and heap bytes, so that a lookup
 * turning into a scan or a table outliving its object fails here.
 */
#include "model/PolygonData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "harness/ResidentPeak.h"
#include "harness/TestSupport.h"
#include "model/Curve.h"
#include "model/ModelDump.h"
#include "model/ModelTestSupport.h"
#include "model/WorkScope.h"
#include "shell/RasterImage.h"

namespace {

// Compares unequal to everything, itself included, so a tolerance test on it fails and a lookup
// can never find it again.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// A curve through fixed points; reversed gives them backwards.
class PointListCurve : public Curve {
public:
    // Takes the points by value and moves them in, so a test can pass a braced list and the curve
    // owns its points.
    explicit PointListCurve(std::vector<Vec3d> points) : points(std::move(points)) {}

    double StartParameter() const override { return 0.0; }
    // Parameters are point indices, so five points run from 0.0 to 4.0. An empty list would give
    // -1.0, below the start.
    double EndParameter() const override { return static_cast<double>(points.size()) - 1.0; }
    double ParameterOf(const Vec3d&) const override { return 0.0; }
    // The cast cuts the parameter down to an index, so 2.9 gives point 2. Nothing checks the
    // range: t must lie between 0 and the end parameter.
    void PointAt(Vec3d& out, double t) const override { out = points[static_cast<size_t>(t)]; }
    void TangentAt(Vec3d& out, double) const override { out = Vec3d(); }
    void NormalAt(Vec3d& out, double) const override { out = Vec3d(); }
    void TessellateBetween(DynArray<Vec3d>& out, const Vec3d& p0, const Vec3d& p1, double, bool,
                           double) const override
    {
        out.SetSize(2);
        out[0] = p0;
        out[1] = p1;
    }
    // Ignores the range it is given and returns the whole point list, which makes the vertices a
    // test expects exact. The tolerance and step are recorded so a test can see what the builder
    // asked for.
    void TessellateRange(DynArray<Vec3d>& out, double, double, double chordTolerance, bool reversed,
                         double stepDegrees) const override
    {
        tolerances.push_back(chordTolerance);
        steps.push_back(stepDegrees);
        const int n = static_cast<int>(points.size());
        out.SetSize(n);
        // Reversed reads from the far end: with five points, output 0 comes from point 4 and
        // output 4 from point 0.
        for (int i = 0; i < n; ++i)
            out[i] = points[reversed ? n - 1 - i : i];
    }
    void Tessellate(DynArray<Vec3d>& out, double chordTolerance, bool reversed, double stepDegrees) const override
    {
        // Goes through TessellateRange so that either entry point leaves one record in tolerances
        // and steps.
        TessellateRange(out, StartParameter(), EndParameter(), chordTolerance, reversed, stepDegrees);
    }

    std::vector<Vec3d> points;
    // Mutable because the tessellation overrides are const and still have to record their
    // arguments.
    mutable std::vector<double> tolerances;
    mutable std::vector<double> steps;
};

// The open object's dump without the object line, for compact expectations.
std::string OpenDump(const PolygonData& model)
{
    // An object must be open, since currentObject is dereferenced unchecked. The cut falls just
    // after the first newline; with no newline, npos + 1 wraps to 0 and the whole text comes back.
    const std::string text = DumpObject(*model.currentObject);
    return text.substr(text.find('\n') + 1);
}

// ---- Records and lifecycle ----

TEST(PolygonDataRecords, Defaults)
{
    PolygonData model;
    EXPECT_TRUE(model.Objects().IsEmpty());
    EXPECT_EQ(model.materialCount, 0);
    // A new model has boxes of zeros, unlike the inverted boxes that Clear leaves behind.
    EXPECT_EQ(model.homeBox.xmin, 0.0);
    EXPECT_EQ(model.viewBox.zmax, 0.0);
    EXPECT_EQ(model.homeTransform.X.x, 1.0);
    EXPECT_EQ(model.viewTransform.Z.z, 1.0);
    // One sum checks three switches. They hold small unsigned values, so a zero total means each
    // of them is off.
    EXPECT_EQ(model.weldVertices + model.binNormals + model.weldTexCoords, 0);
    EXPECT_EQ(model.readerMaterial, -1);
    EXPECT_EQ(model.vertexWeld.tolerance, 1e-6);
    EXPECT_EQ(model.texCoordWeld.kind, WeldTable::KIND_TEXCOORDS);

    const Triangle t;
    EXPECT_TRUE(t.v0 == -1 && t.v1 == -1 && t.v2 == -1 && t.n0 == -1 && t.n1 == -1 && t.n2 == -1);
    DynArray<Triangle> grown;
    grown.GrowToIndex(3);
    // Index 9 lies past the index asked for. Slots beyond the request must hold -1 too, because a
    // zero there would read as a real normal index.
    EXPECT_EQ(grown[9].n2, -1);
    const TriangleTexCoords tt;
    EXPECT_TRUE(tt.t0 == -1 && tt.t1 == -1 && tt.t2 == -1);

    // Materials and styles made as array slots get the defaults checked here, which differ from
    // what the colour constructor sets below: shininess 0.0 here, 0.1 there.
    DynArray<Material> materials(2);
    EXPECT_EQ(materials[1].flag, 1);
    EXPECT_EQ(materials[1].repeatS, 1);
    EXPECT_EQ(materials[1].repeatT, 1);
    EXPECT_EQ(materials[1].shininess, 0.0);
    EXPECT_EQ(materials[1].texture, nullptr);
    DynArray<LineStyle> styles(1);
    EXPECT_EQ(styles[0].material, 0);
    EXPECT_EQ(styles[0].width, 0.0);

    const Material red(1, 0, 0);
    EXPECT_EQ(red.display.x, 1.0);
    EXPECT_EQ(red.ambient.x, 1.0);
    EXPECT_EQ(red.diffuse.x, 1.0);
    EXPECT_EQ(red.specular.x, 0.0);
    EXPECT_EQ(red.shininess, 0.1);
    EXPECT_EQ(red.flag, 1);
}

TEST(PolygonDataRecords, LoadWithoutObjects)
{
    PolygonData model;
    // BeginLoad creates material 0 itself, which is why the first material added by the tests
    // after it gets number 1.
    model.BeginLoad();
    model.EndLoad();
    EXPECT_TRUE(model.Objects().IsEmpty());
    ASSERT_EQ(model.materialCount, 1);
    EXPECT_EQ(model.materials.Count(), 1);
    EXPECT_EQ(DumpModel(model),
              "material 0: display 1 1 1 ambient 0.5 0.5 0.5 diffuse 0.5 0.5 0.5 specular 0 0 0 emissive 0 0 0 "
              "shininess 0.1 transparency 0 flag 1 texture no repeat 1 1\n");
    // EndLoad gives back the bins and the maps, so a later object cannot rely on them still being
    // there.
    EXPECT_EQ(model.normalBins.Count(), 0);
    EXPECT_EQ(model.vertexMap.entries.Count(), 0);
}

TEST(PolygonDataRecords, ClearResetsTransformsAndBoxes)
{
    PolygonData model;
    model.BeginLoad();
    model.BeginObject();
    model.AddVertex(1, 2, 3);
    model.EndObject();
    model.BeginObject();  // left open
    model.AddVertex(4, 5, 6);
    model.homeTransform.t.Set(1, 1, 1);
    model.Clear();
    EXPECT_TRUE(model.Objects().IsEmpty());
    EXPECT_EQ(model.materialCount, 0);
    EXPECT_EQ(model.homeTransform.t.x, 0.0);
    // Clear leaves the box inverted, minimum 1e38 above maximum -1e38, the usual form of an empty
    // box: the first point merged in replaces both bounds.
    EXPECT_EQ(model.homeBox.xmin, 1e38);
    EXPECT_EQ(model.viewBox.ymax, -1e38);
    // The open object is not the model's to clear.
    ASSERT_TRUE(model.currentObject);
    EXPECT_EQ(model.currentObject->vertexCount, 1);
}

TEST(PolygonDataRecords, TexturesAreFreedOnceEach)
{
    PolygonData model;
    model.BeginLoad();
    Material textured(0.2, 0.3, 0.4);
    textured.texture = std::make_shared<RasterImage>();
    // A weak pointer watches the image without keeping it alive, so expired() tells exactly when
    // the last owner let go.
    const std::weak_ptr<RasterImage> shared = textured.texture;
    const int first = model.AppendMaterial(textured);
    const int second = model.AppendMaterial(textured);  // kept distinct, same image
    // Numbers 1 and 2 hold equal materials and the lookup returns the later one, 2, without adding
    // a third.
    EXPECT_EQ(model.FindOrAddMaterial(textured), second);
    Material other(0.2, 0.3, 0.4);
    other.texture = std::make_shared<RasterImage>();
    const std::weak_ptr<RasterImage> own = other.texture;
    const int third = model.FindOrAddMaterial(other);  // the texture pointer makes it new
    EXPECT_EQ(third, 3);
    EXPECT_EQ(model.materials[first].texture, model.materials[second].texture);
    // The local copies must drop their references first; after that only the model's materials
    // keep the images alive, and Clear can be seen to release them.
    textured.texture.reset();
    other.texture.reset();
    EXPECT_FALSE(shared.expired());
    model.Clear();
    EXPECT_TRUE(shared.expired());
    EXPECT_TRUE(own.expired());
    EXPECT_EQ(model.materialCount, 0);
    EXPECT_EQ(model.materials.Count(), 0);
    // Clearing an already empty model must do no harm and must not release anything a second time.
    model.Clear();

    // BeginLoad frees them too, and so does the destructor.
    model.BeginLoad();
    textured.texture = std::make_shared<RasterImage>();
    const std::weak_ptr<RasterImage> reloaded = textured.texture;
    model.AppendMaterial(textured);
    model.AppendMaterial(textured);
    textured.texture.reset();
    model.BeginLoad();
    EXPECT_TRUE(reloaded.expired());
    // Only the default material that BeginLoad makes remains; the two appended before it are gone.
    EXPECT_EQ(model.materialCount, 1);
    std::weak_ptr<RasterImage> last;
    {
        // The inner scope exists to run the destructor: no Clear or EndLoad is called, so expiry
        // after the brace is the destructor's doing.
        PolygonData scoped;
        scoped.BeginLoad();
        textured.texture = std::make_shared<RasterImage>();
        last = textured.texture;
        scoped.FindOrAddMaterial(textured);
        textured.texture.reset();
        EXPECT_FALSE(last.expired());
    }
    EXPECT_TRUE(last.expired());
}

TEST(PolygonDataRecords, TriangleNormalReadsSafely)
{
    ModelObject object;
    // Starts at 7 so that a call which left its output untouched would fail the zero checks.
    Vec3d n(7, 7, 7);
    object.TriangleNormal(n, Triangle{0, 1, 2});  // no vertices: zero points
    EXPECT_EQ(n.x, 0.0);
    EXPECT_EQ(n.z, 0.0);
    object.vertices.SetSize(3);
    object.vertices[1].Set(2, 0, 0);
    object.vertices[2].Set(0, 2, 0);
    // The edges (2,0,0) and (0,2,0) have the cross product (0,0,4), which normalises to z = 1.
    object.TriangleNormal(n, Triangle{0, 1, 2});
    EXPECT_EQ(n.z, 1.0);
    // With two corners on the same vertex the triangle has no area, so the normal goes from the 1
    // left by the call above back to 0.
    object.TriangleNormal(n, Triangle{INT_MIN, 1, INT_MAX});  // both read vertex 0
    EXPECT_EQ(n.z, 0.0);
    EXPECT_EQ(object.vertices.Count(), 3);  // reads never grow the array
}

// ---- Materials ----

TEST(PolygonDataMaterials, FindSearchesFromTheLastAndAppendSetsDisplay)
{
    // Equal materials are appended on purpose to pin down which duplicate a lookup picks. Material
    // 0 comes from BeginLoad, b sits at 1, 3 and 4, and a at 2 and 5, so looking for a must give
    // 5.
    PolygonData model;
    model.BeginLoad();
    Material a(0.1, 0.2, 0.3);
    Material b(0.6, 0.6, 0.6);
    EXPECT_EQ(model.AppendMaterial(b), 1);
    EXPECT_EQ(model.AppendMaterial(a), 2);
    EXPECT_EQ(model.AppendMaterial(b), 3);
    EXPECT_EQ(model.AppendMaterial(b), 4);
    EXPECT_EQ(model.AppendMaterial(a), 5);
    EXPECT_EQ(model.FindOrAddMaterial(a), 5);
    EXPECT_EQ(model.materials[1].display.x, 1.0);  // min(1, 0.6 + 0.6)
    // The display colour is ambient plus diffuse, capped at 1 per channel: 0.3 + 0.3 = 0.6 for
    // blue.
    EXPECT_NEAR(model.materials[2].display.z, 0.6, 1e-15);

    struct Case {
        const char* what;
        Material m;
        int found;
    };
    // Two fields are each moved by 0.9e-6. The tolerance applies field by field, so the
    // differences do not add up to a mismatch.
    Material nearA = a;
    nearA.ambient.x += 0.9e-6;
    nearA.shininess += 0.9e-6;
    Material farA = a;
    farA.diffuse.y += 1.1e-6;
    Material oneSided = a;
    oneSided.flag = 0;
    Material otherDisplay = a;
    // Display, repeat and glTexture all change here and the lookup must still return 5, as none of
    // them takes part in matching.
    otherDisplay.display.Set(0, 0, 0);
    otherDisplay.repeatS = 0;
    otherDisplay.glTexture = 9;
    Material transparent = a;
    transparent.transparency = 0.5;
    Material nan = a;
    nan.specular.x = NOT_A_NUMBER;
    // The order of this table matters. The cases share one model and each miss appends a material,
    // so the expected numbers climb from 6 to 9; moving or adding a case shifts the ones after it.
    const Case cases[] = {
        {"within 1e-6", nearA, 5},
        {"display, repeat and glTexture do not count", otherDisplay, 5},
        {"a channel 1.1e-6 off is another material", farA, 6},
        {"the flag counts", oneSided, 7},
        {"transparency counts", transparent, 8},
        {"NaN never matches", nan, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.FindOrAddMaterial(c.m), c.found) << c.what;
    // The same NaN material was just stored as 9, yet it does not match its own copy and is added
    // again as 10.
    EXPECT_EQ(model.FindOrAddMaterial(nan), 10);
}

// The downward scan FindOrAddMaterial's index must reproduce.
int ScanForMaterial(const PolygonData& model, const Material& wanted)
{
    // Starts from the smaller of the count and the array length, so slots beyond the valid
    // materials are never compared and a short array is never overrun. Going downwards makes the
    // latest duplicate win.
    for (int i = std::min(model.materialCount, model.materials.Count()) - 1; i >= 0; --i)
        if (model.materials[i].Matches(wanted))
            return i;
    return -1;
}

// Checks the indexed lookup against the plain scan on 40,000 random steps. The values crowd the
// spots where an index by rounded cells could look in the wrong cell: a material just across a
// border is still within tolerance and has to be found.
TEST(PolygonDataMaterials, FindMatchesTheDownwardScan)
{
    // Values on and next to the index's cell borders ((k + 0.5) / 1024), one
    // tolerance apart, moved by ulps, and not finite; two textures and both
    // flags; materials found, appended twice, and the table emptied.
    std::vector<double> values = {0.0, -0.0, 1.0, 0.5, 1e-6, -1e-6, 0.9e-6, 2e-6, NOT_A_NUMBER, INFINITY, -INFINITY,
                                  1e300, -1e300, 1.7e308, 4.9e-324};
    for (double border : {0.5 / 1024, 1.5 / 1024, 100.5 / 1024, -0.5 / 1024})
        for (double offset : {0.0, 1e-6, -1e-6, 0.5e-6, -0.5e-6, 1.5e-6})
            for (int ulps = -1; ulps <= 1; ++ulps) {
                // For the border 0.5 / 1024 = 0.00048828125 and offset 1e-6 this gives one value a
                // tolerance above the border, and the loop below then makes its neighbours one ulp
                // up and down.
                double v = border + offset;
                for (int i = 0; i < std::abs(ulps); ++i)
                    v = std::nextafter(v, ulps > 0 ? INFINITY : -INFINITY);
                values.push_back(v);
            }
    const auto image = std::make_shared<RasterImage>();
    // A fixed seed makes a failing step come back on the next run.
    std::mt19937 random(23);
    std::uniform_int_distribution<size_t> pick(0, values.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    // Returns pointers into the material passed in, so they last only as long as it does. The 14
    // fields are the ones a query may move, and the count must agree with the modulo used when
    // picking one.
    const auto fields = [](Material& m) {
        return std::array<double*, 14>{&m.ambient.x,  &m.ambient.y,  &m.ambient.z,  &m.diffuse.x, &m.diffuse.y,
                                       &m.diffuse.z,  &m.specular.x, &m.specular.y, &m.specular.z, &m.emissive.x,
                                       &m.emissive.y, &m.emissive.z, &m.shininess,   &m.transparency};
    };
    std::vector<Material> pool(300);
    for (Material& m : pool) {
        // At least half the fields come from the first four values, 0, -0, 1 and 0.5. Without that
        // crowding two random materials would hardly ever agree in 14 fields and the lookup would
        // find nothing.
        for (double* f : fields(m))
            *f = percent(random) < 50 ? values[pick(random) % 4] : values[pick(random)];
        m.flag = static_cast<uint8_t>(percent(random) < 90);
        if (percent(random) < 10)
            m.texture = image;
    }
    // Queries: a pool material with a value or two moved about the tolerance.
    const double moves[] = {0.5e-6, -0.5e-6, 0.999e-6, -0.999e-6, 1e-6, -1e-6, 1.001e-6, 3e-6};
    PolygonData model;
    model.BeginLoad();
    int mismatches = 0, found = 0;
    for (int n = 0; n < 40000; ++n) {
        Material m = pool[pick(random) % pool.size()];
        // Changes zero, one or two fields, so some queries are exact copies from the pool.
        for (int k = percent(random) % 3; k > 0; --k) {
            double& f = *fields(m)[percent(random) % 14];
            // Of a hundred rolls, 60 move the field by about a tolerance, 10 nudge it one ulp up,
            // 10 one ulp down, and 20 replace it with a listed value.
            const int how = percent(random);
            if (how < 60)
                f += moves[percent(random) % 8];
            else if (how < 80)
                f = std::nextafter(f, how < 70 ? INFINITY : -INFINITY);
            else
                f = values[pick(random)];
        }
        if (percent(random) < 3)
            m.flag ^= 1;
        // Five rolls in a hundred append a duplicate, and about one step in 700 restarts the load,
        // some 57 times over the run. The other rolls, including a 5 that misses the restart, do a
        // lookup.
        const int roll = percent(random);
        if (roll < 5) {
            model.AppendMaterial(m);  // kept distinct
        } else if (roll == 5 && n % 7 == 0) {
            model.BeginLoad();  // the table starts again
        } else {
            // The scan has to run before the lookup, because a miss appends the material and the
            // scan would then find it.
            const int expected = ScanForMaterial(model, m);
            const int before = model.materialCount;
            const int result = model.FindOrAddMaterial(m);
            found += expected >= 0;
            // A miss must return the old count, which is the number of the slot just added. The
            // increment sits behind the comparison, so only real mismatches are counted, and only
            // the first five are printed.
            if (result != (expected >= 0 ? expected : before) && ++mismatches <= 5)
                ADD_FAILURE() << "material " << n << ": " << result << " for " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Guards against an empty test: if nearly every lookup missed, agreement with the scan would
    // prove little.
    EXPECT_GT(found, 5000);
    model.Clear();
    // After Clear without BeginLoad there is no default material, so numbering starts at 0. Index
    // entries left from before would give a wrong answer here.
    EXPECT_EQ(model.FindOrAddMaterial(Material(0.5, 0.5, 0.5)), 0);
}

TEST(PolygonDataMaterials, DistinctColoursCostStepsInProportion)
{
    // One colour a vertex, as per-vertex colours come: the scan compared
    // each with every earlier one.
    PolygonData model;
    model.BeginLoad();
    // Neighbouring colours differ by 1/1023, about 1e-3, far more than the 1e-6 tolerance, so each
    // of the 100,000 is a new material.
    const int n = 100000;
    const modeltest::WorkScope work;
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(model.FindOrAddMaterial(Material((i & 1023) / 1023.0, (i >> 10) / 1023.0, 0.25)), i + 1);
    // Finds an early colour among the full table: i = 5 + 7 * 1024 = 7173, plus one for the
    // default material, gives 7174.
    EXPECT_EQ(model.FindOrAddMaterial(Material(5 / 1023.0, 7 / 1023.0, 0.25)), 1 + 5 + 7 * 1024);
    // Allows 800,000 steps, eight a lookup. Comparing each colour with every earlier one would
    // take about five billion.
    EXPECT_LE(work.Steps(), 8 * n);
}

// ---- Vertices, normals, texture coordinates ----

TEST(PolygonDataNormals, BinNumbers)
{
    struct Case {
        double x, y, z;
        int bin;
    };
    // A bin is the polar degree plus 180 times the azimuth degree, both truncated. Round angles
    // land one below: azimuth 225 gives 224, so {1, 1, 0} is 89 + 180 * 224 = 40409, and polar 180
    // gives 179, the last polar bin. The slightly tilted second case shares bin 0 with the pole
    // although it leans towards +x.
    const Case cases[] = {
        {0, 0, 1, 0},
        {0.0001, 0, 1, 0},
        {0, 0, -1, 179},
        {1, 0, 0, 89 + 180 * 179},      // polar 90 less 1e-6 truncated; c >= 1
        {-1, 0, 0, 89},                  // c <= -1 gives azimuth 0
        {0, 1, 0, 89 + 180 * 269},       // s >= 1
        {0, -1, 0, 89 + 180 * 89},       // s <= -1
        {1, 1, 0, 89 + 180 * 224},       // 45 + 180 degrees
        {0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        const double length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        // Only z is divided by the length; x and y go in as they are. That is how {0, 0, 2}
        // reaches the same bin as the unit vector.
        EXPECT_EQ(NormalBin(c.x, c.y, c.z / length), c.bin) << c.x << " " << c.y << " " << c.z;
    }
}

// Four normals are added and three stored. The second is within a degree of the first and shares
// its bin, so it takes over the first normal's direction instead of keeping its own.
TEST(PolygonDataNormals, BinningSharesTheFirstNormalOfABin)
{
    PolygonData model;
    model.BeginLoad();
    model.binNormals = 1;
    model.BeginObject();
    EXPECT_EQ(model.AddNormal(0, 0, 1), 0);
    EXPECT_EQ(model.AddNormal(0.0001, 0, 1), 1);
    // Reader numbers keep counting even when nothing is stored: this is number 2 but stored normal
    // 1. It is also scaled to unit length, so -5 is read back as -1.
    EXPECT_EQ(model.AddNormal(0, 0, -5), 2);
    EXPECT_EQ(model.AddNormal(3, 0, 0), 3);
    const ModelObject& object = *model.currentObject;
    EXPECT_EQ(object.normalCount, 3);
    // The map turns reader number 1 into stored normal 0, and the bins checked next hold stored
    // indices, not reader numbers.
    EXPECT_EQ(model.normalMap[1], 0);
    EXPECT_EQ(model.normalBins[0], 0);
    EXPECT_EQ(model.normalBins[179], 1);
    EXPECT_EQ(model.normalBins[89 + 180 * 179], 2);
    EXPECT_EQ(object.normals[1].z, -1.0f);
    EXPECT_EQ(object.normals[2].x, 1.0f);

    // The next object starts with empty bins.
    model.BeginObject();
    EXPECT_EQ(model.normalBins[0], -1);
    EXPECT_EQ(model.normalBins[179], -1);
    // Both counters are back at 0. Bin 179 held 1 for the previous object; had it not been
    // emptied, this normal would have mapped to an index that does not exist here.
    EXPECT_EQ(model.AddNormal(0, 0, -1), 0);
    EXPECT_EQ(model.normalMap[0], 0);
}

TEST(PolygonDataNormals, DegenerateNormalsGetNumbersButNoNormal)
{
    const double inf = INFINITY;
    // Covers too short, not finite, and finite but too long: 1e200 squared is past a double's
    // range, so the length becomes infinite even though the components are not.
    const struct {
        double x, y, z;
    } bad[] = {{0, 0, 0}, {1e-7, 0, 0}, {NOT_A_NUMBER, 0, 1}, {1e200, 1e200, 0}, {inf, 0, 0}, {0, -inf, 0}, {1e308, 1e308, 1e308}};
    for (int binning = 0; binning < 2; ++binning) {
        PolygonData model;
        model.BeginLoad();
        model.binNormals = static_cast<uint8_t>(binning);
        model.BeginObject();
        const int v0 = model.AddVertex(0, 0, 0), v1 = model.AddVertex(1, 0, 0), v2 = model.AddVertex(0, 1, 0);
        const int good = model.AddNormal(0, 0, 2);
        for (const auto& n : bad) {
            // A refused normal still uses up a number, otherwise the numbers a reader counts along
            // with would slip for all normals after it.
            const int number = model.AddNormal(n.x, n.y, n.z);
            ASSERT_GE(number, 0);
            EXPECT_EQ(model.normalMap[number], -1) << n.x << " " << n.y << " " << n.z;
            model.AddTriangle(v0, v1, v2, good, number, good);
        }
        const ModelObject& object = *model.currentObject;
        EXPECT_EQ(object.normalCount, 1);
        EXPECT_EQ(object.triangles[0].n0, 0);
        // The triangle stays and only the corner that named the refused normal is left without
        // one.
        EXPECT_EQ(object.triangles[0].n1, -1);
        // One good and seven refused normals make eight numbers for a single stored normal.
        EXPECT_EQ(model.normalMap.count, 8);
    }
}

// Follows reader numbers and stored indices as they drift apart under welding, for vertices and
// texture coordinates.
TEST(PolygonDataVertices, WeldingInTheBuilder)
{
    PolygonData model;
    model.BeginLoad();
    model.weldVertices = 1;
    model.weldTexCoords = 1;
    model.BeginObject();
    EXPECT_EQ(model.AddVertex(0, 0, 0, 4), 0);
    // Moved 5e-7 on each axis, the point is about 8.7e-7 away from the first, inside the 1e-6
    // tolerance.
    EXPECT_EQ(model.AddVertex(5e-7, 5e-7, 5e-7, 9), 1);  // welded: its material is ignored
    EXPECT_EQ(model.AddVertex(1, 0, 0), 2);
    ModelObject& object = *model.currentObject;
    EXPECT_EQ(object.vertexCount, 2);
    EXPECT_EQ(model.vertexMap[1], 0);
    EXPECT_EQ(model.vertexMap[2], 1);
    // Numbers 0 and 1 differ but both map to vertex 0. The check for equal corners has to come
    // after translation, or this flat triangle would be kept.
    model.AddTriangle(0, 1, 2);  // two corners on one vertex
    EXPECT_EQ(object.triangleCount, 0);

    EXPECT_EQ(model.AddTexCoord(0.5f, 0.5f), 0);
    EXPECT_EQ(model.AddTexCoord(0.5f, 0.5000005f), 1);
    EXPECT_EQ(model.AddTexCoord(0.6f, 0.5f), 2);
    EXPECT_EQ(object.texCoordCount, 2);
    EXPECT_EQ(model.texCoordMap[1], 0);

    // Welding off: every vertex is stored.
    model.weldVertices = 0;
    // Stored as a new vertex at index 2 although the same point exists, while its reader number is
    // 3 because the welded one used a number.
    EXPECT_EQ(model.AddVertex(0, 0, 0), 3);
    EXPECT_EQ(object.vertexCount, 3);
    // Per-vertex materials: -1 where none was given.
    EXPECT_EQ(object.vertexMaterials.Get(0), 4);
    EXPECT_EQ(object.vertexMaterials[1], -1);
    EXPECT_EQ(object.vertexMaterials[2], -1);
}

TEST(PolygonDataVertices, ReservingForTrianglesChangesNoModel)
{
    // The binary STL load's pattern (three new corners a triangle, welded,
    // normals binned and smoothed at the end) with the open object sized for
    // none, fewer, as many and more triangles than come, some corners not
    // finite and some triangles degenerate: the same model every time.
    const auto build = [](int64_t reserved) {
        PolygonData model;
        model.BeginLoad();
        model.weldVertices = 1;
        model.binNormals = 1;
        // A preset object material settles the material question, so the dump does not depend on
        // triangle materials.
        model.BeginObject()->material = 0;
        // Comes after BeginObject, as it sizes the open object's arrays. The count is only a hint,
        // and the triangles that follow need not agree with it.
        model.ReserveTriangles(reserved);
        // Seeded inside the lambda, so each call builds from the same corners and the dumps can be
        // compared as text.
        std::mt19937 random(37);
        // 61 by 61 grid points serve 60,000 corners, so most corners weld onto an earlier one and
        // some triangles get two equal corners.
        std::uniform_int_distribution<int> grid(0, 60);
        for (int n = 0; n < 20000; ++n) {
            int corners[3];
            for (int& corner : corners) {
                const int i = grid(random), j = grid(random);
                // Triangles 0, 997, 1994 and so on, 21 in all, have three corners that are not
                // finite and must vanish the same way whatever was reserved.
                corner = n % 997 == 0 ? model.AddVertex(NOT_A_NUMBER, i, j)
                                      : model.AddVertex(i * 0.5, j * 0.5, std::sin(0.1 * i) * std::cos(0.2 * j));
            }
            model.AddTriangle(corners[0], corners[1], corners[2]);
        }
        model.EndLoad();
        return DumpModel(model);
    };
    const std::string plain = build(0);
    // Shows that the reference model is well filled; comparing near-empty dumps would pass for the
    // wrong reason.
    EXPECT_NE(plain.find("\ntriangle 9000: "), std::string::npos);
    for (const int64_t reserved : {int64_t{-5}, int64_t{3000}, int64_t{20000}, int64_t{90000}, int64_t{INT_MAX}})
        EXPECT_EQ(build(reserved), plain) << reserved;
}

TEST(PolygonDataVertices, PointsOutOfRangeGoWithWhatNamesThem)
{
    // A coordinate that is not finite, or past a float's range, keeps its
    // point out of the object: every element naming it is dropped, the rest
    // is built, and each refusal is counted once.
    const double largest = std::numeric_limits<float>::max();
    // 1e39 and -1e308 are ordinary doubles but exceed the largest float, about 3.4e38, so a check
    // for finite doubles alone would let them through.
    const double values[] = {NOT_A_NUMBER, INFINITY, -INFINITY, 1e39, -1e308};
    for (int weld = 0; weld < 2; ++weld)
        for (int axis = 0; axis < 3; ++axis)
            for (const double bad : values) {
                SCOPED_TRACE(testing::Message() << "weld " << weld << " axis " << axis << " value " << bad);
                // Puts the bad value on the axis under test and leaves the other two coordinates
                // as given, so a check that skipped an axis would be caught.
                const auto point = [&](double x, double y, double z) {
                    double p[3] = {x, y, z};
                    p[axis] = bad;
                    return Vec3d(p[0], p[1], p[2]);
                };
                PolygonData model;
                model.BeginLoad();
                model.weldVertices = static_cast<uint8_t>(weld);
                model.BeginObject();
                const int a = model.AddVertex(0, 0, 0);
                const int b = model.AddVertex(1, 0, 0);
                const int c = model.AddVertex(1, 1, 0);
                const int d = model.AddVertex(0, 1, 0);
                // The refused point gets a number that maps to -1. That is how the elements below
                // can name it and be recognised.
                const int x = model.AddVertexFrom(point(2, 2, 0));
                EXPECT_EQ(model.vertexMap.Find(x), -1);
                model.AddTriangle(a, b, c);
                model.AddTriangle(a, b, x);
                model.AddPolygon(std::vector<int>{a, b, c, d}, {}, -1, {});
                // The whole polygon goes. Leaving out just the bad corner would give a
                // valid-looking square that the file never described.
                model.AddPolygon(std::vector<int>{a, b, x, c, d}, {}, -1, {});
                model.AddPolyline(std::vector<int>{a, b, c}, 0, 0.0, 0);
                model.AddPolyline(std::vector<int>{a, x}, 0, 0.0, 0);
                model.AddPolylinePoints(std::vector<Vec3d>{Vec3d(5, 5, 5), point(6, 6, 6)}, 0, 0.0, 0);
                // The same closed loop is built twice, first with four good corners and then with
                // the refused one in place of c. Only the first may give triangles.
                for (const bool broken : {false, true}) {
                    model.BeginFace();
                    model.BeginLoop();
                    model.AddPolyline(std::vector<int>{a, b, broken ? x : c, d, a}, 0, 0.0, 0);
                    model.EndLoop();
                    model.TriangulateFace(0);
                }
                model.BeginFace();  // a pending face would keep the mesh out
                MeshArrays mesh;
                mesh.vertices.SetSize(4);
                mesh.vertices[0].Set(0, 0, 3);
                mesh.vertices[1].Set(1, 0, 3);
                mesh.vertices[2].Set(0, 1, 3);
                mesh.vertices[3] = point(1, 1, 3);
                mesh.triangles.SetSize(2);
                mesh.triangles[0] = Triangle{0, 1, 2};
                // Names the refused mesh vertex 3, so only the mesh's first triangle is left.
                mesh.triangles[1] = Triangle{1, 3, 2};
                model.AddMesh(mesh, -1);
                // The largest float is still a coordinate.
                const int edge = model.AddVertex(largest, -largest, 0);
                model.AddTriangle(a, b, edge);
                model.EndLoad();

                const ModelObject& object = modeltest::TheOnlyObject(model);
                // The refusals are the numbered vertex x, the second polyline point and mesh
                // vertex 3. Elements that merely name x do not raise the count.
                EXPECT_EQ(model.skippedVertexCount, 3);
                // One triangle, two of each square and of the face, one of the mesh, one at the edge.
                EXPECT_EQ(object.triangleCount, 7);
                // Only a-b-c remains. Polylines added inside a loop belong to the face and are not
                // counted as lines of the object.
                EXPECT_EQ(object.lineCount, 1);
                for (int i = 0; i < object.vertexCount; ++i) {
                    const Vec3d& v = object.vertices[i];
                    // Written as "at most largest" so that NaN fails as well; a test for "greater
                    // than largest" would let NaN pass.
                    EXPECT_TRUE(std::fabs(v.x) <= largest && std::fabs(v.y) <= largest && std::fabs(v.z) <= largest)
                        << i;
                }
            }
}

TEST(PolygonDataVertices, TextureCornersThatAreNotFinite)
{
    // A texture coordinate that is not finite is not stored, and the
    // triangles using it go untextured.
    const float values[] = {NAN, INFINITY, -INFINITY};
    for (int weld = 0; weld < 2; ++weld)
        for (const float bad : values) {
            SCOPED_TRACE(testing::Message() << "weld " << weld << " value " << bad);
            PolygonData model;
            model.BeginLoad();
            model.weldTexCoords = static_cast<uint8_t>(weld);
            model.BeginObject();
            const int a = model.AddVertex(0, 0, 0);
            const int b = model.AddVertex(1, 0, 0);
            const int c = model.AddVertex(0, 1, 0);
            const int d = model.AddVertex(1, 1, 0);
            const int t0 = model.AddTexCoord(0.0f, 0.0f);
            const int t1 = model.AddTexCoord(1.0f, 0.0f);
            // One coordinate is bad in u and the next in v, so both components have to be checked.
            // Each still takes a number, which keeps t3 at 3.
            const int t2 = model.AddTexCoord(bad, 0.5f);
            const int t3 = model.AddTexCoord(0.5f, bad);
            model.AddTriangle(a, b, c, -1, -1, -1, -1, t0, t1, t2);
            model.AddTriangle(b, d, c, -1, -1, -1, -1, t0, t3, t1);
            model.EndLoad();
            const ModelObject& object = modeltest::TheOnlyObject(model);
            EXPECT_EQ(object.triangleCount, 2);
            // Four numbers were handed out, but only t0 and t1 are stored.
            EXPECT_EQ(object.texCoordCount, 2);
            for (int i = 0; i < object.triangleTexCoords.Count(); ++i)
                EXPECT_EQ(object.triangleTexCoords[i].t0, -1) << i;
        }
}

TEST(PolygonDataVertices, TransformsThatCarryPointsOutOfRangeDropThem)
{
    // Object transforms are applied to the vertices by the views and the
    // writers: a point they carry past a float's range goes at EndLoad, with
    // its triangles and polylines; an object left without vertices goes too.
    // The far point comes first, so every kept index moves down.
    PolygonData model;
    model.BeginLoad();
    ModelObject* stretched = model.BeginObject();
    // 1e10 fits a float, so the point is accepted when added. Only the transform set below carries
    // it out of range, to 1e40.
    const int far = model.AddVertex(1e10, 1, 1, 3);
    const int a = model.AddVertex(0, 0, 0);
    // Material 5 here, 3 on the far point and none on the others: mixed materials are not folded
    // into one object material at EndObject, so there is a per-vertex array to check afterwards.
    const int b = model.AddVertex(1, 0, 0, 5);
    const int c = model.AddVertex(0, 1, 0);
    const int t0 = model.AddTexCoord(0.0f, 0.0f);
    const int t1 = model.AddTexCoord(1.0f, 0.0f);
    const int t2 = model.AddTexCoord(0.0f, 1.0f);
    model.AddTriangle(b, far, c, -1, -1, -1, 2, t0, t1, t2);
    model.AddTriangle(a, b, c, -1, -1, -1, 1, t2, t1, t0);
    model.AddPolyline(std::vector<int>{a, far}, 0, 0.0, 0);
    model.AddPolyline(std::vector<int>{b, c}, 0, 0.0, 0);
    // The transform is set after the points were added, so the check cannot be made in AddVertex.
    // Scaling takes x = 1 to 1e30, which still fits, and 1e10 to 1e40, which does not.
    stretched->transform.Edit().X.x = 1e30;
    model.EndObject();
    ModelObject* lost = model.BeginObject();
    model.AddVertex(1, 1, 1);
    lost->transform.Edit().t.x = 1e39;
    model.EndObject();
    model.EndLoad();

    ASSERT_EQ(model.Objects().Count(), 1);
    const ModelObject& kept = *model.Objects().First();
    // One point from the stretched object and the only point of the lost one.
    EXPECT_EQ(model.skippedVertexCount, 2);
    ASSERT_EQ(kept.vertexCount, 3);
    EXPECT_EQ(kept.vertices[0].x, 0.0);
    // The stored coordinate is still 1.0. The transform is used to judge the points and is not
    // written into them.
    EXPECT_EQ(kept.vertices[1].x, 1.0);
    EXPECT_EQ(kept.vertices[2].y, 1.0);
    // Per-vertex materials move with their vertices.
    EXPECT_EQ(kept.vertexMaterials.Get(0), -1);
    EXPECT_EQ(kept.vertexMaterials.Get(1), 5);
    EXPECT_EQ(kept.vertexMaterials.Get(2), -1);
    // The surviving triangle was 1, 2, 3 and each corner moves down by one because vertex 0 went.
    EXPECT_EQ(modeltest::TriangleCorners(kept), (std::vector<modeltest::Corners>{{0, 1, 2}}));
    // The triangles' materials and texture corners stay with their triangles.
    ASSERT_EQ(kept.triangleMaterials.Count(), 1);
    EXPECT_EQ(kept.triangleMaterials[0], 1);
    ASSERT_EQ(kept.triangleTexCoords.Count(), 1);
    // Texture coordinates are not renumbered: the triple still reads 2, 1, 0 as it was given.
    // Taking the dropped triangle's triple by mistake would show 0 here.
    EXPECT_EQ(kept.triangleTexCoords[0].t0, 2);
    EXPECT_EQ(kept.triangleTexCoords[0].t1, 1);
    EXPECT_EQ(kept.triangleTexCoords[0].t2, 0);
    ASSERT_EQ(kept.lineCount, 1);
    EXPECT_EQ(kept.lines[0].points[0], 1);
    EXPECT_EQ(kept.lines[0].points[1], 2);
}

// ---- Triangles ----

TEST(PolygonDataTriangles, NumbersAreCheckedAndTranslated)
{
    PolygonData model;
    model.BeginLoad();
    model.BeginObject();
    // Points on a parabola, (0,0), (1,1), (2,4), (3,9), no three of them on a line, so none of the
    // triangles is flat by accident.
    for (int i = 0; i < 4; ++i)
        model.AddVertex(i, i * i, 0);
    const int n = model.AddNormal(0, 0, 1);
    const int t0 = model.AddTexCoord(0, 0), t1 = model.AddTexCoord(1, 0), t2 = model.AddTexCoord(0, 1);
    // The map's count is the first number not handed out, the tightest case for an upper bound
    // check.
    const int count = model.vertexMap.count;
    for (int bad : {-1, -2, INT_MIN, count, INT_MAX}) {
        model.AddTriangle(bad, 1, 2);
        model.AddTriangle(0, bad, 2);
        model.AddTriangle(0, 1, bad);
    }
    model.AddTriangle(0, 0, 1);  // two corners on one vertex
    EXPECT_EQ(model.currentObject->triangleCount, 0);

    // Normal numbers are judged corner by corner: -1 and 5 are outside, so those corners get no
    // normal and the triangle is kept. A bad vertex number drops the triangle instead.
    model.AddTriangle(0, 1, 2, n, -1, 5, 3, t0, t1, t2);
    // Texture numbers are judged together. Number 3 is one past the last, and the whole triple
    // becomes -1 though t0 and t1 are valid.
    model.AddTriangle(1, 2, 3, INT_MIN, n, INT_MAX, -1, t0, t1, 3);  // one texture number out of range
    model.AddTriangle(0, 2, 3, n, n, n, 2);
    EXPECT_EQ(OpenDump(model),
              "vertex 0: 0 0 0\nvertex 1: 1 1 0\nvertex 2: 2 4 0\nvertex 3: 3 9 0\n"
              "normal 0: 0 0 1\n"
              "texcoord 0: 0 0\ntexcoord 1: 1 0\ntexcoord 2: 0 1\n"
              "triangle 0: 0 1 2 normals 0 -1 -1 texcoords 0 1 2 material 3\n"
              "triangle 1: 1 2 3 normals -1 0 -1 texcoords -1 -1 -1 material -1\n"
              "triangle 2: 0 2 3 normals 0 0 0 texcoords -1 -1 -1 material 2\n");

    // Closing: one texture triple per triangle, all -1 where none was given.
    model.EndObject();
    const ModelObject& object = *model.Objects().First();
    ASSERT_EQ(object.triangleTexCoords.Count(), 3);
    EXPECT_EQ(object.triangleTexCoords[2].t0, -1);
    // Closing cuts the arrays to the builder's counts, so from here on the array length can be
    // used as the number of elements.
    EXPECT_EQ(object.triangles.Count(), 3);
    EXPECT_EQ(object.vertices.Count(), 4);
    EXPECT_EQ(object.texCoords.Count(), 3);
    EXPECT_EQ(object.triangleMaterials.Count(), 3);
    EXPECT_EQ(object.triangleMaterials[1], -1);
}

TEST(PolygonDataTriangles, TexCoordsWithoutTriplesGiveOneEmptyTriplePerTriangle)
{
    PolygonData model;
    model.BeginLoad();
    model.BeginObject();
    for (int i = 0; i < 4; ++i)
        model.AddVertex(i & 1, i >> 1, 0);
    model.AddTexCoord(0.5f, 0.5f);
    model.AddTriangle(0, 1, 3);
    // A triple with even one corner missing counts as none, so it is stored as three times -1.
    model.AddTriangle(0, 3, 2, -1, -1, -1, -1, 0, 0, -1);
    model.EndObject();
    const ModelObject& object = *model.Objects().First();
    ASSERT_EQ(object.triangleTexCoords.Count(), 2);
    for (const TriangleTexCoords& t : object.triangleTexCoords)
        EXPECT_TRUE(t.t0 == -1 && t.t1 == -1 && t.t2 == -1);

    // Without texture coordinates the triples are dropped.
    model.BeginObject();
    // The comparison yields 0 or 1 as the y value, giving (0,0), (1,1), (2,0), a triangle with
    // some area.
    for (int i = 0; i < 3; ++i)
        model.AddVertex(i, i == 1, 0);
    model.AddTriangle(0, 1, 2);
    model.EndObject();
    EXPECT_EQ(model.Objects().Last()->triangleTexCoords.Count(), 0);
}

// ---- Materials at EndObject ----

TEST(PolygonDataMaterials, CollapseAtEndObject)
{
    struct Case {
        const char* what;
        int objectMaterial;              // preset by the reader
        std::vector<int> vertexMaterial;  // per added vertex, -1 none
        std::vector<int> triangleMaterial;
        int material;
        std::vector<int> vertexArray, triangleArray;  // kept arrays
    };
    // A preset object material wins and frees both arrays. Otherwise one value shared by
    // everything that has materials moves to the object, and no material anywhere gives 0. Any
    // disagreement leaves the object at -1 and keeps the arrays: with vertices all 2 and triangles
    // 2 and 3, even the uniform vertex array stays.
    const Case cases[] = {
        {"no materials at all: 0", -1, {-1, -1, -1, -1}, {-1, -1}, 0, {}, {}},
        {"uniform triangles", -1, {-1, -1, -1, -1}, {3, 3}, 3, {}, {}},
        {"uniform vertices", -1, {2, 2, 2, 2}, {-1, -1}, 2, {}, {}},
        {"vertices and triangles agree", -1, {2, 2, 2, 2}, {2, 2}, 2, {}, {}},
        {"vertices and triangles differ", -1, {2, 2, 2, 2}, {2, 3}, -1, {2, 2, 2, 2}, {2, 3}},
        {"mixed vertices keep both", -1, {1, 2, 1, 1}, {-1, -1}, -1, {1, 2, 1, 1}, {}},
        {"a vertex without material is -1", -1, {-1, 5, 5, 5}, {-1, -1}, -1, {-1, 5, 5, 5}, {}},
        {"a triangle without material is -1", -1, {-1, -1, -1, -1}, {-1, 4}, -1, {}, {-1, 4}},
        {"vertices all -1 leave the triangles to decide", -1, {-1, -1, -1, 6}, {4, 4}, -1, {-1, -1, -1, 6}, {4, 4}},
        {"a preset object material frees both", 7, {1, 2, 3, 4}, {5, 6}, 7, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolygonData model;
        model.BeginLoad();
        ModelObject* object = model.BeginObject();
        object->material = c.objectMaterial;
        // Integer division lays the four vertices out as a unit square: (0,0), (1,0), (0,1),
        // (1,1). Both triangles below share the diagonal from 0 to 3.
        for (int i = 0; i < 4; ++i)
            model.AddVertex(i % 2, i / 2, 0, c.vertexMaterial[i]);
        model.AddTriangle(0, 1, 3, -1, -1, -1, c.triangleMaterial[0]);
        model.AddTriangle(0, 3, 2, -1, -1, -1, c.triangleMaterial[1]);
        model.EndObject();
        const ModelObject& closed = *model.Objects().First();
        EXPECT_EQ(closed.material, c.material);
        EXPECT_EQ(std::vector<int>(closed.vertexMaterials.begin(), closed.vertexMaterials.end()), c.vertexArray);
        EXPECT_EQ(std::vector<int>(closed.triangleMaterials.begin(), closed.triangleMaterials.end()),
                  c.triangleArray);
    }
}

TEST(PolygonDataMaterials, PresizedArraysAreWrittenAtTheBuildersCounts)
{
    PolygonData model;
    model.BeginLoad();
    ModelObject* object = model.BeginObject();
    // The arrays get longer while the builder's own counts stay at 0. The adds must write at those
    // counts; appending at the array's end would put the first vertex at index 100.
    object->vertices.SetSize(100);
    object->triangles.SetSize(50);
    object->triangleMaterials.SetSize(50);  // zero entries: the builder overwrites its own
    object->texCoords.SetSize(20);
    for (int i = 0; i < 3; ++i)
        model.AddVertex(i, i == 2, 0);
    model.AddTriangle(0, 1, 2);
    model.EndObject();
    const ModelObject& closed = *model.Objects().First();
    // The 97 unused slots are cut off at closing instead of turning up as vertices at the origin.
    EXPECT_EQ(closed.vertices.Count(), 3);
    EXPECT_EQ(closed.triangles.Count(), 1);
    EXPECT_EQ(closed.texCoords.Count(), 0);
    EXPECT_EQ(closed.material, 0);
    EXPECT_EQ(closed.triangleMaterials.Count(), 0);
}

// ---- Objects ----

TEST(PolygonDataObjects, ObjectsWithoutVerticesAreDiscarded)
{
    PolygonData model;
    model.BeginLoad();
    model.BeginObject();
    // Normals and texture coordinates alone do not keep an object alive; what decides is whether
    // it has vertices.
    model.AddNormal(0, 0, 1);
    model.AddTexCoord(0, 0);
    model.EndObject();
    EXPECT_TRUE(model.Objects().IsEmpty());
    EXPECT_FALSE(model.currentObject);

    // Vertices with only failed triangles are kept.
    model.BeginObject();
    model.AddVertex(0, 0, 0);
    model.AddTriangle(0, 0, 0);
    model.EndObject();
    EXPECT_EQ(model.Objects().Count(), 1);
}

TEST(PolygonDataObjects, CallsOutOfOrder)
{
    // No BeginLoad has run either, so these calls meet a model without any tables.
    PolygonData model;
    // Adds without an open object do nothing; numbers come back -1.
    EXPECT_EQ(model.AddVertex(1, 2, 3), -1);
    EXPECT_EQ(model.AddNormal(0, 0, 1), -1);
    EXPECT_EQ(model.AddTexCoord(0, 0), -1);
    model.AddTriangle(0, 1, 2);
    model.AddPolygon(std::vector<int>{0, 1, 2, 3}, {}, 0, {});
    model.AddPolyline(std::vector<int>{0, 1}, 0, 1.0, 0);
    const Vec3d points[] = {{0, 0, 0}, {1, 0, 0}};
    model.AddPolylinePoints(points, 0, 1.0, 0);
    PointListCurve curve({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}});
    model.AddCurve(curve, 0, false);
    model.AddCurvePolygon(curve, 0, false);
    model.AddMesh(MeshArrays{}, 0);
    model.BeginFace();
    model.BeginLoop();
    model.AddPolyline(std::vector<int>{0, 1}, 0, 1.0, 0);
    model.EndLoop();
    model.TriangulateFace(0);
    EXPECT_EQ(model.lineStyleCount, 0);
    // The curve was never tessellated, so the check for an open object comes before that work.
    EXPECT_TRUE(curve.tolerances.empty());

    // EndObject twice, EndLoad without BeginLoad.
    model.EndObject();
    model.EndObject();
    model.EndLoad();
    EXPECT_TRUE(model.Objects().IsEmpty());

    // An object opened after EndLoad makes the tables it needs.
    model.BeginLoad();
    model.EndLoad();
    model.binNormals = 1;
    model.BeginObject();
    const int a = model.AddVertex(0, 0, 0), b = model.AddVertex(1, 0, 0), c = model.AddVertex(0, 1, 0);
    const int n = model.AddNormal(0, 0, 1);
    // The same direction again. It is shared through the bins, which shows that opening the object
    // made them anew after EndLoad had dropped them.
    model.AddNormal(0, 0, 1);
    model.AddTriangle(a, b, c, n, n, n);
    model.EndObject();
    ASSERT_EQ(model.Objects().Count(), 1);
    EXPECT_EQ(model.Objects().First()->normalCount, 1);
    model.EndLoad();
    model.EndLoad();
}

TEST(PolygonDataObjects, AbandonedLoadsFreeTheOpenObject)
{
    {
        PolygonData model;
        model.BeginLoad();
        model.BeginObject();
        model.AddVertex(1, 1, 1);
        model.BeginFace();
        model.BeginLoop();
        model.AddPolyline(std::vector<int>{0}, 0, 0, 0);
    }  // the destructor frees it (the address sanitizer reports a leak otherwise)
    PolygonData model;
    model.BeginLoad();
    model.BeginObject();
    model.AddVertex(1, 1, 1);
    // Discards the open object instead of closing it into the list, so the half-read part does not
    // appear in the next load.
    model.BeginLoad();  // the next load discards it
    EXPECT_FALSE(model.currentObject);
    EXPECT_EQ(model.vertexMap.count, 0);
    model.EndLoad();
    EXPECT_TRUE(model.Objects().IsEmpty());
}

TEST(PolygonDataObjects, HundredThousandSmallObjectsWithBinning)
{
    PolygonData model;
    model.BeginLoad();
    model.binNormals = 1;
    // Counts from before the first object. The bound below comes to 64,800 + 200,000 = 264,800
    // steps; emptying every bin for each object would take about 6.5 billion.
    const modeltest::WorkScope work;
    for (int i = 0; i < 100000; ++i) {
        // No EndObject is needed between parts: beginning an object closes the one that is open.
        model.BeginObject();
        const int a = model.AddVertex(i, 0, 0), b = model.AddVertex(i + 1, 0, 0), c = model.AddVertex(i, 1, 0);
        // Seven different tilts spread the normals over several bins, so the bin to be emptied
        // changes from one object to the next.
        const double tilt = (i % 7) * 0.1;
        const int n = model.AddNormal(tilt, 0, 1);
        model.AddTriangle(a, b, c, n, n, n);
    }
    model.EndLoad();
    // Each object empties only the bins it filled (and a load fills them all
    // once), not all 64800 per object.
    EXPECT_LE(work.Steps(), NORMAL_BIN_COUNT + 2 * 100000);
    EXPECT_EQ(model.Objects().Count(), 100000);
    // Each object has its own bins: its normal index is 0.
    int wrong = 0;
    // A bin left over from an earlier object would show as no stored normal or as a wrong index.
    // Counting them avoids 100,000 separate expectations.
    for (const ModelObject& object : model.Objects())
        wrong += object.normalCount != 1 || object.triangles[0].n0 != 0;
    EXPECT_EQ(wrong, 0);
}

// ---- Polylines ----

TEST(PolygonDataPolylines, StylesAndNumbers)
{
    PolygonData model;
    model.BeginLoad();
    model.weldVertices = 1;
    model.BeginObject();
    model.AddVertex(0, 0, 0);
    model.AddVertex(1, 0, 0);
    model.AddVertex(0, 0, 0);  // welded onto vertex 0
    model.AddVertex(1, 1, 0);
    // Reader numbers 0, 1, 2, 3 become vertices 0, 1, 0, 2, since number 2 was welded. Repeated
    // vertices are allowed in a polyline, unlike in a triangle.
    model.AddPolyline(std::vector<int>{0, 1, 2, 3}, 2, 0.5, POLYLINE_CLOSED);
    // The width is 0.9e-6 off and finds style 0; the next one is 1.1e-6 off and makes style 1. A
    // single point is enough for a line.
    model.AddPolyline(std::vector<int>{3}, 2, 0.5000009, 0);  // shares the style
    model.AddPolyline(std::vector<int>{1, 3}, 2, 0.5000011, 0);
    model.AddPolyline(std::vector<int>{1, 3}, 1, 0.5, 0);
    // An empty polyline adds no line.
    model.AddPolyline({}, 1, 0.5, 0);
    // An invalid number drops the polyline before its style is made.
    for (int bad : {-1, INT_MIN, 4, INT_MAX})
        model.AddPolyline(std::vector<int>{0, bad}, 9, 3.0, 0);
    // Style 0, one more for the width, one for the other material. Material 9 never became a style
    // because its polylines were refused first.
    EXPECT_EQ(model.lineStyleCount, 3);
    EXPECT_EQ(OpenDump(model),
              "vertex 0: 0 0 0\nvertex 1: 1 0 0\nvertex 2: 1 1 0\n"
              "line 0: style 0 flags 1 points 0 1 0 2\n"
              "line 1: style 0 flags 0 points 2\n"
              "line 2: style 1 flags 0 points 1 2\n"
              "line 3: style 2 flags 0 points 1 2\n");

    // Into a loop the numbers are kept as given, invalid ones too.
    model.BeginFace();
    model.BeginLoop();
    model.AddPolyline(std::vector<int>{3, INT_MAX, -1}, 2, 0.5, 0);
    model.EndLoop();
    EXPECT_EQ(model.faceLoops[0].lineCount, 1);
    EXPECT_EQ(model.faceLoops[0].lines[0].points[1], INT_MAX);
    // The count is unchanged from before the face: what goes into a loop is held in faceLoops and
    // not among the object's lines.
    EXPECT_EQ(model.currentObject->lineCount, 4);
}

TEST(PolygonDataPolylines, StyleSearchStaysConstantPerLine)
{
    // Lines of many colours, and of one colour in many widths, each also
    // repeated: every search looks at a few styles, not at all of them.
    PolygonData model;
    model.BeginLoad();
    model.BeginObject();
    model.AddVertex(0, 0, 0);
    model.AddVertex(1, 0, 0);
    const std::vector<int> line{0, 1};
    const int n = 20000;
    const modeltest::WorkScope work;
    // Each round makes two new styles and looks up two existing ones, so 80,000 adds leave 40,000
    // styles. In round 0 the last width is -9e-7, which still has to find the style of width 0
    // across the sign change.
    for (int i = 0; i < n; ++i) {
        model.AddPolyline(line, i, 0.5, 0);
        model.AddPolyline(line, -1, i * 1e-3, 0);
        model.AddPolyline(line, i, 0.5 + 4e-7, 0);   // the first one's style
        model.AddPolyline(line, -1, i * 1e-3 - 9e-7, 0);  // the second one's
    }
    EXPECT_EQ(model.lineStyleCount, 2 * n);
    // That is 160,000 steps for 80,000 adds, two on average.
    EXPECT_LE(work.Steps(), 8 * n);
    // Still found among them, and a width that is not finite matches nothing.
    model.AddPolyline(line, 7, std::nan(""), 0);
    model.AddPolyline(line, 7, std::nan(""), 0);
    EXPECT_EQ(model.lineStyleCount, 2 * n + 2);
    model.AddPolyline(line, 7, 0.5, 0);
    // Colour i got style 2 * i, so material 7 with width 0.5 is style 14. The two NaN styles of
    // the same material were added later and must be passed over.
    EXPECT_EQ(model.currentObject->lines[model.currentObject->lineCount - 1].lineStyle, 14);
}

TEST(PolygonDataPolylines, AWidthNearTwoStylesTakesTheLaterOne)
{
    // Two styles 1.5e-6 apart (so two styles), and a width within the
    // tolerance of both: the later one wins, whichever was added first.
    for (const bool lowFirst : {true, false}) {
        SCOPED_TRACE(lowFirst ? "low width first" : "high width first");
        PolygonData model;
        model.BeginLoad();
        model.BeginObject();
        model.AddVertex(0, 0, 0);
        model.AddVertex(1, 0, 0);
        const std::vector<int> line{0, 1};
        model.AddPolyline(line, 7, lowFirst ? 0.4999995 : 0.500001, 0);
        model.AddPolyline(line, 7, lowFirst ? 0.500001 : 0.4999995, 0);
        ASSERT_EQ(model.lineStyleCount, 2);
        // The width is 7.5e-7 away from both styles, so neither is closer and only the order of
        // adding can decide. The tie must not depend on which side the later one lies.
        model.AddPolyline(line, 7, 0.50000025, 0);
        EXPECT_EQ(model.lineStyleCount, 2);
        EXPECT_EQ(model.currentObject->lines[2].lineStyle, 1);
    }
}

TEST(PolygonDataPolylines, PointsCurvesAndCurvePolygons)
{
    // Sets the tessellation step until the end of the test. The curve has to be asked for this
    // value, which shows that the builder takes it from the setting.
    const modeltest::TessellationStepScope step(15.0);
    PolygonData model;
    model.BeginLoad();
    model.BeginObject();
    const Vec3d points[] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}};
    model.AddPolylinePoints(points, 1, 0.25, POLYLINE_CLOSED);
    model.AddPolylinePoints({}, 1, 0.25, 0);
    // First and last point are equal, so the curve is closed. As a line it keeps all five points;
    // as a polygon the closing point is left out, giving four vertices and two triangles.
    PointListCurve curve({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}});
    // Asked for reversed, so vertices 3 to 7 run through the points backwards. With welding off,
    // the two equal ends stay separate vertices.
    model.AddCurve(curve, 3, true);
    model.AddCurvePolygon(curve, 4, false);
    EXPECT_EQ(curve.tolerances, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(curve.steps, (std::vector<double>{15.0, 15.0}));  // the setting's
    EXPECT_EQ(OpenDump(model),
              "vertex 0: 0 0 0\nvertex 1: 2 0 0\nvertex 2: 2 1 0\n"
              "vertex 3: 0 0 1\nvertex 4: 0 1 1\nvertex 5: 1 1 1\nvertex 6: 1 0 1\nvertex 7: 0 0 1\n"
              "vertex 8: 0 0 1\nvertex 9: 1 0 1\nvertex 10: 1 1 1\nvertex 11: 0 1 1\n"
              "triangle 0: 11 8 9 normals -1 -1 -1 material 4\n"
              "triangle 1: 11 9 10 normals -1 -1 -1 material 4\n"
              "line 0: style 0 flags 1 points 0 1 2\n"
              "line 1: style 1 flags 0 points 3 4 5 6 7\n");
    EXPECT_EQ(model.lineStyles[1].material, 3);
    EXPECT_EQ(model.lineStyles[1].width, 0.0);
}

// ---- Meshes ----

TEST(PolygonDataMeshes, OffsetsAndOutOfRangeIndices)
{
    MeshArrays mesh;
    mesh.vertices.SetSize(4);
    mesh.vertices[1].Set(1, 0, 0);
    mesh.vertices[2].Set(1, 1, 0);
    mesh.vertices[3].Set(0, 1, 0);
    mesh.normals.SetSize(1);
    mesh.normals[0].Set(0, 0, 1);
    mesh.texCoords.SetSize(2);
    mesh.texCoords[1].u = 1;
    // Two triangles that survive and two that name vertices outside the mesh. The range check uses
    // the mesh's own sizes: index 4 is outside here, even though the object ends up with a vertex
    // 4.
    mesh.triangles.SetSize(4);
    mesh.triangles[0] = Triangle{0, 1, 2, 0, 0, 0};
    mesh.triangles[1] = Triangle{0, 2, 3, 0, 1, -1};         // normal 1 is outside the mesh
    mesh.triangles[2] = Triangle{0, 2, 4, 0, 0, 0};          // vertex 4 is outside: dropped
    mesh.triangles[3] = Triangle{INT_MIN, 1, 2, 0, 0, 0};    // dropped
    mesh.triangleTexCoords.SetSize(4);
    mesh.triangleTexCoords[0] = TriangleTexCoords{0, 1, 1};
    mesh.triangleTexCoords[1] = TriangleTexCoords{0, 1, 2};  // 2 is outside: no triple

    PolygonData model;
    model.BeginLoad();
    model.BeginObject();
    model.AddVertex(5, 5, 5);  // shifts the mesh's numbers
    // This normal also exposes a careless shift: adding the offset 1 to the mesh's -1 would give
    // 0, which is a real normal here.
    model.AddNormal(1, 0, 0);
    model.AddTexCoord(0.5f, 0.5f);
    model.AddMesh(mesh, 6);
    EXPECT_EQ(OpenDump(model),
              "vertex 0: 5 5 5\nvertex 1: 0 0 0\nvertex 2: 1 0 0\nvertex 3: 1 1 0\nvertex 4: 0 1 0\n"
              "normal 0: 1 0 0\nnormal 1: 0 0 1\n"
              "texcoord 0: 0.5 0.5\ntexcoord 1: 0 0\ntexcoord 2: 1 0\n"
              "triangle 0: 1 2 3 normals 1 1 1 texcoords 1 2 2 material 6\n"
              "triangle 1: 1 3 4 normals 1 -1 -1 texcoords -1 -1 -1 material 6\n");

    // Texture triples that do not match the triangles: no texture numbers.
    mesh.triangleTexCoords.SetSize(1);
    // One triple for four triangles cannot be assigned, so the mesh's texture coordinates are not
    // copied at all and the count stays at 3. The geometry is added as before.
    model.AddMesh(mesh, -1);
    EXPECT_EQ(model.currentObject->texCoordCount, 3);
    EXPECT_EQ(model.currentObject->triangleCount, 4);
    EXPECT_EQ(model.currentObject->triangleTexCoords.Get(3).t0, -1);

    // Loops pending: the mesh is dropped.
    model.BeginFace();
    model.BeginLoop();
    model.EndLoop();
    model.AddMesh(mesh, 1);
    EXPECT_EQ(model.currentObject->triangleCount, 4);
    // One single vertex and two copies of the mesh: 1 + 4 + 4 = 9. An empty loop is enough to hold
    // the third copy back.
    EXPECT_EQ(model.currentObject->vertexCount, 9);
}

TEST(ObjectTransformTest, ReadsAsIdentityUntilSetAndCopiesApart)
{
    ModelObject object;
    EXPECT_EQ(object.transform.Get(), Matrix3x4());
    Vec3d moved;
    object.transform.Apply(moved, Vec3d(1, 2, 3));
    EXPECT_EQ(moved, Vec3d(1, 2, 3));

    object.transform.Scale({2, 1, 1});
    // The first three numbers are the translation. (1, 2, 3) is scaled to (2, 2, 3) and then moved
    // by 5 along z to (2, 2, 8).
    object.transform.Compose(Matrix3x4(0, 0, 5, 1, 0, 0, 0, 1, 0, 0, 0, 1));
    object.transform.Apply(moved, Vec3d(1, 2, 3));
    EXPECT_EQ(moved, Vec3d(2, 2, 8));

    // A copy owns its own matrix: editing one leaves the other.
    ObjectTransform copy = object.transform;
    copy.Edit().t.x = 7;
    EXPECT_EQ(object.transform.Get().t.x, 0.0);
    object.transform = ObjectTransform();
    EXPECT_EQ(object.transform.Get(), Matrix3x4());
    // Resetting the original leaves the copy alone: it still has the translation of 5 made before
    // copying and its own 7.
    EXPECT_EQ(copy.Get().t, Vec3d(7, 0, 5));
}

// A welded height-field sheet of side x side quads at x0, three new corners
// a triangle as a binary STL gives them.
// Without the reserve, as a reader that cannot count ahead (a text mesh).
void AddSheet(PolygonData& model, int side, double x0, bool reserve = true)
{
    // The count is widened before multiplying, so a large side cannot overflow an int. Two
    // triangles a quad: side 100 reserves 20,000.
    if (reserve)
        model.ReserveTriangles(2 * static_cast<int64_t>(side) * side);
    // Equal i and j run through the same formula and give the same coordinates, so corners shared
    // by neighbouring quads weld exactly. Each call uses a new reader number all the same.
    const auto corner = [&](int i, int j) {
        return model.AddVertex(x0 + i, j, std::sin(0.3 * i) * std::cos(0.2 * j));
    };
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            // The two triangles of a quad meet along the diagonal from (i, j) to (i+1, j+1). Six
            // numbers a quad make 60,000 for side 100, welded down to 101 * 101 = 10,201 vertices.
            int a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1);
            model.AddTriangle(a, b, c);
            a = corner(i, j), b = corner(i + 1, j + 1), c = corner(i, j + 1);
            model.AddTriangle(a, b, c);
        }
    }
}

} // namespace

TEST(PolygonDataObjects, ALargeObjectsMapsAndWeldsGoWhenItCloses)
{
    PolygonData model;
    model.BeginLoad();
    model.weldVertices = 1;
    model.binNormals = 1;
    model.BeginObject();
    AddSheet(model, 100, 0.0);
    // Makes sure the map really grew large, or the checks that it shrank would pass without
    // showing anything.
    ASSERT_GT(model.vertexMap.entries.Count(), 20000);
    model.EndObject();
    EXPECT_LE(model.vertexMap.entries.Count(), 10000);
    EXPECT_LE(model.normalMap.entries.Count(), 10000);
    EXPECT_EQ(model.vertexWeld.PointCount(), 0);

    // The next object numbers from 0 and welds only among its own points,
    // one of them at a point of the first object.
    model.BeginObject();
    // The first object also has a vertex at the origin. Getting index 0 through the map later on
    // proves that this point was not welded to that one.
    EXPECT_EQ(model.AddVertex(0, 0, 0), 0);
    EXPECT_EQ(model.AddVertex(1, 0, 0), 1);
    EXPECT_EQ(model.AddVertex(0, 1, 0), 2);
    // 1e-7 from this object's vertex 0 and so inside the tolerance: it gets number 3 and maps to
    // 0, and the triangle 3, 1, 2 is stored as 0, 1, 2.
    EXPECT_EQ(model.AddVertex(1e-7, 0, 0), 3);
    EXPECT_EQ(model.vertexMap[3], 0);
    model.AddTriangle(3, 1, 2);
    model.EndLoad();

    ASSERT_EQ(model.Objects().Count(), 2);
    const ModelObject& first = *model.Objects().First();
    EXPECT_EQ(first.vertexCount, 101 * 101);
    EXPECT_EQ(first.triangleCount, 2 * 100 * 100);
    const ModelObject& second = *model.Objects().After(&first);
    ASSERT_EQ(second.triangleCount, 1);
    EXPECT_EQ(second.vertexCount, 3);
    EXPECT_EQ(second.triangles[0].v0, 0);
    EXPECT_EQ(second.triangles[0].v1, 1);
    EXPECT_EQ(second.triangles[0].v2, 2);
}

#ifndef __SANITIZE_ADDRESS__
// The heap in use, small blocks and mapped ones.
int64_t HeapInUse()
{
    // glibc reports blocks inside its arenas and blocks mapped on their own in separate fields.
    // Large arrays tend to be mapped, so leaving out the second would miss the biggest ones.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

TEST(PolygonDataObjects, OneTrianglePartsCostWhatTheyHold)
{
    // A file of many one-triangle parts: each part's heap is its record and
    // its three arrays, exactly sized, with a block header each; nothing of
    // the builder's per-object state stays with it.
    constexpr int PARTS = 2000;
    constexpr size_t BLOCK_HEADER = 16;
    PolygonData model;
    model.BeginLoad();
    model.weldVertices = 1;
    // Only arena blocks are counted, as the blocks of one-triangle parts are small.
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < PARTS; ++i) {
        // Also closes the part before. The pointer is used only within this round, while its
        // object is still open.
        ModelObject* open = model.BeginObject();
        const double x = i;
        model.AddVertex(x, 0, 0);
        model.AddVertex(x + 1, 0, 0);
        model.AddVertex(x, 1, 0);
        model.AddTriangle(0, 1, 2);
        // Sized for one triangle from the first add, before any trimming.
        ASSERT_EQ(open->vertices.Count(), 3);
        ASSERT_EQ(open->triangles.Count(), 1);
    }
    model.EndObject();
    // Read before EndLoad, so nothing the end of the load frees can hide what the parts keep
    // during it.
    const size_t after = mallinfo2().uordblks;
    model.EndLoad();

    ASSERT_EQ(model.Objects().Count(), PARTS);
    for (const ModelObject& object : model.Objects()) {
        ASSERT_EQ(object.vertices.Count(), 3);
        // No AddNormal was called, so these three normals were made by the builder itself.
        ASSERT_EQ(object.normals.Count(), 3);
        ASSERT_EQ(object.triangles.Count(), 1);
    }
    const size_t held = sizeof(ModelObject) + 3 * sizeof(Vec3d) + 3 * sizeof(Vec3f) + sizeof(Triangle);
    // An average over 2000 parts, so a table that belongs to the whole load adds little to it. The
    // four headers are for the record, the vertices, the normals and the triangles.
    EXPECT_LE((after - before) / PARTS, held + 4 * BLOCK_HEADER);
}

TEST(PolygonDataObjects, AMeshOfUnknownSizeGrowsWithoutACopyBesideIt)
{
    // Grown triangle by triangle, each array and weld list resizes its block
    // in place: the adds' peak is the heap they end with, not that and the
    // old copy of the array that grew last (here 400k triangles' worth).
    PolygonData model;
    model.BeginLoad();
    model.weldVertices = 1;
    model.binNormals = 1;
    model.BeginObject();
    // Taken after BeginObject, so only the growth caused by the adds is measured.
    const int64_t heapBefore = HeapInUse();
    int64_t residentBefore = 0;
    if (!harness::BeginPeakStep(residentBefore))
        GTEST_SKIP() << "no resident peak to judge";
    // Passes false so that the arrays have to grow step by step. Side 448 gives 401,408 triangles
    // and 201,601 vertices out of about 1.2 million corner adds.
    AddSheet(model, 448, 0.0, false);
    const int64_t peak = harness::ResidentPeakBytes() - residentBefore;
    // Read while the object is still open, because closing would free the maps and the weld table
    // that the peak included.
    const int64_t held = HeapInUse() - heapBefore;
    ASSERT_EQ(model.currentObject->triangleCount, 2 * 448 * 448);
    ASSERT_EQ(model.currentObject->vertexCount, 449 * 449);
    // Allows a tenth and 1 MiB over the final heap. Growing by allocating a new block and copying
    // would hold two blocks of one large array at once.
    EXPECT_LT(peak, held + held / 10 + (1 << 20)) << "held " << held;
    model.EndLoad();
}

TEST(PolygonDataObjects, AClosedLargeObjectLeavesOnlyItsArrays)
{
    // Once a large object is closed, the heap it added is its own arrays: the
    // reader's maps and the weld table are not kept for the rest of the load.
    PolygonData model;
    model.BeginLoad();
    model.weldVertices = 1;
    model.binNormals = 1;
    // Taken before BeginObject, so the object's record counts as growth and is part of the
    // allowance below.
    const int64_t before = HeapInUse();
    model.BeginObject();
    AddSheet(model, 100, 0.0);
    model.EndObject();
    // Has to come before EndLoad, which drops the tables anyway and would hide any that outlived
    // the object.
    const int64_t after = HeapInUse();
    const ModelObject& object = *model.Objects().First();
    const size_t arrays = sizeof(ModelObject) + object.vertices.Count() * sizeof(Vec3d) +
                          object.normals.Count() * sizeof(Vec3f) + object.triangles.Count() * sizeof(Triangle);
    // The bins the object filled are listed until the next object begins.
    constexpr size_t SLACK = 64 * 1024;
    // The slack is far smaller than what must be gone: the vertex map had 60,000 entries, 240,000
    // bytes at four bytes each, against 65,536 allowed.
    EXPECT_LE(after - before, static_cast<int64_t>(arrays + SLACK));
    model.EndLoad();
}
#endif
