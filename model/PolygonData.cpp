/*
 * Turns what a file reader supplies into finished objects: adds go to one open object, and closing
 * it trims its arrays, settles its materials and normals and moves it to the model's list. Each
 * add of a vertex, normal or texture coordinate hands out a running number through an index map,
 * and triangles, polygons and polylines translate those numbers back, so welding, sharing and
 * refusal stay hidden from the reader. Polygons and faces become rings that are cut into
 * triangles, which pass through the same triangle add as the reader's own. Maps, weld tables and
 * normal bins are shared scratch, valid for the open object and emptied between objects. A load
 * must run from BeginLoad to EndLoad, which also drops vertices that an object's transform moves
 * out of range.
 */
#include "model/PolygonData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "model/Curve.h"
#include "model/FaceTriangulation.h"
#include "model/Normals.h"
#include "model/PolygonLoop.h"
#include "model/WorkCounter.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"

namespace {

// The entries each index map starts a load with, and the size it shrinks back to between objects,
// so small objects never grow a map and a large one does not leave its block behind.
constexpr int INDEX_MAP_CAPACITY = 10000;
// An object's first vertices and triangles are one triangle's worth: a file
// of many one-triangle parts then allocates each array once, exactly sized.
constexpr int FIRST_VERTEX_COUNT = 3;
constexpr int FIRST_TRIANGLE_COUNT = 1;
// Compared with the length before normalising, so a good direction scaled down to 1e-7 also counts
// as no normal.
constexpr double SHORTEST_NORMAL = 1e-6;
// Beyond a float's range a coordinate turns into inf in the float writers,
// and its squares overflow in the bounding cube and the normals.
constexpr double LARGEST_COORDINATE = std::numeric_limits<float>::max();

// False for NaN as well.
bool UsableCoordinate(double value)
{
    return std::fabs(value) <= LARGEST_COORDINATE;
}

// Per-vertex and per-triangle material entries that the builder has not
// written are -1 (no material), also those a growth or resize adds.
void FillFrom(DynArray<int>& entries, int first)
{
    for (int i = first; i < entries.Count(); ++i)
        entries[i] = -1;
}

// The array may start late: if vertex 5 is the first with a material, growing to index 5 sets the
// new entries to -1, and only then is entry 5 written. Entries 0 to 4 so read as no material.
void SetMaterialEntry(DynArray<int>& entries, int index, int value)
{
    if (index >= entries.Count()) {
        const int old = entries.Count();
        entries.GrowToIndex(index);
        FillFrom(entries, old);
    }
    entries[index] = value;
}

// When the count shrinks, the fill starts past the end and writes nothing; when it grows, the
// added entries become -1.
void ResizeMaterialEntries(DynArray<int>& entries, int count)
{
    const int old = entries.Count();
    entries.Resize(count);
    FillFrom(entries, old);
}

// True for an empty array, so callers test for emptiness before they read a common value from it.
bool AllEqual(const DynArray<int>& entries, int value)
{
    for (int entry : entries)
        if (entry != value)
            return false;
    return true;
}

// Spans longer than an int count cannot come from a file we can hold.
bool FitsCount(size_t size)
{
    return size <= static_cast<size_t>(INT_MAX);
}

} // namespace

// The polar angle comes from nz and the azimuth from x and y, combined as polar + 180 * azimuth.
// For example (0, 0, -1) gives polar 179 and azimuth 0, so bin 179. x and y may be unnormalised
// because they are divided by their own length here.
int NormalBin(double x, double y, double nz)
{
    int polar;
    // The ends are decided without acos, which gives NaN if rounding has carried nz just past 1 or
    // -1.
    if (nz <= -1.0)
        polar = 179;
    else if (nz >= 1.0)
        polar = 0;
    else
        polar = SaturateToInt(std::acos(nz) * DEGREES_PER_RADIAN - 1e-6);

    int azimuth = 0;
    // Near either pole the azimuth stays 0, so each cap is a single bin. This also keeps r clear
    // of zero in the divisions below.
    if (polar > 0 && polar < 179) {
        const double r = std::sqrt(x * x + y * y);
        // The four axis directions get fixed bins. On the negative x axis atan2 gives pi or -pi
        // depending on the sign of a zero y, which would put one direction at both ends of the
        // range; it is pinned to 0.
        const double s = y / r;
        const double c = x / r;
        if (s <= -1.0)
            azimuth = 89;
        else if (s >= 1.0)
            azimuth = 269;
        else if (c >= 1.0)
            azimuth = 179;
        else if (c <= -1.0)
            azimuth = 0;
        else
            azimuth = SaturateToInt((std::atan2(s, c) + std::numbers::pi) * DEGREES_PER_RADIAN - 1e-6);
    }
    // The clamp keeps the result a valid index into normalBins whatever the angles came to.
    const int64_t bin = static_cast<int64_t>(polar) + 180 * static_cast<int64_t>(azimuth);
    return static_cast<int>(std::clamp<int64_t>(bin, 0, NORMAL_BIN_COUNT - 1));
}

// ---- Lifecycle ----

PolygonData::PolygonData() = default;

PolygonData::~PolygonData()
{
    Clear();
}

// The open object is separate from the list and stays as it is.
void PolygonData::Clear()
{
    DeleteAll();
    materials.Free();  // a texture goes with the last material that names it
    // The index is emptied together with its table, so a later search cannot return the position
    // of an entry that is gone. The line styles follow the same rule.
    materialIndex.Clear();
    lineStyles.Free();
    lineStyleIndex.Clear();
    materialCount = 0;
    lineStyleCount = 0;
    homeTransform.SetIdentity();
    viewTransform.SetIdentity();
    homeBox = Box3d{};
    viewBox = Box3d{};
    skippedVertexCount = 0;
}

void PolygonData::ResetObjectState()
{
    ReleaseAddScratch();
    ReleaseCloseScratch();
}

// The weld tables point at the open object without owning it. Once that object is in the list it
// can be deleted at any time, so the pointers are dropped here.
void PolygonData::ReleaseCloseScratch()
{
    normalMap.Release(INDEX_MAP_CAPACITY);
    vertexWeld.source = nullptr;
    texCoordWeld.source = nullptr;
}

// Setting the map counts to 0 also makes the next object's numbers start from 0 again.
void PolygonData::ReleaseAddScratch()
{
    vertexMap.Release(INDEX_MAP_CAPACITY);
    texCoordMap.Release(INDEX_MAP_CAPACITY);
    vertexWeld.Clear();
    texCoordWeld.Clear();
}

// Does nothing when the table already has its full size, so bins filled for the open object
// survive repeated calls. A fresh table has no filled bins, hence the cleared list.
void PolygonData::EnsureNormalBins()
{
    if (normalBins.Count() == NORMAL_BIN_COUNT)
        return;
    normalBins.SetSize(NORMAL_BIN_COUNT);
    CountWork(NORMAL_BIN_COUNT);
    for (int& bin : normalBins)
        bin = -1;
    usedBins.clear();
}

// The options go back to 0 here, which is why a reader sets them after this call and not before.
void PolygonData::BeginLoad()
{
    weldVertices = 0;
    binNormals = 0;
    weldTexCoords = 0;
    materials.Free();
    materialIndex.Clear();
    lineStyles.Free();
    lineStyleIndex.Clear();
    materialCount = 0;
    lineStyleCount = 0;
    // An object left open by an abandoned load is discarded.
    BeginFace();
    currentObject.reset();
    ResetObjectState();
    readerMaterial = -1;
    skippedVertexCount = 0;
    vertexMap.Allocate(INDEX_MAP_CAPACITY);
    normalMap.Allocate(INDEX_MAP_CAPACITY);
    texCoordMap.Allocate(INDEX_MAP_CAPACITY);
    // Freed first because EnsureNormalBins leaves a full-sized table alone; this way every bin is
    // refilled with -1.
    normalBins.Free();
    EnsureNormalBins();
    // The tables were just emptied, so this grey gets index 0. EndObject relies on that when it
    // gives material 0 to an object that names none.
    FindOrAddMaterial(Material(0.5, 0.5, 0.5));
}

// The last object is closed first, since the range check walks only the listed objects. The tables
// are then cut to their counts, dropping spare room left by growth.
void PolygonData::EndLoad()
{
    EndObject();
    RemoveVerticesPlacedOutOfRange();
    vertexMap.Free();
    normalMap.Free();
    texCoordMap.Free();
    normalBins.Free();
    usedBins.clear();
    materials.Resize(materialCount);
    lineStyles.Resize(lineStyleCount);
}

// The object transforms are settled once the objects are closed: a vertex
// that its transform carries out of range goes, as AddVertex refuses one.
void PolygonData::RemoveVerticesPlacedOutOfRange()
{
    std::vector<uint8_t> removed;
    ModelObject* object = Objects().First();
    while (object) {
        // Read before the object can be deleted, because deleting it takes it out of the list.
        ModelObject* next = Objects().After(object);
        // Without a matrix the placement is the identity: nothing moves.
        if (object->transform.HasMatrix() && !(object->transform.Get() == Matrix3x4())) {
            const int count = object->UsableVertexCount();
            removed.assign(static_cast<size_t>(count), 0);
            bool any = false;
            for (int i = 0; i < count; ++i) {
                Vec3d placed;
                object->transform.Apply(placed, object->vertices[i]);
                // A stored coordinate can be in range and still leave it when placed: 1e38 under a
                // scale of 10 becomes 1e39, beyond a float's roughly 3.4e38.
                const bool out = !UsableCoordinate(placed.x) || !UsableCoordinate(placed.y) ||
                                 !UsableCoordinate(placed.z);
                removed[static_cast<size_t>(i)] = out;
                any = any || out;
            }
            CountWork(count);
            if (any) {
                skippedVertexCount += object->RemoveVertices(removed);
                if (object->vertexCount <= 0)
                    delete object;  // unlinks itself
            }
        }
        object = next;
    }
}

// ---- Materials and line styles ----

int PolygonData::FindOrAddMaterial(const Material& material)
{
    const int found = materialIndex.FindLast(materials, materialCount, material);
    return found >= 0 ? found : AppendMaterial(material);
}

// Adds an entry even if an equal one exists. The display colour is derived after the copy and
// replaces whatever the argument held: ambient 0.3 plus diffuse 0.9 is capped at 1.0 per channel.
int PolygonData::AppendMaterial(const Material& material)
{
    Material& slot = materials.GrowToIndex(materialCount);
    slot = material;
    slot.display.Set(std::min(1.0, material.ambient.x + material.diffuse.x),
                     std::min(1.0, material.ambient.y + material.diffuse.y),
                     std::min(1.0, material.ambient.z + material.diffuse.z));
    return materialCount++;
}

// A style is shared only when both material and width match; otherwise a new entry is appended and
// its index returned.
int PolygonData::FindOrAddLineStyle(int material, double width)
{
    const int found = lineStyleIndex.FindLast(lineStyles, lineStyleCount, material, width);
    if (found >= 0)
        return found;
    LineStyle& slot = lineStyles.GrowToIndex(lineStyleCount);
    slot.material = material;
    slot.width = width;
    return lineStyleCount++;
}

// ---- Objects ----

ModelObject* PolygonData::BeginObject()
{
    // An object still open is closed first, so a reader that starts the next one without EndObject
    // loses nothing.
    EndObject();
    EnsureNormalBins();
    // Only the bins the last object filled need emptying.
    CountWork(static_cast<int64_t>(usedBins.size()));
    for (int bin : usedBins)
        normalBins[bin] = -1;
    usedBins.clear();
    currentObject = std::make_unique<ModelObject>();
    ResetObjectState();
    // Set after the reset, which clears these pointers. The weld tables look up stored positions
    // through them.
    vertexWeld.source = currentObject.get();
    texCoordWeld.source = currentObject.get();
    // The builder keeps ownership. EndObject deletes the object if no vertex was added to it.
    return currentObject.get();
}

// Returns a reader-side number, not an object index. With welding on, adding A, B and A again
// returns 0, 1 and 2, which map to vertices 0, 1 and 0.
int PolygonData::AddVertex(double x, double y, double z, int material)
{
    if (!currentObject)
        return -1;
    if (!UsableCoordinate(x) || !UsableCoordinate(y) || !UsableCoordinate(z)) {
        // A refused point still takes a number, so the numbers of the points after it match the
        // reader's own count.
        ++skippedVertexCount;
        return vertexMap.Add(-1);
    }
    ModelObject& object = *currentObject;
    if (weldVertices) {
        const int found = vertexWeld.Find(x, y, z);
        if (found >= 0)
            return vertexMap.Add(found);
    }
    const int index = object.vertexCount;
    object.vertices.GrowToIndex(index, FIRST_VERTEX_COUNT).Set(x, y, z);
    // No material array exists until a vertex brings a material; from then on every new vertex
    // writes an entry, -1 if it has none.
    if (material >= 0 || !object.vertexMaterials.IsEmpty())
        SetMaterialEntry(object.vertexMaterials, index, material >= 0 ? material : -1);
    ++object.vertexCount;
    // Inserted only once the position is stored, because the table is given just the index and
    // reads the point from the object.
    if (weldVertices)
        vertexWeld.Insert(index);
    return vertexMap.Add(index);
}

void PolygonData::ReserveTriangles(int64_t count)
{
    // A count whose corners no int numbers is left to fail as it grows.
    if (!currentObject || count <= 0 || count > INT_MAX / 3)
        return;
    ModelObject& object = *currentObject;
    // Sums are taken in 64 bits so they cannot overflow. A total beyond an int is skipped, as is
    // one that would shrink the array; the used counts are not changed, only the room.
    const auto reserve = [](auto& entries, int64_t used, int64_t more) {
        const int64_t wanted = used + more;
        if (wanted <= INT_MAX && wanted > entries.Count())
            entries.Resize(static_cast<int>(wanted));
    };
    reserve(vertexMap.entries, vertexMap.count, 3 * count);
    reserve(object.triangles, object.triangleCount, count);
    // A closed surface has two vertices more than half its triangles, and a
    // sheet's border adds some: a little room keeps them from doubling the array.
    const int64_t vertices = count / 2 + count / 64 + 16;
    // For 12800 triangles this is 6400 + 200 + 16 = 6616 vertices, against the 6402 of a simple
    // closed surface. Without welding there can be more, and the array then grows as usual.
    reserve(object.vertices, object.vertexCount, vertices);
    if (weldVertices)
        vertexWeld.Reserve(static_cast<int>(std::min<int64_t>(object.vertexCount + vertices, INT_MAX)));
}

// Normalises the vector and returns its reader-side number. A degenerate one also takes a number,
// mapped to -1, so its corners count as having no normal.
int PolygonData::AddNormal(double x, double y, double z)
{
    if (!currentObject)
        return -1;
    const double length = std::sqrt(x * x + y * y + z * z);
    // Not finite (also an overflowing length) counts as degenerate, like a short one.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(length) ||
        length < SHORTEST_NORMAL)
        return normalMap.Add(-1);
    const double nx = x / length;
    const double ny = y / length;
    const double nz = z / length;
    // Without binning each usable normal gets its own entry, even if it repeats an earlier one.
    if (!binNormals)
        return normalMap.Add(currentObject->AddNormalRaw(nx, ny, nz));

    EnsureNormalBins();
    const int bin = NormalBin(x, y, nz);
    int& slot = normalBins[bin];
    if (slot < 0) {
        // The first normal of a bin stands for every later one in the object.
        slot = currentObject->AddNormalRaw(nx, ny, nz);
        usedBins.push_back(bin);
    }
    // A new number is handed out even when the bin is already filled, so sharing does not disturb
    // the reader's numbering.
    return normalMap.Add(slot);
}

int PolygonData::AddTexCoord(float u, float v)
{
    if (!currentObject)
        return -1;
    // A coordinate that is not finite names no place in the texture: the
    // triangles using it go untextured.
    if (!std::isfinite(u) || !std::isfinite(v))
        return texCoordMap.Add(-1);
    if (weldTexCoords) {
        // The table compares three coordinates; a texture pair passes 0 as the third.
        const int found = texCoordWeld.Find(u, v, 0.0);
        if (found >= 0)
            return texCoordMap.Add(found);
    }
    const int index = currentObject->AddTexCoordRaw(u, v);
    if (weldTexCoords)
        texCoordWeld.Insert(index);
    return texCoordMap.Add(index);
}

// Takes reader-side numbers and stores object indices. Readers, polygons, faces and meshes all end
// up here, so the checks below hold for every triangle the builder adds.
void PolygonData::AddTriangle(int v0, int v1, int v2, int n0, int n1, int n2, int material, int t0, int t1, int t2)
{
    if (!currentObject)
        return;
    const int a = vertexMap.Find(v0);
    const int b = vertexMap.Find(v1);
    const int c = vertexMap.Find(v2);
    // The mapped indices are compared, not the numbers: corners 0, 1 and 2 that welding mapped to
    // 0, 1 and 0 have collapsed to an edge and are dropped. A refused or unknown vertex gives -1
    // and drops the triangle too.
    if (a < 0 || b < 0 || c < 0 || a == b || b == c || a == c)
        return;

    ModelObject& object = *currentObject;
    const int index = object.triangleCount;
    Triangle& triangle = object.triangles.GrowToIndex(index, FIRST_TRIANGLE_COUNT);
    triangle = Triangle{};
    triangle.v0 = a;
    triangle.v1 = b;
    triangle.v2 = c;
    // Corners without a usable normal hold -1 until EndObject completes them.
    triangle.n0 = normalMap.Find(n0);
    triangle.n1 = normalMap.Find(n1);
    triangle.n2 = normalMap.Find(n2);
    if (material >= 0 || !object.triangleMaterials.IsEmpty())
        SetMaterialEntry(object.triangleMaterials, index, material >= 0 ? material : -1);
    // Texture is kept for all three corners or for none. The array first appears with a textured
    // triangle, so an object without texture never allocates it.
    if (texCoordMap.Find(t0) >= 0 && texCoordMap.Find(t1) >= 0 && texCoordMap.Find(t2) >= 0) {
        TriangleTexCoords& slot = object.triangleTexCoords.GrowToIndex(index);
        slot.t0 = texCoordMap[t0];
        slot.t1 = texCoordMap[t1];
        slot.t2 = texCoordMap[t2];
    } else if (index < object.triangleTexCoords.Count()) {
        // Growth may already have made room for this triangle, so its entry is cleared explicitly.
        object.triangleTexCoords[index] = TriangleTexCoords{};
    }
    ++object.triangleCount;
}

void PolygonData::AddPolygon(std::span<const int> vertices, std::span<const int> normals, int material,
                             std::span<const int> texCoords)
{
    if (!currentObject || vertices.size() <= 2 || vertices.size() > static_cast<size_t>(INT_MAX))
        return;
    // A span shorter than the corners, or empty, gives -1 for the rest.
    const auto cornerNormal = [&](size_t i) { return i < normals.size() ? normals[i] : -1; };
    const auto cornerTexCoord = [&](size_t i) { return i < texCoords.size() ? texCoords[i] : -1; };
    if (vertices.size() == 3) {
        AddTriangle(vertices[0], vertices[1], vertices[2], cornerNormal(0), cornerNormal(1), cornerNormal(2),
                    material, cornerTexCoord(0), cornerTexCoord(1), cornerTexCoord(2));
        return;
    }

    // The nodes carry reader-side numbers, because AddTriangle translates them after the cut.
    PolygonLoop ring;
    int lastObjectVertex = -1;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const int number = vertices[i];
        const int objectVertex = vertexMap.Find(number);
        if (objectVertex < 0)
            return;  // the whole polygon is dropped
        // Only neighbours are merged: corners mapping to 4, 4, 7, 9 leave 4, 7, 9. A ring may so
        // end up with fewer corners than were given.
        if (!ring.IsEmpty() && objectVertex == lastObjectVertex)
            continue;  // welded onto the previous corner
        auto node = std::make_unique<LoopNode>();
        node->vertex = number;
        node->point = currentObject->vertices.Get(objectVertex);
        const int normal = cornerNormal(i);
        // Only numbers never handed out are replaced here. The number of a degenerate normal
        // passes and becomes -1 in AddTriangle.
        node->normal = normalMap.Contains(normal) ? normal : -1;
        const int texCoord = cornerTexCoord(i);
        node->texCoord = texCoordMap.Contains(texCoord) ? texCoord : -1;
        ring.Append(std::move(node));
        lastObjectVertex = objectVertex;
    }

    Matrix3x4 basis;
    // The basis leads from the polygon's plane to space; its inverse brings the corners into plane
    // coordinates, where the cut works in two dimensions.
    ring.ComputePlaneBasis(basis);
    basis.Invert();
    ring.Project(basis);
    // Mirroring turns a ring of orientation -1 round in the plane, so the cut need not deal with
    // both directions. The nodes' vertex numbers are not touched.
    if (ring.Orientation() == -1)
        ring.MirrorV();
    AddRingTriangles(ring, material, RingKind::Polygon);
}

void PolygonData::AddRingTriangles(PolygonLoop& ring, int material, RingKind kind)
{
    std::vector<LoopTriangle> cut;
    TriangulatePolygon(ring, cut, kind);
    for (const LoopTriangle& t : cut)
        AddTriangle(t.vertex[0], t.vertex[1], t.vertex[2], t.normal[0], t.normal[1], t.normal[2], material,
                    t.texCoord[0], t.texCoord[1], t.texCoord[2]);
}

// Has two destinations. While a loop is being collected the line is stored there with reader-side
// numbers; otherwise it goes to the open object with object indices.
void PolygonData::AddPolyline(std::span<const int> vertices, int material, double width, int flags)
{
    if (!currentObject || vertices.empty() || !FitsCount(vertices.size()))
        return;
    // Into an object the numbers become object indices, so each must be one
    // handed out; a loop keeps them for BuildFaceLoops to check.
    if (!currentLoop) {
        for (int number : vertices)
            if (vertexMap.Find(number) < 0)
                return;
    }
    // Looked up only after the numbers are checked, so a polyline dropped above leaves no style in
    // the table.
    const int style = FindOrAddLineStyle(material, width);
    LineGroup* loop = currentLoop;
    ModelObject& object = *currentObject;
    PolyLine& line = loop ? loop->lines.GrowToIndex(loop->lineCount) : object.lines.GrowToIndex(object.lineCount);
    const int count = static_cast<int>(vertices.size());
    line.points.SetSize(count);
    for (int i = 0; i < count; ++i)
        line.points[i] = loop ? vertices[i] : vertexMap[vertices[i]];
    line.pointCount = count;
    line.lineStyle = style;
    line.flags = flags;
    if (loop)
        ++loop->lineCount;
    else
        ++object.lineCount;
}

// Every point is added as a vertex, welded if that is on. One refused point drops the whole
// polyline from an object, while the vertices already added stay.
void PolygonData::AddPolylinePoints(std::span<const Vec3d> points, int material, double width, int flags)
{
    if (!currentObject || points.empty() || !FitsCount(points.size()))
        return;
    std::vector<int> numbers;
    numbers.reserve(points.size());
    for (const Vec3d& point : points)
        numbers.push_back(AddVertex(point.x, point.y, point.z, -1));
    AddPolyline(numbers, material, width, flags);
}

// The direction is settled by the tessellation, so the polyline carries no reversed flag. While a
// loop is open, the curve becomes one of its edges.
void PolygonData::AddCurve(const Curve& curve, int material, bool reversed)
{
    if (!currentObject)
        return;
    DynArray<Vec3d> points;
    curve.Tessellate(points, 0.0, reversed, globalSettings.tessellationStep);
    AddPolylinePoints(std::span<const Vec3d>(points.Data(), static_cast<size_t>(points.Count())), material, 0.0,
                      0);
}

void PolygonData::AddCurvePolygon(const Curve& curve, int material, bool reversed)
{
    if (!currentObject)
        return;
    DynArray<Vec3d> points;
    curve.Tessellate(points, 0.0, reversed, globalSettings.tessellationStep);
    // The last point repeats the first.
    std::vector<int> numbers;
    // Five points of a closed curve give four corners. Writing i + 1 also copes with no points at
    // all, and AddPolygon ignores fewer than three corners.
    for (int i = 0; i + 1 < points.Count(); ++i)
        numbers.push_back(AddVertex(points[i].x, points[i].y, points[i].z, -1));
    AddPolygon(numbers, {}, material, {});
}

void PolygonData::AddMesh(const MeshArrays& mesh, int material)
{
    // Does nothing once the current face has a finished loop, until BeginFace clears the loops.
    if (!currentObject || loopCount > 0)
        return;
    // Numbers run on without gaps, even for refused elements, so mesh index 2 with a base of 8 is
    // number 10. The bases must be read before the adds.
    const int vertexBase = vertexMap.count;
    const int normalBase = normalMap.count;
    for (const Vec3d& vertex : mesh.vertices)
        AddVertex(vertex.x, vertex.y, vertex.z, -1);
    for (const Vec3f& normal : mesh.normals)
        AddNormal(normal.x, normal.y, normal.z);
    // Texture corners run parallel to the triangles; if the two counts differ, the whole mesh is
    // added without texture.
    const bool withTexCoords = mesh.triangleTexCoords.Count() == mesh.triangles.Count();
    const int texCoordBase = texCoordMap.count;
    if (withTexCoords)
        for (const Vec2f& texCoord : mesh.texCoords)
            AddTexCoord(texCoord.u, texCoord.v);

    // Only indices into the mesh's own arrays are offset: a corner outside its
    // vertices drops the triangle, other indices outside give -1.
    const auto offset = [](int index, int count, int base) {
        return index >= 0 && index < count ? base + index : -1;
    };
    const int vertexCount = mesh.vertices.Count();
    const int normalCount = mesh.normals.Count();
    const int texCoordCount = withTexCoords ? mesh.texCoords.Count() : 0;
    for (int i = 0; i < mesh.triangles.Count(); ++i) {
        const Triangle& t = mesh.triangles[i];
        const int v0 = offset(t.v0, vertexCount, vertexBase);
        const int v1 = offset(t.v1, vertexCount, vertexBase);
        const int v2 = offset(t.v2, vertexCount, vertexBase);
        if (v0 < 0 || v1 < 0 || v2 < 0)
            continue;
        const int n0 = offset(t.n0, normalCount, normalBase);
        const int n1 = offset(t.n1, normalCount, normalBase);
        const int n2 = offset(t.n2, normalCount, normalBase);
        if (withTexCoords) {
            const TriangleTexCoords& tt = mesh.triangleTexCoords[i];
            AddTriangle(v0, v1, v2, n0, n1, n2, material, offset(tt.t0, texCoordCount, texCoordBase),
                        offset(tt.t1, texCoordCount, texCoordBase), offset(tt.t2, texCoordCount, texCoordBase));
        } else {
            AddTriangle(v0, v1, v2, n0, n1, n2, material, -1, -1, -1);
        }
    }
}

// ---- Faces ----

void PolygonData::BeginFace()
{
    faceLoops.Free();
    loopCount = 0;
    currentLoop = nullptr;
}

void PolygonData::BeginLoop()
{
    // The slot is counted only by EndLoop, so a second BeginLoop without one starts the same loop
    // over. Growth may move the entries, hence the pointer is taken afresh each time.
    LineGroup& loop = faceLoops.GrowToIndex(loopCount);
    loop.lines.Free();
    loop.lineCount = 0;
    currentLoop = &loop;
}

int PolygonData::EndLoop()
{
    currentLoop = nullptr;
    if (loopCount < INT_MAX)
        ++loopCount;
    return loopCount;
}

// Strings the edges of each loop together into one ring of corners. Edges 0 1 2 and 2 3 0 give the
// numbers 0 1 2 2 3 0; the closing 0 is removed and the repeated 2 skipped, leaving 0 1 2 3.
void PolygonData::BuildFaceLoops(DynArray<PolygonLoop>& rings) const
{
    // Loops counted by EndLoop without a BeginLoop have no entry and would be
    // empty rings, which take no part: only the entries get rings.
    const int count = currentObject ? std::min(loopCount, faceLoops.Count()) : 0;
    rings.SetSize(count);
    const ModelObject* object = currentObject.get();
    for (int i = 0; i < count; ++i) {
        std::vector<int> numbers;
        {
            const LineGroup& loop = faceLoops[i];
            for (int l = 0; l < std::min(loop.lineCount, loop.lines.Count()); ++l) {
                const PolyLine& line = loop.lines[l];
                const int n = std::min(line.pointCount, line.points.Count());
                // A reversed edge is stored in its own direction and read backwards here, so that
                // it starts where the previous edge ended.
                if (line.flags & POLYLINE_REVERSED)
                    for (int j = n - 1; j >= 0; --j)
                        numbers.push_back(line.points[j]);
                else
                    for (int j = 0; j < n; ++j)
                        numbers.push_back(line.points[j]);
            }
        }
        // The last edge ends where the first began; a loop with a gap (an
        // edge that gave no points) ends elsewhere and keeps its last corner.
        // A last number that names no vertex goes as the closing point did.
        if (!numbers.empty()
            && (!vertexMap.Contains(numbers.back())
                || (vertexMap.Contains(numbers.front()) && vertexMap[numbers.front()] == vertexMap[numbers.back()])))
            numbers.pop_back();

        PolygonLoop& ring = rings[i];
        int lastObjectVertex = -1;
        for (int number : numbers) {
            if (!vertexMap.Contains(number))
                return;  // an invalid number ends the building of every ring
            const int objectVertex = vertexMap[number];
            // Compares object vertices, so the shared end of two edges is merged even when each
            // edge added it under its own number and welding joined them.
            if (!ring.IsEmpty() && objectVertex == lastObjectVertex)
                continue;
            auto node = std::make_unique<LoopNode>();
            node->vertex = number;
            node->point = object->vertices.Get(objectVertex);
            ring.Append(std::move(node));
            lastObjectVertex = objectVertex;
        }
    }
}

// Looks only for numbers that were handed out and map to -1; numbers never handed out are left to
// BuildFaceLoops. The whole face is then skipped, instead of being cut with a corner missing.
bool PolygonData::FaceNamesSkippedVertex() const
{
    const int count = std::min(loopCount, faceLoops.Count());
    for (int i = 0; i < count; ++i) {
        const LineGroup& loop = faceLoops[i];
        for (int l = 0; l < std::min(loop.lineCount, loop.lines.Count()); ++l) {
            const PolyLine& line = loop.lines[l];
            for (int j = 0; j < std::min(line.pointCount, line.points.Count()); ++j)
                if (vertexMap.Contains(line.points[j]) && vertexMap[line.points[j]] < 0)
                    return true;
        }
    }
    return false;
}

void PolygonData::TriangulateFace(int material)
{
    if (!currentObject || loopCount <= 0 || FaceNamesSkippedVertex())
        return;
    DynArray<PolygonLoop> rings;
    BuildFaceLoops(rings);
    if (rings.IsEmpty())
        return;
    // Bridging needs prepared rings and joins the holes into the first one, which is why only
    // rings[0] is cut. The collected loops stay until the next BeginFace or EndObject.
    PrepareFaceRings(rings);
    BridgeHoles(rings);
    AddRingTriangles(rings[0], material, RingKind::JoinedFace);
}

// ---- Closing ----

void PolygonData::EndObject()
{
    // Runs even without an open object, so a half-collected face cannot leak into the next one.
    BeginFace();
    if (!currentObject)
        return;
    ModelObject& object = *currentObject;
    // An object without vertices is discarded and never reaches the list, whatever else was added
    // to it.
    if (object.vertexCount <= 0) {
        currentObject.reset();
        ResetObjectState();
        return;
    }

    // Closing reads none of the add scratch: it goes before the arrays are
    // trimmed and the normals made, each of which allocates a large block.
    ReleaseAddScratch();
    object.vertices.Resize(object.vertexCount);
    object.texCoords.Resize(object.texCoordCount);
    object.triangles.Resize(object.triangleCount);
    object.lines.Resize(object.lineCount);
    // With texture coordinates present, every triangle gets an entry, also those after the last
    // textured one.
    if (object.texCoordCount > 0)
        object.triangleTexCoords.Resize(object.triangleCount);
    else
        object.triangleTexCoords.Free();

    // A material set on the object itself overrides those of its vertices and triangles.
    if (object.material >= 0) {
        object.vertexMaterials.Free();
        object.triangleMaterials.Free();
    } else {
        // Uniform materials collapse into the object's; none at all gives 0.
        int common = -1;
        bool uniform = true;
        // With no vertex materials and every triangle on 3, common becomes 3, the object takes it
        // and both arrays go. Triangles on 3 and -1, or vertices on 2 with triangles on 3, are not
        // uniform: the arrays stay and the object's material stays negative.
        if (!object.vertexMaterials.IsEmpty()) {
            ResizeMaterialEntries(object.vertexMaterials, object.vertexCount);
            common = object.vertexMaterials[0];
            uniform = AllEqual(object.vertexMaterials, common);
        }
        if (!object.triangleMaterials.IsEmpty())
            ResizeMaterialEntries(object.triangleMaterials, object.triangleCount);
        if (uniform && !object.triangleMaterials.IsEmpty()) {
            if (common < 0)
                common = object.triangleMaterials[0];
            uniform = AllEqual(object.triangleMaterials, common);
        }
        if (uniform) {
            object.vertexMaterials.Free();
            object.triangleMaterials.Free();
            object.material = common >= 0 ? common : 0;
        }
    }

    // Normals added while closing are shared by bin like the reader's.
    const NormalSink addNormal = [this](double x, double y, double z) {
        // AddNormal returns a number, but the closing functions store object indices, so it is
        // translated here; a degenerate normal comes out as -1.
        const int number = AddNormal(x, y, z);
        return normalMap.Find(number);
    };
    // The count covers stored normals only: if every given one was degenerate, the object is
    // smoothed as if it had none.
    if (object.normalCount > 0)
        CompleteGivenNormals(object, addNormal);
    else
        SmoothNormals(object, globalSettings.creaseAngle, addNormal);

    // Must follow the normals, since AddNormal needs the open object. Afterwards no object is open
    // and further adds do nothing.
    Append(std::move(currentObject));
    // The add scratch went before the close.
    ReleaseCloseScratch();
}
