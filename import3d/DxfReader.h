#pragma once

#include "model/ModelReader.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One entry of the LAYER table; its name (at most 255 bytes, compared as
// written) is the key it is filed under.
struct DxfLayer {
    std::string lineType;  // kept, not used
    int color = -1;        // a DXF colour number; negative: the layer is off
};

// What every entity may carry besides its geometry.
struct DxfEntityAttributes {
    char layer[256] = "";
    int material = -2;  // -2 not yet known, -1 not drawn, else a material of the model
    double thickness = 0.0;
};

// ASCII DXF drawings: the layer colours of the TABLES section and the faces,
// solids, lines, polylines (polyface and polygon meshes as faces), arcs,
// circles, ellipses and points of the ENTITIES section become one welded
// object; every other section, table and
// entity kind (INSERT among them, so no block is drawn) is skipped. Every
// error carries a line of the file text around the cursor. Scanner errors
// never end the load; a malformed value of a converted entity or a layer
// does, keeping what was read before, complete.
class DxfReader : public ModelReader {
public:
    DxfReader() : ModelReader(FILE_TYPE_DXF) {}

    bool Load(const std::string& path) override;
    // Logs the 20 bytes before the cursor, "<Error>" and the 10 bytes from
    // it (bytes outside 32..126 as '.') on a line of their own, then reports.
    bool Error(const std::string& text) override;

    // The first layer of that name; null for an empty name or none.
    const DxfLayer* FindLayer(std::string_view name) const;
    // The layer names read so far.
    int LayerCount() const { return static_cast<int>(layers.size()); }
    // The material of a colour number; numbers outside 0..255 are white (255).
    int MaterialFromColor(int color);
    // The end-of-entity rule: an unknown material comes from the entity's
    // layer when the table has it (-1 when the layer is off), else it is 0.
    int ResolveMaterial(DxfEntityAttributes& attributes);

private:
    // Thrown after a stop's message has been reported; the load catches it.
    struct Stop {};
    [[noreturn]] void StopWith(const char* message);

    // The buffer's scanner; the LINE entity's reader has the same name.
    using FileReader::ReadLine;

    bool AtEnd() const;
    void SkipValue();
    // The next value line (at most 255 bytes kept), upper-cased or not; false at the end of data.
    bool ReadValue(char* value);
    bool ReadUpperValue(char* value);
    // Skips pairs up to one with this code, whose value line is left; a code
    // line that is no integer is reported and skipped with its value.
    bool FindCode(int wanted);
    // Up to a code line that begins with "0" whose value, upper-cased, is
    // name; false at the end of data. Other lines are dropped one by one, or
    // with their value lines as pairs.
    bool SkipToCodeZero(const char* name, bool pairs);
    // The next "0"/"SECTION" pair, found line by line.
    bool FindSection();

    bool ReadSection();
    bool ReadTables();
    bool ReadTable();
    void ReadLayer();
    bool ReadEntities();
    bool SkipEntity();
    void ClearLayers();

    // A number, the rest of its line dropped; one that does not read stops the load.
    double ReadDoubleValue();
    int ReadIntValue();
    // Groups 8, 39 and 62; false for any other code, whose value is still unread.
    bool ReadCommonAttribute(int code, DxfEntityAttributes& attributes);
    void ReadLayerName(DxfEntityAttributes& attributes);
    // Groups 1n, 2n and 3n set the coordinates of points[n], n below count.
    bool ReadPointGroup(int code, Vec3d* points, int count);
    // An elliptical arc in the drawing plane, from start to end in radians.
    void AddArc(int material, const Vec3d& centre, const Vec3d& majorAxis, double ratio, double start, double end);

    // The corner groups 1n..3n of a face or solid with the common ones;
    // true when the fourth corner was given (any of 13, 23, 33).
    bool ReadCorners(Vec3d (&corners)[4], DxfEntityAttributes& attributes);
    void Read3dFace();
    void ReadSolid();
    void ReadLine();
    void ReadLwPolyline();
    void ReadPolyline();
    // A polyface's corner numbers from 1, negative before an invisible edge; 0 ends the face.
    using DxfFaceRecord = std::array<int, 4>;
    // Every point as a vertex, with its number.
    std::vector<int> AddMeshVertices(std::span<const Vec3d> points);
    // The faces of 3 or 4 corners; a record naming a vertex the mesh lacks
    // is dropped and counted, for one warning at the end of the load.
    void AddPolyface(std::span<const Vec3d> points, const std::vector<DxfFaceRecord>& faces, int material);
    // M rows of N vertices become the quads between them, closed as the flags
    // say where more than two rows or columns can close; only the points of
    // those quads join the model.
    void AddPolygonMesh(std::span<const Vec3d> points, int m, int n, int flags, int material);
    void ReadPoint();
    void ReadArc();
    void ReadCircle();
    void ReadEllipse();

    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    // The first record of each name: one node a layer, no second copy of the name.
    std::unordered_map<std::string, DxfLayer, NameHash, std::equal_to<>> layers;
    // Polyface face records of this load that named a vertex their mesh lacks.
    int64_t droppedFaces_ = 0;
};
