// meshbench FAMILY SIZE...: builds one synthetic model through the PolygonData
// builder with vertex welding on and prints its vertex and triangle counts,
// its material count and a digest of every object's arrays and lines and of
// the material table, so that timing runs can compare the builder's speed on
// ordered and shuffled inputs and check that two builds made the same model.
// For the tests and benches only.
//
//   grid N              N x N points, the cells added row by row (4 corners, 2 triangles each)
//   grid-shuffled N     the same cells in a shuffled order
//   tube RINGS SIDES    rings of SIDES points along z, the cells ring by ring
//   path N              one polyline of N points along a monotone path
//   nan N               N vertices at NaN
//   colours N           N vertices with N distinct colours through FindOrAddMaterial
//   star N              one N-corner star polygon with random radii
//   holes N             a square face with N square holes in rows
//
// Status 1 on a usage error, else 0.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "model/PolygonData.h"

namespace {

constexpr unsigned SEED = 16;

// FNV-1a over the bytes of every value, in model order.
class Digest {
public:
    template <class T>
    void Add(const T& value)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes) {
            hash ^= b;
            hash *= 1099511628211ull;
        }
    }
    uint64_t Value() const { return hash; }

private:
    uint64_t hash = 14695981039346656037ull;
};

struct Cell {
    int i, j;
};

// Four corners welded through AddVertex, then the cell's two triangles.
void AddCell(PolygonData& model, const Vec3d (&corners)[4])
{
    int n[4];
    for (int k = 0; k < 4; ++k)
        n[k] = model.AddVertexFrom(corners[k]);
    model.AddTriangle(n[0], n[1], n[2]);
    model.AddTriangle(n[0], n[2], n[3]);
}

void Grid(PolygonData& model, int n, bool shuffled)
{
    std::vector<Cell> cells;
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i)
            cells.push_back({i, j});
    if (shuffled) {
        std::mt19937 random(SEED);
        std::shuffle(cells.begin(), cells.end(), random);
    }
    for (const Cell& c : cells) {
        const double x = c.i, y = c.j;
        const Vec3d corners[4] = {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}};
        AddCell(model, corners);
    }
}

void Tube(PolygonData& model, int rings, int sides)
{
    const auto at = [sides](int ring, int side) {
        const double a = 2 * std::numbers::pi * (side % sides) / sides;
        return Vec3d(std::cos(a), std::sin(a), ring * 0.1);
    };
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            const Vec3d corners[4] = {at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)};
            AddCell(model, corners);
        }
}

void Path(PolygonData& model, int n)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(i, 0.5 * i + std::sin(i * 0.01), 0.25 * i);
    model.AddPolylinePoints(points, 0, 0.0, 0);
}

void NotANumber(PolygonData& model, int n)
{
    const double nan = std::nan("");
    for (int i = 0; i < n; ++i)
        model.AddVertex(nan, nan, nan);
}

void Colours(PolygonData& model, int n)
{
    // Scattered positions, so that only the colours are ordered.
    std::mt19937 random(SEED);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < n; ++i) {
        const Material colour((i & 1023) / 1023.0, ((i >> 10) & 1023) / 1023.0, ((i >> 20) & 1023) / 1023.0);
        const int material = model.FindOrAddMaterial(colour);
        model.AddVertex(unit(random), unit(random), unit(random), material);
    }
}

void Star(PolygonData& model, int n)
{
    std::mt19937 random(SEED);
    std::uniform_real_distribution<double> radius(0.2, 1.0);
    std::vector<int> corners;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const double r = radius(random);
        corners.push_back(model.AddVertex(r * std::cos(a), r * std::sin(a), 0));
    }
    model.AddPolygon(corners, {}, 0, {});
}

void Holes(PolygonData& model, int n)
{
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
    const int rows = (n + columns - 1) / columns;
    const auto loop = [&model](const std::vector<Vec3d>& points) {
        std::vector<int> numbers;
        for (const Vec3d& p : points)
            numbers.push_back(model.AddVertexFrom(p));
        numbers.push_back(numbers.front());
        model.BeginLoop();
        model.AddPolyline(numbers, 0, 0.0, 0);
        model.EndLoop();
    };
    model.BeginFace();
    loop({{0, 0, 0}, {1.0 * columns, 0, 0}, {1.0 * columns, 1.0 * rows, 0}, {0, 1.0 * rows, 0}});
    for (int h = 0; h < n; ++h) {
        const double x = h % columns + 0.25, y = h / columns + 0.25;
        loop({{x, y, 0}, {x, y + 0.5, 0}, {x + 0.5, y + 0.5, 0}, {x + 0.5, y, 0}});  // clockwise
    }
    model.TriangulateFace(0);
}

int Size(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value > 0 && value <= 100000000 ? static_cast<int>(value) : -1;
}

int Usage()
{
    std::fprintf(stderr, "usage: meshbench grid|grid-shuffled|path|nan|colours|star|holes N\n"
                         "       meshbench tube RINGS SIDES\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string family = argv[1];
    const int n = Size(argv[2]);
    const int m = argc > 3 ? Size(argv[3]) : -1;
    if (n < 0 || (family == "tube") != (argc == 4) || argc > 4 || (family == "tube" && m < 0))
        return Usage();

    PolygonData model;
    model.BeginLoad();
    model.weldVertices = 1;
    model.BeginObject();
    if (family == "grid" || family == "grid-shuffled")
        Grid(model, n, family == "grid-shuffled");
    else if (family == "tube")
        Tube(model, n, m);
    else if (family == "path")
        Path(model, n);
    else if (family == "nan")
        NotANumber(model, n);
    else if (family == "colours")
        Colours(model, n);
    else if (family == "star")
        Star(model, n);
    else if (family == "holes")
        Holes(model, n);
    else
        return Usage();
    model.EndLoad();

    int64_t vertices = 0, triangles = 0;
    Digest digest;
    for (const ModelObject& object : model.Objects()) {
        vertices += object.vertexCount;
        triangles += object.triangleCount;
        for (const Vec3d& v : object.vertices)
            digest.Add(v);
        for (const Triangle& t : object.triangles)
            digest.Add(t);
        for (const Vec3f& normal : object.normals)
            digest.Add(normal);
        for (int material : object.vertexMaterials)
            digest.Add(material);
        for (int material : object.triangleMaterials)
            digest.Add(material);
        for (const Vec2f& uv : object.texCoords)
            digest.Add(uv);
        for (int i = 0; i < object.lineCount; ++i) {
            const PolyLine& line = object.lines[i];
            for (int k = 0; k < line.pointCount; ++k)
                digest.Add(line.points[k]);
            digest.Add(line.lineStyle);
            digest.Add(line.flags);
        }
        digest.Add(object.material);
    }
    for (int i = 0; i < model.materialCount; ++i) {
        const Material& material = model.materials[i];
        digest.Add(material.display);
        digest.Add(material.ComparedValues());
        digest.Add(material.flag);
    }
    std::printf("vertices %lld triangles %lld materials %d digest %016llx\n", static_cast<long long>(vertices),
                static_cast<long long>(triangles), model.materialCount,
                static_cast<unsigned long long>(digest.Value()));
    return 0;
}
