#pragma once

// The polygonal 3D model: a list of objects (triangle meshes with optional
// polylines) plus model-wide material and line-style tables, the model's and
// the default view's transform and box, and the scratch state the builder
// needs while a file loads. Every 3D reader fills one through the builder
// operations below; the 3D view, the renderers and the writers read it.
// The records themselves are in model/ModelObject.h.
//
// Index conventions: an object index addresses an element of one object's
// arrays; a reader-side number is what AddVertex, AddNormal and AddTexCoord
// return, counted from 0 in the open object whether or not the value was
// welded; the index maps translate the second into the first. -1 means none.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "model/Geometry.h"
#include "model/LineStyleIndex.h"
#include "model/MaterialIndex.h"
#include "model/Matrix.h"
#include "model/ModelObject.h"
#include "model/WeldTable.h"
#include "shell/DynArray.h"
#include "shell/OwningList.h"

class Curve;
class PolygonLoop;
enum class RingKind;

// Reader-side number -> object index for the open object.
struct IndexMap {
    DynArray<int> entries;  // capacity
    int count = 0;          // numbers handed out

    void Allocate(int capacity)
    {
        entries.SetSize(capacity);
        count = 0;
    }
    void Free()
    {
        entries.Free();
        count = 0;
    }
    // Hands out the next number, mapped to index.
    int Add(int index)
    {
        entries.GrowToIndex(count) = index;
        return count++;
    }
    bool Contains(int number) const { return number >= 0 && number < count; }
    // Only for numbers that Contains accepts.
    int operator[](int number) const { return entries[number]; }
    // The index of a number handed out and mapped to an element, else -1.
    int Find(int number) const { return Contains(number) ? entries[number] : -1; }
    // Forgets every number; a block grown past capacity shrinks back to it,
    // so a large object's map is not held while the object is closed.
    void Release(int capacity)
    {
        if (entries.Count() > capacity)
            entries.Resize(capacity);
        count = 0;
    }
};

// The number of direction bins of normal sharing: 180 polar by 360 azimuth degrees.
constexpr int NORMAL_BIN_COUNT = 64800;

// The bin (0 .. 64799) of a normal from its unnormalised x and y and its
// normalised z.
int NormalBin(double x, double y, double nz);

class PolygonData : public OwningListOf<ModelObject> {
public:
    PolygonData();
    ~PolygonData() override;

    // The finished objects, in the order EndObject appended them.
    OwningListOf<ModelObject>& Objects() { return *this; }
    const OwningListOf<ModelObject>& Objects() const { return *this; }

    // The first materialCount entries are valid. Readers change the table
    // only through AppendMaterial and FindOrAddMaterial, so that the index
    // of FindOrAddMaterial stays true.
    DynArray<Material> materials;
    DynArray<LineStyle> lineStyles;  // the first lineStyleCount entries are valid
    Matrix3x4 homeTransform;
    Box3d homeBox{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    Matrix3x4 viewTransform;
    Box3d viewBox{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    // Builder options, set by the reader after BeginLoad.
    uint8_t weldVertices = 0;
    uint8_t binNormals = 0;
    uint8_t weldTexCoords = 0;
    WeldTable vertexWeld{WeldTable::KIND_VERTICES};
    DynArray<int> normalBins;  // normal index per bin while a load runs, -1 empty
    WeldTable texCoordWeld{WeldTable::KIND_TEXCOORDS};
    int materialCount = 0;
    int lineStyleCount = 0;
    // The open object between BeginObject and EndObject; the model owns it, so
    // an abandoned load, the next BeginLoad and the destructor free it.
    std::unique_ptr<ModelObject> currentObject;
    int readerMaterial = -1;  // kept by a reader while it converts nested entities
    IndexMap vertexMap;    // -1 entries for skipped vertices
    IndexMap normalMap;    // -1 entries for degenerate normals
    IndexMap texCoordMap;
    DynArray<LineGroup> faceLoops;  // one per loop of the face being collected
    LineGroup* currentLoop = nullptr;  // receives polylines; null: they go to the open object
    int loopCount = 0;
    // Vertices since BeginLoad that AddVertex refused for their coordinates,
    // or that their object's transform carried out of range at EndLoad; the
    // reader warns of them once the load is done.
    int64_t skippedVertexCount = 0;

    // Deletes every listed object, empties the material table (releasing its
    // textures) and the line-style table, resets both transforms and sets
    // both boxes to the empty box. The open object is not touched.
    void Clear();

    // The builder, in calling order: Clear, BeginLoad, options, materials at any
    // time, then BeginObject, adds, EndObject per object, and EndLoad. With no
    // open object every add does nothing (numbers come back -1).
    void BeginLoad();
    int FindOrAddMaterial(const Material& material);
    int AppendMaterial(const Material& material);
    ModelObject* BeginObject();
    // A point with a coordinate that is not finite, or beyond a float's
    // range, is not stored: its number maps to -1, and every triangle,
    // polygon, polyline and face that names it is dropped.
    int AddVertex(double x, double y, double z, int material = -1);
    int AddVertexFrom(const Vec3d& point, int material = -1) { return AddVertex(point.x, point.y, point.z, material); }
    int AddNormal(double x, double y, double z);
    int AddTexCoord(float u, float v);
    // Sizes the open object for about this many more triangles of three new
    // corners each (the vertex numbers, the triangles, and for a closed
    // surface's half as many welded vertices the vertices and weld table),
    // for a reader that knows its count: a large load then grows nothing on
    // the way. Changes nothing the adds give.
    void ReserveTriangles(int64_t count);
    void AddTriangle(int v0, int v1, int v2, int n0 = -1, int n1 = -1, int n2 = -1, int material = -1, int t0 = -1,
                     int t1 = -1, int t2 = -1);
    // More than three corners are cut by ear clipping (model/PolygonLoop.h).
    // Empty normal or texture spans mean none.
    void AddPolygon(std::span<const int> vertices, std::span<const int> normals, int material,
                    std::span<const int> texCoords);
    void AddPolyline(std::span<const int> vertices, int material, double width, int flags);
    void AddPolylinePoints(std::span<const Vec3d> points, int material, double width, int flags);
    // Both tessellate with the settings' tessellationStep.
    void AddCurve(const Curve& curve, int material, bool reversed);
    void AddCurvePolygon(const Curve& curve, int material, bool reversed);
    void AddMesh(const MeshArrays& mesh, int material);
    void BeginFace();
    void BeginLoop();
    int EndLoop();
    // Faces with holes (model/FaceTriangulation.h).
    void TriangulateFace(int material);
    // One ring per collected loop, in the open object's positions.
    void BuildFaceLoops(DynArray<PolygonLoop>& rings) const;
    // Completes the given normals or smooths them with the settings' creaseAngle.
    void EndObject();
    void EndLoad();

private:
    void ResetObjectState();
    // Drops what only the adds read (vertex and texture maps and welds).
    void ReleaseAddScratch();
    // Drops what the close used (the normal map) and the welds' object.
    void ReleaseCloseScratch();
    // A loop of the collected face names a vertex AddVertex refused.
    bool FaceNamesSkippedVertex() const;
    void RemoveVerticesPlacedOutOfRange();
    void EnsureNormalBins();
    int FindOrAddLineStyle(int material, double width);
    // Ear-clips the ring into triangles of the open object.
    void AddRingTriangles(PolygonLoop& ring, int material, RingKind kind);

    std::vector<int> usedBins;  // bins the open or last object filled, reset by BeginObject
    MaterialIndex materialIndex;
    LineStyleIndex lineStyleIndex;
};
