/*
 * Reads the VRML elevation grid and extrusion and builds their polygons in the reader's model.
 * ReadFields fills the members, and Apply works from them: it begins a shape, reports its vertex
 * and triangle counts to the reader, and returns before adding geometry when the reader is only
 * measuring. Otherwise it adds the points first, keeps the model indices it gets back in a table
 * laid out like the grid or the rings, and then forms four-cornered faces by looking up that
 * table. For the extrusion, SpineFrames supplies a coordinate frame at each spine point, which
 * places a copy of the cross-section there.
 */
#include "import3d/VrmlGeneratedNodes.h"

#include "import3d/VrmlAppearanceNodes.h"
#include "import3d/VrmlGeometryNodes.h"
#include "import3d/VrmlReader.h"
#include "model/WorkCounter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

// Values go straight into the members, so a field absent from the text keeps its default. Each
// type here must fit its member's storage, because the target is passed on as an untyped pointer.
// The node fields accept nodes of other types too; Apply sorts those out with VrmlNodeAs.
void VrmlElevationGrid::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"color", VrmlFieldType::SFNode, &color},
        {"normal", VrmlFieldType::SFNode, &normal},
        {"texCoord", VrmlFieldType::SFNode, &texCoord},
        {"height", VrmlFieldType::MFFloat, &height},
        {"ccw", VrmlFieldType::SFBool, &ccw},
        {"colorPerVertex", VrmlFieldType::SFBool, &colorPerVertex},
        {"creaseAngle", VrmlFieldType::SFFloat, &creaseAngle},
        {"normalPerVertex", VrmlFieldType::SFBool, &normalPerVertex},
        {"solid", VrmlFieldType::SFBool, &solid},
        {"xDimension", VrmlFieldType::SFInt32, &xDimension},
        {"xSpacing", VrmlFieldType::SFFloat, &xSpacing},
        {"zDimension", VrmlFieldType::SFInt32, &zDimension},
        {"zSpacing", VrmlFieldType::SFFloat, &zSpacing},
    };
    ScanFields(fields);
}

void VrmlExtrusion::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"beginCap", VrmlFieldType::SFBool, &beginCap},
        {"ccw", VrmlFieldType::SFBool, &ccw},
        {"convex", VrmlFieldType::SFBool, &convex},
        {"creaseAngle", VrmlFieldType::SFFloat, &creaseAngle},
        {"crossSection", VrmlFieldType::MFVec2f, &crossSection},
        {"endCap", VrmlFieldType::SFBool, &endCap},
        {"orientation", VrmlFieldType::MFRotation, &orientation},
        {"scale", VrmlFieldType::MFVec2f, &scale},
        {"solid", VrmlFieldType::SFBool, &solid},
        {"spine", VrmlFieldType::MFVec3f, &spine},
    };
    ScanFields(fields);
}

namespace {

// The frame's axes, ring transforms and caps agree within this distance.
constexpr double SAME_POINT = 1e-6;
// A cross product shorter than this (squared) leaves a spine point's Z open.
constexpr double OPEN_Z = 1e-6;
// How many further spine points may stand in for the next one while a Z is
// sought: a long straight stretch then costs linear work, not quadratic.
constexpr int64_t Z_SEARCH_REACH = 64;

Vec3d Widened(const Vec3f& p)
{
    return Vec3d(p.x, p.y, p.z);
}

Vec3d Minus(const Vec3d& a, const Vec3d& b)
{
    return Vec3d(a.x - b.x, a.y - b.y, a.z - b.z);
}

bool SamePoint(const Vec3d& a, const Vec3d& b)
{
    return std::fabs(a.x - b.x) <= SAME_POINT && std::fabs(a.y - b.y) <= SAME_POINT &&
           std::fabs(a.z - b.z) <= SAME_POINT;
}

// Leaves in z only its part perpendicular to the unit vector y, of length
// 1; false when nothing is left.
bool PerpendicularTo(const Vec3d& y, Vec3d& z)
{
    // Takes away the share of z that runs along y. With y = (0, 0.6, 0.8) and z = (0, 0, 1), along
    // is 0.8, which leaves (0, -0.48, 0.36), and at length 1 that is (0, -0.8, 0.6). On failure z
    // stays untouched.
    const double along = z.Dot(y);
    Vec3d across(z.x - along * y.x, z.y - along * y.y, z.z - along * y.z);
    if (across.LengthSquared() < OPEN_Z)
        return false;
    across.Normalize();
    z = across;
    return true;
}

// s / d as a texture coordinate; 0 over an empty extent.
float Fraction(double s, double d)
{
    return d > 0.0 ? static_cast<float>(s / d) : 0.0f;
}

// The spine-aligned frames, one per spine point, as VRML 2.0 defines them.
class SpineFrames {
public:
    // Needs at least two spine points, which VrmlExtrusion::Apply checks beforehand. The order
    // matters: ZAxes reads the first Y when the spine is straight, and each X is the cross product
    // of the finished Y and Z.
    explicit SpineFrames(const VrmlVec3fList& spine) : count_(static_cast<int64_t>(spine.size()))
    {
        points_.reserve(spine.size());
        for (const Vec3f& p : spine)
            points_.push_back(Widened(p));
        closed_ = SamePoint(points_.front(), points_.back());
        frames_.resize(spine.size());
        for (int64_t k = 0; k < count_; ++k)
            frames_[k].Y = YAxis(k);
        ZAxes();
        for (Matrix3x4& frame : frames_)
            frame.X.SetCross(frame.Y, frame.Z);
        for (int64_t k = 0; k < count_; ++k)
            frames_[k].t = points_[k];
    }

    // Point k's frame: the translation is the spine point.
    const Matrix3x4& operator[](int64_t k) const { return frames_[static_cast<size_t>(k)]; }

private:
    const Vec3d& P(int64_t k) const { return points_[static_cast<size_t>(k)]; }

    Vec3d YAxis(int64_t k) const
    {
        // Inner points take the direction from the point before to the point after. On a closed
        // spine the first and last points coincide, so both use their neighbours across the seam:
        // with five points, P(1) - P(3). The ends of an open spine follow their only segment.
        Vec3d y;
        if (k > 0 && k < count_ - 1)
            y = Minus(P(k + 1), P(k - 1));
        else if (closed_)
            y = Minus(P(1), P(count_ - 2));
        else if (k == 0)
            y = Minus(P(1), P(0));
        else
            y = Minus(P(k), P(k - 1));
        y.Normalize();
        return y;
    }

    // (P(next) - P(k)) x (P(back) - P(k)), with the points after next
    // standing in for it while the product is too short.
    std::optional<Vec3d> FoundZ(int64_t k, int64_t back, int64_t next) const
    {
        // Points in line give a cross product near zero, so a later point is tried until the spine
        // bends. OPEN_Z is compared with a squared length, so a product shorter than 0.001 is
        // refused. The result is not normalised; ZAxes does that.
        const Vec3d behind = Minus(P(back), P(k));
        const int64_t last = std::min(count_ - 1, next + Z_SEARCH_REACH);
        for (int64_t j = next; j <= last; ++j) {
            CountWork();
            Vec3d z;
            z.SetCross(Minus(P(j), P(k)), behind);
            if (z.LengthSquared() >= OPEN_Z)
                return z;
        }
        return std::nullopt;
    }

    std::optional<Vec3d> InnerZ(int64_t k) const
    {
        if (k > 0 && k < count_ - 1)
            return FoundZ(k, k - 1, k + 1);
        if (closed_)
            return FoundZ(k, count_ - 2, 1);
        return std::nullopt;
    }

    void ZAxes()
    {
        // The first point of an open spine has no bend of its own and borrows the Z of point 1.
        // With only two points, point 1 is an end as well, nothing is found and the straight case
        // applies.
        std::optional<Vec3d> first = closed_ ? InnerZ(0) : InnerZ(1);
        Vec3d previous;
        if (first) {
            previous = *first;
            previous.Normalize();
        } else {
            // A straight spine; along +z the usual (0, 0, 1) would lie on Y.
            const Vec3d& y = frames_[0].Y;
            // Rotating the components of y gives a vector off the spine: for y = (0, 0, 1) it is
            // (1, 0, 0). For y = (0, 0, -1) the usual Z has nothing left across the spine, and the
            // second attempt gives (-1, 0, 0).
            previous = SamePoint(y, Vec3d(0, 0, 1)) ? Vec3d(y.z, y.x, y.y) : Vec3d(0, 0, 1);
            // Only its part across the spine: a spine slanted to z would
            // squeeze the tube, and one along -z would flatten it.
            if (!PerpendicularTo(y, previous))
                PerpendicularTo(y, previous = Vec3d(y.z, y.x, y.y));
        }
        frames_[0].Z = previous;
        for (int64_t k = 1; k < count_; ++k) {
            // A Z pointing against the one before is reversed; otherwise the section would flip by
            // half a turn where the spine starts to bend the other way. Points without a Z of
            // their own repeat the previous one.
            if (std::optional<Vec3d> z = InnerZ(k)) {
                z->Normalize();
                if (z->Dot(previous) < 0.0)
                    z->Negated(*z);
                previous = *z;
            }
            frames_[k].Z = previous;
        }
    }

    int64_t count_;
    std::vector<Vec3d> points_;
    bool closed_ = false;
    std::vector<Matrix3x4> frames_;
};

}  // namespace

void VrmlElevationGrid::Apply()
{
    ModelObject* object = reader.BeginShape();
    PolygonData& model = reader.model;
    reader.SetWelding(true);
    const int64_t columns = xDimension;
    const int64_t rows = zDimension;
    // Widened to 64 bits before multiplying, so large dimensions cannot overflow. A zero or
    // negative dimension gives no points, and the shape is begun and ended without faces.
    const int64_t points = columns > 0 && rows > 0 ? columns * rows : 0;
    // A point the heights do not reach has no place: the grid is dropped,
    // and its size claim is never walked.
    if (points > 0 && static_cast<int64_t>(height.size()) >= points) {
        // Three columns and two rows make 6 points, 2 quads and 4 triangles. A single row or
        // column has points but no quads.
        const int64_t quads = (columns - 1) * (rows - 1);
        reader.Spend(VrmlItem::Vertices, points);
        reader.Spend(VrmlItem::Triangles, 2 * quads);
        if (reader.Measuring())
            return;

        // Colours count only when there is one for each point or, with colorPerVertex off, one for
        // each quad; a shorter list is ignored as a whole. Colours in use clear the object's
        // material and rule out texturing.
        const VrmlColor* colors = VrmlNodeAs<VrmlColor>(color, VrmlNodeType::Color);
        const bool colored =
            colors && static_cast<int64_t>(colors->color.size()) >= (colorPerVertex ? points : quads);
        if (colored)
            object->material = -1;
        const bool textured = !colored && reader.MaterialHasTexture(object->material);
        const VrmlTextureCoordinate* given =
            VrmlNodeAs<VrmlTextureCoordinate>(texCoord, VrmlNodeType::TextureCoordinate);
        // Only normals given per vertex, and enough for the whole grid, are used.
        const VrmlNormal* normals = VrmlNodeAs<VrmlNormal>(normal, VrmlNodeType::Normal);
        const bool withNormals =
            normals && normalPerVertex && static_cast<int64_t>(normals->vector.size()) >= points;

        // Indexed by r * columns + c, whatever index the model returns. The faces depend on this
        // table alone, not on the order in which points are added, which here runs from last to
        // first.
        std::vector<int> vertexOf(static_cast<size_t>(points));
        std::vector<int> texCoordOf(textured ? vertexOf.size() : 0);
        for (int64_t r = rows - 1; r >= 0; --r)
            for (int64_t c = columns - 1; c >= 0; --c) {
                const size_t i = static_cast<size_t>(r * columns + c);
                const int material =
                    colored && colorPerVertex ? reader.ColorMaterial(VrmlReader::ColorOf(color, i)) : -1;
                vertexOf[i] = model.AddVertex(c * xSpacing, height[i], r * zSpacing, material);
                if (!textured)
                    continue;
                // Either way straight to the model: grid coordinates skip the texture transform.
                Vec2f st{Fraction(c, columns - 1), Fraction(r, rows - 1)};
                // A TextureCoordinate node replaces the even spread of 0 to 1 over the grid;
                // points past the end of its list get (0, 0).
                if (given)
                    st = i < given->point.size() ? given->point[i] : Vec2f{};
                texCoordOf[i] = model.AddTexCoord(st.u, st.v);
            }
        std::vector<int> normalOf(withNormals ? vertexOf.size() : 0);
        for (size_t i = 0; i < normalOf.size(); ++i) {
            const Vec3f& n = normals->vector[i];
            normalOf[i] = model.AddNormal(n.x, n.y, n.z);
        }

        int corners[4], cornerNormals[4], cornerTexCoords[4];
        for (int64_t r = rows - 1; r >= 1; --r)
            for (int64_t c = columns - 1; c >= 1; --c) {
                // The corners go round the quad whose highest row and column are r and c. With
                // three columns, r = 1 and c = 1 give points 0, 1, 4, 3.
                const int64_t around[4] = {(r - 1) * columns + c - 1, (r - 1) * columns + c, r * columns + c,
                                           r * columns + c - 1};
                for (int k = 0; k < 4; ++k) {
                    const size_t i = static_cast<size_t>(around[k]);
                    corners[k] = vertexOf[i];
                    cornerNormals[k] = withNormals ? normalOf[i] : -1;
                    cornerTexCoords[k] = textured ? texCoordOf[i] : -1;
                }
                // Quads are numbered row by row with columns - 1 in each. With three columns, r =
                // 2 and c = 1 give colour 2, the first of the second row.
                const int material =
                    colored && !colorPerVertex
                        ? reader.ColorMaterial(VrmlReader::ColorOf(color, (r - 1) * (columns - 1) + c - 1))
                        : -1;
                model.AddPolygon(corners, withNormals ? std::span<const int>(cornerNormals) : std::span<const int>(),
                                 material, textured ? std::span<const int>(cornerTexCoords) : std::span<const int>());
            }
    }
    reader.SetWelding(false);
    reader.EndShape(VrmlShapeTransform::None);
}

void VrmlExtrusion::Apply()
{
    const int64_t spineCount = static_cast<int64_t>(spine.size());
    const int64_t n = static_cast<int64_t>(crossSection.size());
    // One entry serves every spine point; any other count but one per point is refused.
    auto fits = [&](size_t entries) { return entries == 1 || static_cast<int64_t>(entries) == spineCount; };
    // Returns before BeginShape, so a refused extrusion leaves no shape open. An empty scale or
    // orientation list is refused too, which keeps the lookups by spine point below in range.
    if (spineCount < 2 || !fits(scale.size()) || !fits(orientation.size()))
        return;

    const Vec2f& first = crossSection.empty() ? Vec2f{} : crossSection.front();
    const Vec2f& last = crossSection.empty() ? Vec2f{} : crossSection.back();
    const bool closedSection =
        n > 0 && std::fabs(first.u - last.u) <= SAME_POINT && std::fabs(first.v - last.v) <= SAME_POINT;
    // A closed section repeats its first point at the end, and a cap must not list that corner
    // twice. A square given as five points has 4 cap corners and 2 cap triangles.
    const int64_t capCorners = closedSection ? n - 1 : n;
    const int64_t capTriangles = capCorners > 2 ? capCorners - 2 : 0;
    // Counted once the shape is begun: its vertices keep its object.
    ModelObject* object = reader.BeginShape();
    // With that square on three spine points this is 15 vertices and 2 * 2 * 4 = 16 side
    // triangles, plus 2 for each cap asked for.
    reader.Spend(VrmlItem::Vertices, spineCount * n);
    reader.Spend(VrmlItem::Triangles, (n > 1 ? 2 * (spineCount - 1) * (n - 1) : 0) +
                                          (beginCap ? capTriangles : 0) + (endCap ? capTriangles : 0));
    if (reader.Measuring())
        return;
    PolygonData& model = reader.model;
    const bool textured = reader.MaterialHasTexture(object->material);
    reader.SetWelding(true);

    const SpineFrames frames(spine);
    // Section point j at spine point k sits at k * n + j; the caps and the sides both read this
    // layout.
    std::vector<int> ring(static_cast<size_t>(spineCount * n));
    for (int64_t k = 0; k < spineCount; ++k) {
        const Vec2f& s = scale[scale.size() == 1 ? 0 : static_cast<size_t>(k)];
        const VrmlAxisAngle& o = orientation[orientation.size() == 1 ? 0 : static_cast<size_t>(k)];
        // Scaled and turned in the cross-section's own plane, then placed by the frame.
        Matrix3x4 place;
        // The order counts: scaling after the turn would stretch along the wrong axes, and the
        // frame has to come last because it carries the section to its spine point. The section
        // lies in the plane y = 0, so its y scale of 1 has no effect.
        place.Scale(Vec3d(s.u, 1.0, s.v));
        place.RotateAboutAxis(o.x, o.y, o.z, o.angle);
        place.Compose(frames[k]);
        for (int64_t j = 0; j < n; ++j) {
            const Vec2f& c = crossSection[static_cast<size_t>(j)];
            Vec3d v;
            place.Apply(v, Vec3d(c.u, 0.0, c.v));
            ring[static_cast<size_t>(k * n + j)] = model.AddVertexFrom(v, -1);
        }
    }

    double xmin = 0, xmax = 0, zmin = 0, zmax = 0;
    for (int64_t j = 0; j < n; ++j) {
        const Vec2f& c = crossSection[static_cast<size_t>(j)];
        xmin = j == 0 ? c.u : std::min<double>(xmin, c.u);
        xmax = j == 0 ? c.u : std::max<double>(xmax, c.u);
        zmin = j == 0 ? c.v : std::min<double>(zmin, c.v);
        zmax = j == 0 ? c.v : std::max<double>(zmax, c.v);
    }
    // Both cap coordinates are divided by the larger extent, which keeps the texture's
    // proportions. A section 4 wide and 2 deep runs from 0 to 1 in s and from 0 to 0.5 in t.
    const double size = std::max(xmax - xmin, zmax - zmin);
    std::vector<int> capVertices, capTexCoords;
    auto addCap = [&](int64_t k) {
        capVertices.clear();
        capTexCoords.clear();
        for (int64_t j = 0; j < capCorners; ++j) {
            capVertices.push_back(ring[static_cast<size_t>(k * n + j)]);
            const Vec2f& c = crossSection[static_cast<size_t>(j)];
            if (textured)
                capTexCoords.push_back(reader.AddTransformedTexCoord(Fraction(c.u - xmin, size),
                                                                     Fraction(c.v - zmin, size)));
        }
        model.AddPolygon(capVertices, {}, -1, capTexCoords);
    };
    if (beginCap)
        addCap(0);

    std::vector<int> side(textured ? ring.size() : 0);
    // Coordinates on the sides follow the point numbers, not distances: five section points get s
    // = 0, 0.25, 0.5, 0.75 and 1 however unevenly they are spaced. Unlike those of the grid, they
    // pass through the reader's texture transform.
    for (int64_t k = 0; textured && k < spineCount; ++k)
        for (int64_t j = 0; j < n; ++j)
            side[static_cast<size_t>(k * n + j)] =
                reader.AddTransformedTexCoord(Fraction(j, n - 1), Fraction(k, spineCount - 1));
    int corners[4], cornerTexCoords[4];
    for (int64_t k = 1; k < spineCount; ++k)
        for (int64_t j = n - 1; j >= 1; --j) {
            // Joins two neighbouring section points on ring k - 1 with the same two on ring k. For
            // n = 5, k = 1 and j = 1 these are entries 1, 0, 5 and 6. The same positions index the
            // side coordinates.
            const int64_t around[4] = {(k - 1) * n + j, (k - 1) * n + j - 1, k * n + j - 1, k * n + j};
            for (int c = 0; c < 4; ++c) {
                corners[c] = ring[static_cast<size_t>(around[c])];
                cornerTexCoords[c] = textured ? side[static_cast<size_t>(around[c])] : -1;
            }
            model.AddPolygon(corners, {}, -1, textured ? std::span<const int>(cornerTexCoords) : std::span<const int>());
        }

    if (endCap)
        addCap(spineCount - 1);
    reader.SetWelding(false);
    reader.EndShape(VrmlShapeTransform::None);
}
