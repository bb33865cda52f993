// The software renderer's shaded procedure: scan rows bottom to top with a
// depth buffer one row long, lit per pixel by one light at the viewer, then
// the polylines over the picture with their hidden parts removed.
#include "model/ModelReader.h"
#include "model/EdgeRecord.h"
#include "model/Interpolant.h"
#include "model/WorkCounter.h"
#include "shell/BufferedCanvas.h"
#include "shell/ColorTables.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"
#include "shell/RasterImage.h"
#include "view3d/HiddenLineEdges.h"
#include "view3d/ModelDocument.h"
#include "view3d/ModelView.h"
#include "view3d/NormalTransform.h"
#include "view3d/RenderTarget.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double FAR_DEPTH = -1e38;
constexpr int NOTHING_DRAWN = -1;
constexpr int DRAWN_UNPACKED = 1;
// The lightest shade on a white background: a white surface lit face-on
// reaches 255, which is the paper itself and would print no ink at all.
constexpr int LIGHTEST_ON_WHITE = 230;

struct DepthPixel {
    double depth = FAR_DEPTH;
    double r = 0.0, g = 0.0, b = 0.0;
    int packed = NOTHING_DRAWN;
};

// A material's 17 interpolated doubles: the five colours, shininess, transparency.
Interpolant MaterialValues(const Material& m)
{
    Interpolant out;
    const Vec3d* colours[5] = {&m.display, &m.ambient, &m.diffuse, &m.specular, &m.emissive};
    int i = 0;
    for (const Vec3d* c : colours) {
        out.values[i++] = c->x;
        out.values[i++] = c->y;
        out.values[i++] = c->z;
    }
    out.values[i++] = m.shininess;
    out.values[i] = m.transparency;
    return out;
}

// The lighting values of an interpolated record; the other fields stay as base has them.
Material MaterialFrom(const Interpolant& in, const Material& base)
{
    Material m = base;
    Vec3d* colours[5] = {&m.display, &m.ambient, &m.diffuse, &m.specular, &m.emissive};
    int i = 0;
    for (Vec3d* c : colours) {
        c->x = in.values[i++];
        c->y = in.values[i++];
        c->z = in.values[i++];
    }
    m.shininess = in.values[i++];
    m.transparency = in.values[i];
    return m;
}

struct Colour {
    double r = 0.0, g = 0.0, b = 0.0;
};

// Mathematical modulo of an integral double, exact for any magnitude: what
// adding the size while negative and then taking the remainder gives.
double Wrapped(double i, double size)
{
    double r = std::fmod(i, size);
    if (r < 0.0)
        r += size;
    return r;
}

// Texel indices along one axis: i0 and i1 either inside 0..size-1 or
// outside it (then not fetched).
struct TexelPair {
    double i0 = 0.0, i1 = 0.0, f = 0.0;
};

TexelPair TexelsAlong(double s, int size, bool repeat)
{
    TexelPair p;
    p.i0 = std::floor(s);
    p.f = s - p.i0;
    p.i1 = p.i0 + 1.0;
    const double n = size;
    if (repeat) {
        p.i0 = Wrapped(p.i0, n);
        p.i1 = Wrapped(p.i0 + 1.0, n);
    } else {
        if (p.i0 >= n)
            p.i0 = n - 1.0;
        if (p.i1 < 0.0)
            p.i1 = 0.0;
    }
    return p;
}

Colour Texel(const RasterImage& texture, double i, double j)
{
    if (!(i >= 0.0 && i < texture.width && j >= 0.0 && j < texture.height))
        return Colour{};
    const size_t index = static_cast<size_t>(j) * static_cast<size_t>(texture.width) + static_cast<size_t>(i);
    const RgbColor c = texture.GetPixel(index);
    return Colour{c.red / 255.0, c.green / 255.0, c.blue / 255.0};
}

// Bilinear sample at texture coordinates (u, v); a coordinate that is not
// finite samples black.
Colour SampleTexture(const RasterImage& texture, bool repeatS, bool repeatT, double u, double v)
{
    const double su = u * texture.width - 0.5;
    const double sv = v * texture.height - 0.5;
    if (!std::isfinite(su) || !std::isfinite(sv))
        return Colour{};
    const TexelPair a = TexelsAlong(su, texture.width, repeatS);
    const TexelPair b = TexelsAlong(sv, texture.height, repeatT);
    const Colour t00 = Texel(texture, a.i0, b.i0);
    const Colour t10 = Texel(texture, a.i1, b.i0);
    const Colour t01 = Texel(texture, a.i0, b.i1);
    const Colour t11 = Texel(texture, a.i1, b.i1);
    const auto mix = [&a, &b](double c00, double c10, double c01, double c11) {
        return (1.0 - b.f) * ((1.0 - a.f) * c00 + a.f * c10) + b.f * ((1.0 - a.f) * c01 + a.f * c11);
    };
    return Colour{mix(t00.r, t10.r, t01.r, t11.r), mix(t00.g, t10.g, t01.g, t11.g),
                  mix(t00.b, t10.b, t01.b, t11.b)};
}

// Weighted total of one value at a triangle's three corners.
template <typename Value>
double Weighted(const double (&w)[3], Value&& at)
{
    return w[0] * at(0) + w[1] * at(1) + w[2] * at(2);
}

// What one row's span carries from its left end to its right.
struct Span {
    double xL = 0.0, xR = 0.0, zL = 0.0, zR = 0.0, nL = 0.0, nR = 0.0;
    double uL = 0.0, uR = 0.0, vL = 0.0, vR = 0.0;
    const Material* material = nullptr;  // the whole span's, unless per vertex
    bool perVertex = false;
    Interpolant mL, mR;
    bool textured = false;
};

class ShadedPass {
public:
    ShadedPass(ModelView& view, const Box2i& rect)
        : view_(view), model_(view.Model()), rect_(rect),
          width_(static_cast<int>(int64_t{rect.xmax} - rect.xmin + 1))
    {
        if (width_ < 0)
            width_ = 0;
        const RgbColor background = PaletteColor(view.BackgroundColorIndex());
        if (background.red == 255 && background.green == 255 && background.blue == 255)
            lightest_ = LIGHTEST_ON_WHITE;
        DepthPixel blank;
        templateRow_.assign(static_cast<size_t>(width_), blank);
        row_ = templateRow_;
    }

    // Takes the visible objects and their view transforms.
    void TakeObjects();
    // The objects' normals in view coordinates, wanted only once Collect's
    // trees are gone.
    void ProjectNormals();
    // Finds the triangles the rows 0 .. rows - 1 meet (row k at view y
    // RowY(k), counted from the bottom).
    void Collect(int64_t rows);
    double RowY(int64_t k) const { return view_.visibleBox.ymin + static_cast<double>(k) * view_.pixelSize; }
    // The pixels of row k into the working row; true when anything was drawn.
    bool ScanRow(int64_t k);
    void PaintRow(int row, RenderTarget& target);

    void ResetRow() { row_ = templateRow_; }

private:
    // A visible object as the pass sees it. Its corners are projected
    // where they are wanted, which gives the values a stored projection
    // would; its normals lie in a block shared by all objects, so that a
    // part costs no arrays of its own.
    struct ShadedObject {
        const ModelObject* object;
        const Matrix3x4* toView;  // its transform composed with the view's
        size_t normalAt;
        int vertexCount, normalCount;
    };
    // Vertex index of the object in view coordinates, range-checked as a
    // projected array is: an index outside reads vertex 0, none a zero point.
    Vec3d Vertex(const ShadedObject& o, int index) const
    {
        Vec3d p;
        if (o.vertexCount > 0)
            o.toView->Apply(p, o.object->vertices.Get(index >= 0 && index < o.vertexCount ? index : 0));
        return p;
    }
    double NormalZ(const ShadedObject& o, int index) const
    {
        if (o.normalCount <= 0)
            return 0.0;
        return normals_[o.normalAt + static_cast<size_t>(index >= 0 && index < o.normalCount ? index : 0)].z;
    }
    const Material& MaterialAt(int index) const
    {
        if (index < 0 || index >= model_.materialCount)
            index = 0;
        return model_.materials.Get(index);
    }
    bool SetUpSpan(Span& span, const ShadedObject& o, int position, const Vec3d (&corners)[3],
                   const SpanEnd (&ends)[2]);
    bool DrawSpan(const Span& span);

    ModelView& view_;
    const PolygonData& model_;
    Box2i rect_;
    int width_;
    int lightest_ = 255;  // the highest lowest channel a shade may have
    std::vector<DepthPixel> templateRow_;
    std::vector<DepthPixel> row_;

    std::vector<ShadedObject> objects_;
    Matrix3x4 viewOnly_;               // the view transform as ObjectToView makes it for an unmoved object
    std::vector<Matrix3x4> ownMatrices_;  // for the objects that have a transform
    std::vector<Vec3f> normals_;
    size_t normalTotal_ = 0;

    // One query of the trees for the whole picture gives every triangle a
    // row query would, in the same order; each row then walks those whose
    // box it touches. The trees live only for that query.
    struct RowTriangle {
        uint32_t object;    // in objects_
        uint32_t triangle;  // in the object
        // Rows whose y the box touches, as the tree tests it: 0 <= first <=
        // last < rows, and rows fits 32 bits unsigned as the rect is of ints.
        uint32_t first, last;
    };
    std::vector<RowTriangle> triangles_;
    std::vector<int> startOrder_;  // triangles_ entries by first row, then query order
    size_t nextStart_ = 0;         // the first of startOrder_ not yet on a row
    std::vector<int> active_, nextActive_;  // entries meeting the row, in query order
};

bool ShadedPass::SetUpSpan(Span& span, const ShadedObject& o, int position, const Vec3d (&corners)[3],
                           const SpanEnd (&ends)[2])
{
    const ModelObject& object = *o.object;
    const Triangle& triangle = object.triangles[position];

    span.perVertex = false;
    span.textured = false;
    if (object.material >= 0) {
        span.material = &MaterialAt(object.material);
    } else if (object.triangleMaterials.Count() > 0) {
        const int index = position < object.triangleMaterials.Count() ? object.triangleMaterials.Get(position) : 0;
        span.material = &MaterialAt(index);
    } else if (object.vertexMaterials.Count() > 0) {
        span.perVertex = true;
        span.material = &MaterialAt(0);
        Interpolant corner[3];
        for (int c = 0; c < 3; ++c)
            corner[c] = MaterialValues(MaterialAt(object.vertexMaterials.Get(triangle.Vertex(c))));
        const auto mix = [&corner](const double (&w)[3]) {
            return corner[0].Scaled(w[0]).Plus(corner[1].Scaled(w[1])).Plus(corner[2].Scaled(w[2]));
        };
        span.mL = mix(ends[0].weight);
        span.mR = mix(ends[1].weight);
    } else {
        span.material = &MaterialAt(0);
    }

    const auto x = [&](int c) { return corners[c].x; };
    const auto z = [&](int c) { return corners[c].z; };
    const auto nz = [&](int c) { return NormalZ(o, triangle.Normal(c)); };
    span.xL = Weighted(ends[0].weight, x);
    span.xR = Weighted(ends[1].weight, x);
    span.zL = Weighted(ends[0].weight, z);
    span.zR = Weighted(ends[1].weight, z);
    span.nL = Weighted(ends[0].weight, nz);
    span.nR = Weighted(ends[1].weight, nz);
    // NaN corners from a file would put pixels anywhere.
    if (!std::isfinite(span.xL) || !std::isfinite(span.xR) || !std::isfinite(span.zL) || !std::isfinite(span.zR))
        return false;

    // Untextured when the object has no coordinates or the image no pixels.
    const RasterImage* texture = span.material->texture.get();
    if (!span.perVertex && texture && globalSettings.useTextures && texture->width > 0 && texture->height > 0 &&
        object.texCoordCount > 0 && position < object.triangleTexCoords.Count()) {
        const TriangleTexCoords& tc = object.triangleTexCoords.Get(position);
        const auto u = [&](int c) { return static_cast<double>(object.texCoords.Get(tc.TexCoord(c)).u); };
        const auto v = [&](int c) { return static_cast<double>(object.texCoords.Get(tc.TexCoord(c)).v); };
        span.textured = true;
        span.uL = Weighted(ends[0].weight, u);
        span.uR = Weighted(ends[1].weight, u);
        span.vL = Weighted(ends[0].weight, v);
        span.vR = Weighted(ends[1].weight, v);
    }
    return true;
}

bool ShadedPass::DrawSpan(const Span& span)
{
    const double xmin = view_.visibleBox.xmin;
    double first = std::trunc((span.xL - xmin) * view_.scaleX + 1.0 - 1e-6);
    double last = std::trunc((span.xR - xmin) * view_.scaleX + 1e-6);
    first = std::max(first, 0.0);
    last = std::min(last, static_cast<double>(width_ - 1));
    if (!(last >= first))
        return false;

    // A span of no width takes its left end's values throughout.
    const double dx = span.xR - span.xL;
    const auto slope = [dx](double l, double r) { return dx != 0.0 ? (r - l) / dx : 0.0; };
    const double dz = slope(span.zL, span.zR);
    const double dn = slope(span.nL, span.nR);
    const double du = slope(span.uL, span.uR);
    const double dv = slope(span.vL, span.vR);
    Interpolant dM;
    if (span.perVertex && dx != 0.0)
        dM = span.mR.Difference(span.mL).Divided(dx);

    const double La[3] = {globalSettings.ambientLight[0], globalSettings.ambientLight[1],
                          globalSettings.ambientLight[2]};
    const double Ld[3] = {globalSettings.diffuseLight[0], globalSettings.diffuseLight[1],
                          globalSettings.diffuseLight[2]};
    const double Ls[3] = {globalSettings.specularLight[0], globalSettings.specularLight[1],
                          globalSettings.specularLight[2]};
    const double intensity = globalSettings.lightIntensity;

    bool drawn = false;
    const int from = static_cast<int>(first);
    const int to = static_cast<int>(last);
    for (int k = from; k <= to; ++k) {
        DepthPixel& pixel = row_[static_cast<size_t>(k)];
        const double d = k * view_.pixelSize + (xmin - span.xL);
        const double z = span.zL + d * dz;
        if (!(z > pixel.depth))
            continue;
        Material interpolated;
        const Material* m = span.material;
        if (span.perVertex) {
            interpolated = MaterialFrom(span.mL.Plus(dM.Scaled(d)), *span.material);
            m = &interpolated;
        }
        const double n = std::fabs(span.nL + d * dn);
        const double s = m->shininess < 1e-38 ? 0.0 : std::pow(n, 128.0 * m->shininess);
        const double E[3] = {m->emissive.x, m->emissive.y, m->emissive.z};
        const double A[3] = {m->ambient.x, m->ambient.y, m->ambient.z};
        const double D[3] = {m->diffuse.x, m->diffuse.y, m->diffuse.z};
        const double S[3] = {m->specular.x, m->specular.y, m->specular.z};
        double out[3];
        if (span.textured) {
            const Colour t = SampleTexture(*m->texture, m->repeatS != 0, m->repeatT != 0, span.uL + d * du,
                                           span.vL + d * dv);
            const double T[3] = {t.r, t.g, t.b};
            for (int c = 0; c < 3; ++c)
                out[c] = intensity * T[c] * (E[c] + A[c] * La[c] + n * Ld[c] + s * S[c] * Ls[c]);
        } else {
            for (int c = 0; c < 3; ++c)
                out[c] = intensity * (E[c] + A[c] * La[c] + n * D[c] * Ld[c] + s * S[c] * Ls[c]);
        }
        pixel.depth = z;
        pixel.r = std::min(out[0], 1.0);
        pixel.g = std::min(out[1], 1.0);
        pixel.b = std::min(out[2], 1.0);
        pixel.packed = DRAWN_UNPACKED;
        drawn = true;
    }
    return drawn;
}

void ShadedPass::ProjectNormals()
{
    normals_.resize(normalTotal_);
    for (const ShadedObject& o : objects_) {
        if (o.normalCount <= 0)
            continue;
        const NormalTransform turn(o.object->transform, view_.viewTransform);
        ModelView::ProjectNormals(*o.object, turn, normals_.data() + o.normalAt, o.normalCount);
    }
}

void ShadedPass::TakeObjects()
{
    size_t visible = 0, moved = 0;
    for (const ModelObject& object : model_.Objects()) {
        if (object.flags & OBJECT_HIDDEN)
            continue;
        ++visible;
        if (object.transform.HasMatrix())
            ++moved;
    }
    objects_.reserve(visible);
    ownMatrices_.reserve(moved);
    // The identity composed with the view, as ObjectToView makes it for an
    // object without a matrix.
    viewOnly_ = Matrix3x4{};
    viewOnly_.Compose(view_.viewTransform);
    for (const ModelObject& object : model_.Objects()) {
        if (object.flags & OBJECT_HIDDEN)
            continue;
        const Matrix3x4* toView = &viewOnly_;
        if (object.transform.HasMatrix()) {
            ownMatrices_.push_back(view_.ObjectToView(object));
            toView = &ownMatrices_.back();
        }
        objects_.push_back(
            ShadedObject{&object, toView, normalTotal_, std::max(object.vertexCount, 0), std::max(object.normalCount, 0)});
        normalTotal_ += static_cast<size_t>(objects_.back().normalCount);
    }
}

void ShadedPass::Collect(int64_t rows)
{
    triangles_.clear();
    startOrder_.clear();
    nextStart_ = 0;
    if (rows <= 0)
        return;
    const auto treeY = [this](int64_t k) { return static_cast<float>(RowY(k)); };
    // The row test of the tree: touching counts, and a bound that is not a
    // number never excludes.
    const auto firstRow = [&](float ymin) {
        int64_t lo = 0, hi = rows;
        while (lo < hi) {
            CountWork();
            const int64_t mid = lo + (hi - lo) / 2;
            if (treeY(mid) < ymin)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    const auto lastRow = [&](float ymax) {
        int64_t lo = -1, hi = rows - 1;
        while (lo < hi) {
            CountWork();
            const int64_t mid = hi - (hi - lo) / 2;
            if (treeY(mid) > ymax)
                hi = mid - 1;
            else
                lo = mid;
        }
        return lo;
    };
    const Box3d picture{view_.visibleBox.xmin, view_.visibleBox.xmax, RowY(0), RowY(rows - 1), FAR_DEPTH, FAR_DEPTH};
    const Box3f pictureF = BoxTree::Rounded(picture);
    // The shapes of the trees are those of their inserts, so the objects go
    // in model order (hidden ones left out) and the triangles in theirs.
    // One walk of each tree over the whole picture gives the order of the
    // tree's queries without the index a row-by-row search would want. The
    // walks need neither depth nor items: a node's number is its object's
    // or its triangle's.
    BoxTree objectTree;
    objectTree.Clear(model_.Objects().Count(), BOX_TREE_XY_ONLY);
    size_t most = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
        const ShadedObject& o = objects_[i];
        objectTree.Insert(ModelView::ProjectVertices(*o.object, *o.toView, nullptr, o.vertexCount));
        most += static_cast<size_t>(o.object->UsableTriangleCount());
    }
    BoxTree tree;  // one object's at a time, its nodes kept for the next of the same size
    bool reserved = false;
    for (int found = objectTree.BeginWalkNodes(pictureF, false); found >= 0; found = objectTree.NextWalkNode()) {
        const size_t index = static_cast<size_t>(found);
        const ShadedObject& o = objects_[index];
        const ModelObject& object = *o.object;
        const int count = object.UsableTriangleCount();
        tree.Clear(count, BOX_TREE_XY_ONLY);
        for (int t = 0; t < count; ++t) {
            const Triangle& triangle = object.triangles[t];
            Box3f box;
            box.SetFromTriangle(Vertex(o, triangle.v0), Vertex(o, triangle.v1), Vertex(o, triangle.v2));
            tree.Insert(box);
        }
        // At most every triangle: room for them once, not the doubling's
        // copies, taken once the first tree's inserts have freed their scratch.
        if (!reserved) {
            triangles_.reserve(most);
            reserved = true;
        }
        const NormalTransform turn(object.transform, view_.viewTransform);
        for (int position = tree.BeginWalkNodes(pictureF, false); position >= 0; position = tree.NextWalkNode()) {
            // Skipped when seen edge-on by its face normal: its depth plane
            // is undefined, as the hidden-line cache decides it.
            Vec3d face;
            object.TriangleNormal(face, object.triangles[position]);
            if (IsEdgeOn(turn.Apply(face).z))
                continue;
            const int64_t first = firstRow(tree.resultBox.ymin);
            const int64_t last = lastRow(tree.resultBox.ymax);
            if (first <= last)
                triangles_.push_back(RowTriangle{static_cast<uint32_t>(index), static_cast<uint32_t>(position),
                                                 static_cast<uint32_t>(first), static_cast<uint32_t>(last)});
        }
    }
    tree.Clear(0);
    objectTree.Clear(0);

    // By first row, stable: counted, then placed.
    std::vector<uint32_t> starts(static_cast<size_t>(rows) + 1, 0);
    for (const RowTriangle& t : triangles_)
        ++starts[t.first + 1];
    for (size_t r = 1; r < starts.size(); ++r)
        starts[r] += starts[r - 1];
    startOrder_.resize(triangles_.size());
    for (size_t i = 0; i < triangles_.size(); ++i)
        startOrder_[starts[triangles_[i].first]++] = static_cast<int>(i);
}

bool ShadedPass::ScanRow(int64_t k)
{
    // The triangles still on this row and those starting on it, in query order.
    nextActive_.clear();
    const int* entering = startOrder_.data() + nextStart_;
    while (nextStart_ < startOrder_.size() && triangles_[static_cast<size_t>(startOrder_[nextStart_])].first == k)
        ++nextStart_;
    const int* enteringEnd = startOrder_.data() + nextStart_;
    for (int i : active_) {
        if (triangles_[static_cast<size_t>(i)].last < k)
            continue;
        while (entering != enteringEnd && *entering < i)
            nextActive_.push_back(*entering++);
        nextActive_.push_back(i);
    }
    nextActive_.insert(nextActive_.end(), entering, enteringEnd);
    active_.swap(nextActive_);

    const double y = RowY(k);
    const Box3d rowBox{view_.visibleBox.xmin, view_.visibleBox.xmax, y, y, FAR_DEPTH, FAR_DEPTH};
    bool drawn = false;
    Span span;
    for (int i : active_) {
        CountWork();
        const RowTriangle& t = triangles_[static_cast<size_t>(i)];
        const ShadedObject& o = objects_[t.object];
        const Triangle& triangle = o.object->triangles[static_cast<int>(t.triangle)];
        const Vec3d corners[3] = {Vertex(o, triangle.v0), Vertex(o, triangle.v1), Vertex(o, triangle.v2)};
        const Vec3d* const corner[3] = {&corners[0], &corners[1], &corners[2]};
        SpanEnd ends[2];
        if (!IntersectTriangleRow(ends, corner, rowBox))
            continue;
        if (SetUpSpan(span, o, static_cast<int>(t.triangle), corners, ends) && DrawSpan(span))
            drawn = true;
    }
    return drawn;
}

void ShadedPass::PaintRow(int row, RenderTarget& target)
{
    const bool grey = GreyColourMode();
    for (DepthPixel& p : row_) {
        if (p.packed <= 0)
            continue;
        if (grey)
            p.r = p.g = p.b = UnitLuminance(p.r, p.g, p.b);
        int r = UnitToByte(p.r), g = UnitToByte(p.g), b = UnitToByte(p.b);
        // A shade near white comes down by one amount in every channel: white
        // becomes a light grey, a pale tint keeps its tint and a saturated
        // colour, which shows on white already, stays as it is.
        const int excess = std::min({r, g, b}) - lightest_;
        if (excess > 0) {
            r -= excess;
            g -= excess;
            b -= excess;
        }
        p.packed = static_cast<int>(RGB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
    }
    // Runs of one colour, found from the right end leftwards.
    int end = width_ - 1;
    while (end >= 0) {
        const int value = row_[static_cast<size_t>(end)].packed;
        int start = end;
        while (start > 0 && row_[static_cast<size_t>(start - 1)].packed == value)
            --start;
        if (value != NOTHING_DRAWN)
            target.FillRun(start + rect_.xmin, end + rect_.xmin, row, static_cast<ColorRef>(value));
        end = start - 1;
    }
}

}  // namespace

bool ModelView::RenderShaded(const Box2i& rect, RenderTarget& target)
{
    if (!modelReader)
        return true;
    ReportWriteProgress(0, true);
    FitToOutput(rect);
    {
        ShadedPass pass(*this, rect);
        pass.TakeObjects();
        const int64_t rows = int64_t{rect.ymax} - rect.ymin + 1;
        pass.Collect(rows);
        pass.ProjectNormals();
        bool resetNeeded = false;
        for (int64_t k = 0; k < rows; ++k) {
            if (resetNeeded)
                pass.ResetRow();
            resetNeeded = pass.ScanRow(k);
            if (!resetNeeded)
                continue;
            pass.PaintRow(static_cast<int>(rect.ymax - k), target);
            ReportWriteProgress(SaturateToInt(static_cast<double>(k + 1) / static_cast<double>(rows) * 100.0), false);
        }
    }

    // The polylines over the picture, cut where triangles nearer hide them;
    // only they need the links and trees of the hidden-line cache.
    bool anyLines = false;
    for (const ModelObject& object : Model().Objects())
        anyLines = anyLines || (!(object.flags & OBJECT_HIDDEN) && object.lineCount > 0);
    if (anyLines) {
        // Hidden lines follow only in the mode that draws them over the shading.
        BuildProjectedObjects(globalSettings.drawMode != DRAW_MODE_SHADED);
        ProjectObjects();
        EdgeRecord edge;
        edge.hidden.Reserve(EDGE_RECORD_INTERVALS);
        MaterialPen pen(*this, target);
        DrawHiddenPolyLines(edge, pen);
    }

    EndWriteProgress();
    return true;
}
