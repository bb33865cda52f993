#pragma once

// Value types that every layer may include; they live in model/ with the geometry.
// Plain geometry values: points, vectors and axis-aligned boxes, copied by value
// (and by block: every type here is standard layout and trivially copyable).

#include <span>
#include <type_traits>

// Screen pixels or plotter units.
struct IntPoint {
    int x = 0;
    int y = 0;

    void Assign(const IntPoint& other) { x = other.x; y = other.y; }
};

// Texture coordinates.
struct Vec2f {
    float u = 0.0f;
    float v = 0.0f;
};

// Normals and float points of reader arrays.
struct Vec3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    void Set(double newX, double newY, double newZ)
    {
        x = static_cast<float>(newX);
        y = static_cast<float>(newY);
        z = static_cast<float>(newZ);
    }
};

// Projected points and 2D directions.
struct Vec2d {
    double x = 0.0;
    double y = 0.0;

    // Counter-clockwise for positive angles; takes the sine first, then the cosine.
    void Rotate(double s, double c);
    // The zero vector is left unchanged.
    void Normalize();
};

// Vertices, directions and box corners.
struct Vec3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr Vec3d() = default;
    constexpr Vec3d(double newX, double newY, double newZ) : x(newX), y(newY), z(newZ) {}
    // Exact comparison (a NaN equals nothing).
    bool operator==(const Vec3d& other) const = default;
    // The vector from a to b (b - a), widened to double.
    Vec3d(const Vec3f& a, const Vec3f& b) { SetDifference(a, b); }

    void Set(double newX, double newY, double newZ) { x = newX; y = newY; z = newZ; }
    void SetFromVec3f(const Vec3f& v) { x = v.x; y = v.y; z = v.z; }
    void Assign(const Vec3d& v) { x = v.x; y = v.y; z = v.z; }
    // this = b - a (note the order).
    void SetDifference(const Vec3f& a, const Vec3f& b);

    double Dot(const Vec3d& v) const { return x * v.x + y * v.y + z * v.z; }
    double LengthSquared() const { return x * x + y * y + z * z; }
    void Negated(Vec3d& out) const { out.Set(-x, -y, -z); }
    void Scaled(Vec3d& out, double s) const { out.Set(x * s, y * s, z * s); }

    // Scales to length 1; the zero vector is left unchanged.
    void Normalize();
    // this = this x v.
    void CrossWith(const Vec3d& v);
    // this = a x b; a or b may be this vector.
    void SetCross(const Vec3d& a, const Vec3d& b);

    // Right-handed rotation about an axis through the origin. The axis need not be
    // unit length; a vector (nearly) parallel to it is left unchanged.
    void RotateAboutAxis(double axisX, double axisY, double axisZ, double angle);
    void RotateAboutAxis(const Vec3d& axis, double angle) { RotateAboutAxis(axis.x, axis.y, axis.z, angle); }
};

// Outcode bits of the segment clippers.
enum ClipOutcode {
    CLIP_ABOVE = 1, // y > ymax
    CLIP_RIGHT = 2, // x > xmax
    CLIP_BELOW = 4, // y < ymin
    CLIP_LEFT = 8,  // x < xmin
};

// Results of ClipSegment.
enum ClipResult {
    CLIP_INVISIBLE = -1, // nothing of the segment is inside (its points may have moved)
    CLIP_UNCHANGED = 0,  // wholly inside, untouched
    CLIP_CLIPPED = 1,    // the visible part is now in place
};

// Integer rectangle, bounds inclusive.
struct Box2i {
    int xmin = 0;
    int xmax = 0;
    int ymin = 0;
    int ymax = 0;

    void Clear() { xmin = xmax = ymin = ymax = 0; }
    bool operator==(const Box2i& other) const = default;
    // Bounds inclusive on both boxes.
    bool Overlaps(const Box2i& b) const { return xmax >= b.xmin && xmin <= b.xmax && ymax >= b.ymin && ymin <= b.ymax; }
    bool ContainsPoint(const IntPoint& p) const { return p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax; }
    // This box lies wholly in outer.
    bool Inside(const Box2i& outer) const
    {
        return xmin >= outer.xmin && xmax <= outer.xmax && ymin >= outer.ymin && ymax <= outer.ymax;
    }
    void Extend(const IntPoint& p);
    void SetFromPoints(const IntPoint& a, const IntPoint& b);

    int Outcode(const IntPoint& p) const;
    // Clips the segment first-second in place; returns a ClipResult.
    int ClipSegment(IntPoint& first, IntPoint& second) const;
    int ClipSegment(IntPoint (&segment)[2]) const { return ClipSegment(segment[0], segment[1]); }
    // Moves one end onto the box side its outcode names, by the slopes of the whole segment.
    void ClipEndpoint(IntPoint& p, int outcode, double xPerY, double yPerX) const;
};

// Double rectangle.
struct Box2d {
    double xmin = 0.0;
    double xmax = 0.0;
    double ymin = 0.0;
    double ymax = 0.0;

    void Extend(const Vec2d& p);
    void ExtendByVec2f(const Vec2f& p);
    void SetFromPoints(const Vec2d& a, const Vec2d& b);
    void SetFromTriangle(const Vec2d& a, const Vec2d& b, const Vec2d& c);

    int Outcode(const Vec2d& p) const;
    int ClipSegment(Vec2d& first, Vec2d& second) const;
    int ClipSegment(Vec2d (&segment)[2]) const { return ClipSegment(segment[0], segment[1]); }
    void ClipEndpoint(Vec2d& p, int outcode, double xPerY, double yPerX) const;
};

// Float box of projected triangles and edges.
struct Box3f {
    float xmin = 0.0f;
    float xmax = 0.0f;
    float ymin = 0.0f;
    float ymax = 0.0f;
    float zmin = 0.0f;
    float zmax = 0.0f;

    void Extend(const Vec3d& p);
    void SetFromPoints(const Vec3d& a, const Vec3d& b);
    void SetFromTriangle(const Vec3d& a, const Vec3d& b, const Vec3d& c);
};

// The bounds of an empty Box3d, so the first Extend sets both bounds of every axis.
// Degrees to radians: the settings give angles in degrees.
constexpr double RADIANS_PER_DEGREE = 0.017453292519943295;
constexpr double DEGREES_PER_RADIAN = 57.295779513082323;

constexpr double BOX3D_EMPTY_MIN = 1e38;
constexpr double BOX3D_EMPTY_MAX = -1e38;

// Bounding box of a model; starts empty.
struct Box3d {
    double xmin = BOX3D_EMPTY_MIN;
    double xmax = BOX3D_EMPTY_MAX;
    double ymin = BOX3D_EMPTY_MIN;
    double ymax = BOX3D_EMPTY_MAX;
    double zmin = BOX3D_EMPTY_MIN;
    double zmax = BOX3D_EMPTY_MAX;

    // Exact comparison of the six bounds.
    bool operator==(const Box3d& other) const = default;

    // All six bounds 0 (a point box at the origin, not the empty box), as a
    // model's boxes are before anything is loaded.
    void Clear() { xmin = xmax = ymin = ymax = zmin = zmax = 0.0; }
    void Extend(const Vec3d& p);
    // The empty box extended by every point; no points leave it empty.
    void SetFromPoints(std::span<const Vec3d> points);
};

static_assert(std::is_standard_layout_v<IntPoint> && std::is_trivially_copyable_v<IntPoint>);
static_assert(std::is_standard_layout_v<Vec2f> && std::is_trivially_copyable_v<Vec2f>);
static_assert(std::is_standard_layout_v<Vec3f> && std::is_trivially_copyable_v<Vec3f>);
static_assert(std::is_standard_layout_v<Vec2d> && std::is_trivially_copyable_v<Vec2d>);
static_assert(std::is_standard_layout_v<Vec3d> && std::is_trivially_copyable_v<Vec3d>);
static_assert(std::is_standard_layout_v<Box2i> && std::is_trivially_copyable_v<Box2i>);
static_assert(std::is_standard_layout_v<Box2d> && std::is_trivially_copyable_v<Box2d>);
static_assert(std::is_standard_layout_v<Box3f> && std::is_trivially_copyable_v<Box3f>);
static_assert(std::is_standard_layout_v<Box3d> && std::is_trivially_copyable_v<Box3d>);
static_assert(sizeof(Vec3d) == 3 * sizeof(double) && sizeof(Box3d) == 6 * sizeof(double));
static_assert(sizeof(Box2i) == 4 * sizeof(int) && sizeof(Box3f) == 6 * sizeof(float));
