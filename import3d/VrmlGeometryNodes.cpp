#include "import3d/VrmlGeometryNodes.h"

#include "import3d/VrmlAppearanceNodes.h"
#include "import3d/VrmlReader.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace {

// The number a source entry (a point, normal or texture coordinate) got
// from the model, filled on first use. Keyed by the numbers a set uses,
// not a slot per entry: one huge list USE'd by many small sets costs each
// set only its index list.
class FirstUseMap {
public:
    explicit FirstUseMap(size_t expected) { numbers_.reserve(expected); }

    template <class Add>
    int Of(int64_t key, Add&& add)
    {
        auto [slot, added] = numbers_.try_emplace(key, -1);
        if (added)
            slot->second = add();
        return slot->second;
    }
    // -1 for a key not yet used.
    int Find(int64_t key) const
    {
        const auto slot = numbers_.find(key);
        return slot == numbers_.end() ? -1 : slot->second;
    }

private:
    std::unordered_map<int64_t, int> numbers_;
};

// The key of a point number: every number beyond the list reads the one
// origin, so they share a key.
constexpr int64_t ORIGIN_KEY = -1;

int64_t PointKey(int64_t index, size_t count)
{
    return index >= 0 && index < static_cast<int64_t>(count) ? index : ORIGIN_KEY;
}

Vec3f PointOf(const VrmlVec3fList& points, int64_t key)
{
    return key == ORIGIN_KEY ? Vec3f{} : points[static_cast<size_t>(key)];
}

double Component(const Vec3f& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

double BoxMin(const Box3d& box, int axis)
{
    return axis == 0 ? box.xmin : axis == 1 ? box.ymin : box.zmin;
}

double BoxExtent(const Box3d& box, int axis)
{
    return axis == 0 ? box.xmax - box.xmin : axis == 1 ? box.ymax - box.ymin : box.zmax - box.zmin;
}

struct BoxAxes {
    double size = 0.0;     // the largest extent
    int axes[3] = {0, 1, 2};  // by decreasing extent
};

BoxAxes AxesByExtent(const Box3d& box)
{
    BoxAxes result;
    // Stable, so that equal extents keep the lower axis first.
    std::stable_sort(std::begin(result.axes), std::end(result.axes),
                     [&](int a, int b) { return BoxExtent(box, a) > BoxExtent(box, b); });
    result.size = BoxExtent(box, result.axes[0]);
    return result;
}

Vec2f ProjectToTexCoord(const Vec3f& point, const Box3d& box, const BoxAxes& axes)
{
    // Points that all coincide span nothing: they all take (0, 0), not 0/0.
    const double size = axes.size > 0.0 ? axes.size : 1.0;
    const int s = axes.axes[0];
    const int t = axes.axes[1];
    return Vec2f{static_cast<float>((Component(point, s) - BoxMin(box, s)) / size),
                 static_cast<float>((Component(point, t) - BoxMin(box, t)) / size)};
}

// The bindings under which an item (a corner, a face or a line) takes the
// Material position of its own number, and those under which materialIndex
// names the position first.
struct BindingRule {
    int plain[2];
    int indexed[2];
};

constexpr BindingRule FACE_CORNERS{{VRML_PER_VERTEX, VRML_PER_VERTEX},
                                   {VRML_PER_VERTEX_INDEXED, VRML_PER_VERTEX_INDEXED}};
constexpr BindingRule FACES{{VRML_PER_PART, VRML_PER_FACE}, {VRML_PER_PART_INDEXED, VRML_PER_FACE_INDEXED}};
constexpr BindingRule LINE_POINTS{{VRML_PER_PART, VRML_PER_VERTEX}, {VRML_PER_PART_INDEXED, VRML_PER_VERTEX_INDEXED}};
constexpr BindingRule LINES{{VRML_PER_FACE, VRML_PER_FACE}, {VRML_PER_FACE_INDEXED, VRML_PER_FACE_INDEXED}};

bool Binds(const int (&bindings)[2], int binding)
{
    return binding == bindings[0] || binding == bindings[1];
}

// The materials of a face or line set's items: from its Color node by
// colorIndex, or from the current Material node by the binding.
class SetMaterials {
public:
    SetMaterials(VrmlReader& reader, VrmlNode* color, const VrmlInt32List& colorIndex,
                 const VrmlInt32List& materialIndex)
        : reader_(reader), color_(color), colorIndex_(colorIndex), materialIndex_(materialIndex),
          binding_(reader.MaterialBindingValue())
    {
        const VrmlColor* colors = VrmlNodeAs<VrmlColor>(color, VrmlNodeType::Color);
        colorCount_ = colors ? colors->color.size() : 0;
    }

    // The object's own material: with colours or a binding beyond OVERALL
    // the items decide; else the shape's material stays (BeginShape marked
    // Material position 0 used).
    void SetObjectMaterial(ModelObject& object) const
    {
        if (color_ || (binding_ != VRML_NO_BINDING && binding_ != VRML_KEYWORD_OTHER && binding_ != VRML_OVERALL))
            object.material = -1;
    }

    // Item i whose own number is n: colour colorIndex[i] (else n) when
    // colours are bound to such items, else the position the binding gives.
    int Of(size_t i, int64_t n, bool byColor, const BindingRule& rule)
    {
        if (byColor && color_)
            return ColorMaterialOf(i < colorIndex_.size() ? colorIndex_[i] : n);
        if (Binds(rule.plain, binding_))
            return reader_.TakePosition(n);
        if (Binds(rule.indexed, binding_))
            return reader_.TakePosition(i < materialIndex_.size() ? materialIndex_[i] : n);
        return -1;
    }

private:
    // Equal colour numbers give one material; numbers without a colour are black.
    int ColorMaterialOf(int64_t n)
    {
        const int64_t key = PointKey(n, colorCount_);
        return colorMaterials_.Of(key, [&] { return reader_.ColorMaterial(VrmlReader::ColorOf(color_, key)); });
    }

    VrmlReader& reader_;
    VrmlNode* color_;
    const VrmlInt32List& colorIndex_;
    const VrmlInt32List& materialIndex_;
    int binding_;
    size_t colorCount_ = 0;
    FirstUseMap colorMaterials_{0};
};

// The coordinates of a set: its coord node (applied first, which makes it
// current), else the current ones.
const VrmlCoordinate* SetCoordinates(VrmlReader& reader, VrmlNode* coord)
{
    if (coord)
        reader.ApplyNode(coord);
    return VrmlNodeAs<VrmlCoordinate>(coord ? coord : reader.CurrentCoordinates(), VrmlNodeType::Coordinate);
}

// Whether an index list holds anything to draw.
bool Begins(const VrmlInt32List& index)
{
    return !index.empty() && index.front() != -1;
}

// The entries that name a point: the polyline points of a line set.
int64_t PointEntries(const VrmlInt32List& coordIndex)
{
    return std::count_if(coordIndex.begin(), coordIndex.end(), [](int n) { return n >= 0; });
}

// The triangles of a face set's faces: k - 2 for a face of k >= 3 corners.
int64_t FaceTriangles(const VrmlInt32List& coordIndex)
{
    int64_t triangles = 0;
    int64_t corners = 0;
    for (size_t i = 0; i <= coordIndex.size(); ++i) {
        if (i < coordIndex.size() && coordIndex[i] >= 0) {
            ++corners;
            continue;
        }
        if (corners >= 3)
            triangles += corners - 2;
        corners = 0;
    }
    return triangles;
}

// Adds the point of every non-negative entry of coordIndex once, with the
// material of the entry where the point first occurs. The walk is counted
// as vertices before it starts.
void AddSetVertices(VrmlReader& reader, const VrmlVec3fList& points, const VrmlInt32List& coordIndex,
                    FirstUseMap& vertices, SetMaterials& materials, bool byColor, const BindingRule& rule)
{
    reader.Spend(VrmlItem::Vertices, static_cast<int64_t>(coordIndex.size()));
    for (size_t i = 0; i < coordIndex.size(); ++i) {
        const int index = coordIndex[i];
        if (index < 0)
            continue;
        vertices.Of(PointKey(index, points.size()), [&] {
            const Vec3f p = PointOf(points, PointKey(index, points.size()));
            return reader.model.AddVertex(p.x, p.y, p.z, materials.Of(i, index, byColor, rule));
        });
    }
}

int VertexOf(const FirstUseMap& vertices, int index, size_t pointCount)
{
    return vertices.Find(PointKey(index, pointCount));
}

}  // namespace

void VrmlCoordinate::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"point", VrmlFieldType::MFVec3f, &point}};
    ScanFields(fields);
}

void VrmlCoordinate::Apply()
{
    reader.SetCurrentCoordinates(this);
}

void VrmlNormal::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"vector", VrmlFieldType::MFVec3f, &vector}};
    ScanFields(fields);
}

void VrmlNormal::Apply()
{
    reader.traversal.normalNode = this;
}

void VrmlNormalBinding::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"value", VrmlFieldType::Keyword, &value}};
    ScanFields(fields);
}

void VrmlNormalBinding::Apply()
{
    reader.traversal.normalBindingNode = this;
}

void VrmlIndexedFaceSet::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"color", VrmlFieldType::SFNode, &color},
        {"coord", VrmlFieldType::SFNode, &coord},
        {"normal", VrmlFieldType::SFNode, &normal},
        {"texCoord", VrmlFieldType::SFNode, &texCoord},
        {"ccw", VrmlFieldType::SFBool, &ccw},
        {"colorIndex", VrmlFieldType::MFInt32, &colorIndex},
        {"materialIndex", VrmlFieldType::MFInt32, &materialIndex},
        {"colorPerVertex", VrmlFieldType::SFBool, &colorPerVertex},
        {"convex", VrmlFieldType::SFBool, &convex},
        {"coordIndex", VrmlFieldType::MFInt32, &coordIndex},
        {"creaseAngle", VrmlFieldType::SFFloat, &creaseAngle},
        {"normalIndex", VrmlFieldType::MFInt32, &normalIndex},
        {"normalPerVertex", VrmlFieldType::SFBool, &normalPerVertex},
        {"solid", VrmlFieldType::SFBool, &solid},
        {"texCoordIndex", VrmlFieldType::MFInt32, &texCoordIndex},
        {"textureCoordIndex", VrmlFieldType::MFInt32, &texCoordIndex},
    };
    ScanFields(fields);
}

namespace {

// The vertices, texture coordinates, normals and faces of a face set.
void AddFaces(const VrmlIndexedFaceSet& set, ModelObject& object, const VrmlVec3fList& points, SetMaterials& materials)
{
    VrmlReader& reader = set.reader;
    const VrmlInt32List& coordIndex = set.coordIndex;
    PolygonData& model = reader.model;
    // Only the positions of coordIndex are ever read from the other index
    // lists: walking no further keeps the work that of coordIndex.
    const size_t corners = coordIndex.size();
    FirstUseMap vertices(std::min(corners, points.size() + 1));
    AddSetVertices(reader, points, coordIndex, vertices, materials, set.colorPerVertex != 0, FACE_CORNERS);

    // Texture coordinates: given ones through textureTransform, else the
    // points projected onto the two longest sides of their box.
    std::vector<int> texCoordOf(corners, -1);
    if (set.texCoord)
        reader.ApplyNode(set.texCoord);
    const VrmlTextureCoordinate* source = VrmlNodeAs<VrmlTextureCoordinate>(
        set.texCoord ? set.texCoord : reader.traversal.textureCoordinateNode, VrmlNodeType::TextureCoordinate);
    const bool texturing = reader.ShapeTextured(object);
    if (source) {
        const VrmlInt32List& index = Begins(set.texCoordIndex) ? set.texCoordIndex : coordIndex;
        const size_t count = source->point.size();
        FirstUseMap texCoords(std::min({corners, index.size(), count}));
        for (size_t i = 0; i < corners && i < index.size(); ++i) {
            const int n = index[i];
            if (n < 0 || static_cast<size_t>(n) >= count)
                continue;
            texCoordOf[i] = texCoords.Of(n, [&] {
                const Vec2f& p = source->point[static_cast<size_t>(n)];
                return reader.AddTransformedTexCoord(p.u, p.v);
            });
        }
    } else if (texturing) {
        Box3d box;
        for (int n : coordIndex)
            if (n >= 0) {
                Vec3d p;
                p.SetFromVec3f(PointOf(points, PointKey(n, points.size())));
                box.Extend(p);
            }
        const BoxAxes axes = AxesByExtent(box);
        FirstUseMap texCoords(std::min(corners, points.size() + 1));
        for (size_t i = 0; i < corners; ++i) {
            if (coordIndex[i] < 0)
                continue;
            const int64_t key = PointKey(coordIndex[i], points.size());
            texCoordOf[i] = texCoords.Of(key, [&] {
                const Vec2f st = ProjectToTexCoord(PointOf(points, key), box, axes);
                return model.AddTexCoord(st.u, st.v);
            });
        }
    }

    // Normals by corner. A VRML 1.0 binding decides whether they are per
    // vertex (per-face normals are not used) and PER_VERTEX numbers the
    // corners in order; the node's own fields stay as read, so that each
    // use of a shared set sees the binding of its moment.
    bool perVertex = set.normalPerVertex != 0;
    bool cornerOrder = false;
    if (const VrmlNormalBinding* binding = reader.traversal.normalBindingNode) {
        perVertex = binding->value == VRML_KEYWORD_OTHER || binding->value == VRML_PER_VERTEX_INDEXED ||
                    binding->value == VRML_PER_VERTEX;
        cornerOrder = binding->value == VRML_PER_VERTEX;
    }
    std::vector<int> normalOf(corners, -1);
    const VrmlNormal* normals =
        VrmlNodeAs<VrmlNormal>(set.normal ? set.normal : reader.traversal.normalNode, VrmlNodeType::Normal);
    const bool normalsListed = cornerOrder ? coordIndex.front() >= 0 : Begins(set.normalIndex);
    const bool useNormals = normals && perVertex && normalsListed;
    if (useNormals) {
        const size_t count = normals->vector.size();
        FirstUseMap normalNumbers(std::min(corners, count));
        int64_t corner = 0;
        for (size_t i = 0; i < corners; ++i) {
            int64_t n = -1;
            if (cornerOrder)
                n = coordIndex[i] >= 0 ? corner++ : -1;
            else if (i < set.normalIndex.size())
                n = set.normalIndex[i];
            // A number beyond the list is no normal: the face goes without.
            if (n < 0 || n >= static_cast<int64_t>(count))
                continue;
            normalOf[i] = normalNumbers.Of(n, [&] {
                const Vec3f& v = normals->vector[static_cast<size_t>(n)];
                return model.AddNormal(v.x, v.y, v.z);
            });
        }
    }

    // Faces; the face number counts every separator, empty faces too.
    std::vector<int> faceVertices, faceNormals, faceTexCoords;
    bool faceHasNormals = true;
    size_t face = 0;
    auto addFace = [&] {
        if (faceVertices.size() >= 3) {
            const int material = materials.Of(face, static_cast<int64_t>(face), set.colorPerVertex == 0, FACES);
            reader.Spend(VrmlItem::Triangles, static_cast<int64_t>(faceVertices.size()) - 2);
            model.AddPolygon(faceVertices, useNormals && faceHasNormals ? std::span<const int>(faceNormals)
                                                                        : std::span<const int>(),
                             material, faceTexCoords);
        }
        faceVertices.clear();
        faceNormals.clear();
        faceTexCoords.clear();
        faceHasNormals = true;
    };
    for (size_t i = 0; i < corners; ++i) {
        if (coordIndex[i] < 0) {
            addFace();
            ++face;
            continue;
        }
        faceVertices.push_back(VertexOf(vertices, coordIndex[i], points.size()));
        faceTexCoords.push_back(texCoordOf[i]);
        faceNormals.push_back(normalOf[i]);
        if (normalOf[i] < 0)
            faceHasNormals = false;
    }
    addFace();
}

}  // namespace

void VrmlIndexedFaceSet::Apply()
{
    ModelObject* object = reader.BeginShape();
    if (reader.Measuring()) {
        if (SetCoordinates(reader, coord) && Begins(coordIndex)) {
            reader.SpendIndexWalk(static_cast<int64_t>(coordIndex.size()), PointEntries(coordIndex) > 0);
            reader.ApplyNode(texCoord);
            reader.Spend(VrmlItem::Triangles, FaceTriangles(coordIndex));
        }
        return;
    }
    SetMaterials materials(reader, color, colorIndex, materialIndex);
    materials.SetObjectMaterial(*object);
    reader.SetWelding(true);
    const VrmlCoordinate* coordinates = SetCoordinates(reader, coord);
    if (coordinates && Begins(coordIndex))
        AddFaces(*this, *object, coordinates->point, materials);
    reader.SetWelding(false);
    reader.EndShape(VrmlShapeTransform::VersionOne);
}

void VrmlIndexedLineSet::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"color", VrmlFieldType::SFNode, &color},
        {"coord", VrmlFieldType::SFNode, &coord},
        {"colorIndex", VrmlFieldType::MFInt32, &colorIndex},
        {"materialIndex", VrmlFieldType::MFInt32, &materialIndex},
        {"colorPerVertex", VrmlFieldType::SFBool, &colorPerVertex},
        {"coordIndex", VrmlFieldType::MFInt32, &coordIndex},
    };
    ScanFields(fields);
}

void VrmlPointSet::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"startIndex", VrmlFieldType::SFInt32, &startIndex},
        {"numPoints", VrmlFieldType::SFInt32, &numPoints},
        {"coord", VrmlFieldType::SFNode, &coord},
    };
    ScanFields(fields);
}


void VrmlIndexedLineSet::Apply()
{
    ModelObject* object = reader.BeginShape();
    if (reader.Measuring()) {
        if (SetCoordinates(reader, coord) && Begins(coordIndex)) {
            const int64_t points = PointEntries(coordIndex);
            reader.SpendIndexWalk(static_cast<int64_t>(coordIndex.size()), points > 0);
            reader.Spend(VrmlItem::PolylinePoints, points);
        }
        return;
    }
    PolygonData& model = reader.model;
    SetMaterials materials(reader, color, colorIndex, materialIndex);
    materials.SetObjectMaterial(*object);
    reader.SetWelding(true);
    const VrmlCoordinate* coordinates = SetCoordinates(reader, coord);
    if (coordinates && Begins(coordIndex)) {
        const VrmlVec3fList& points = coordinates->point;
        FirstUseMap vertices(std::min(coordIndex.size(), points.size() + 1));
        AddSetVertices(reader, points, coordIndex, vertices, materials, colorPerVertex != 0, LINE_POINTS);
        // Open polylines; the line number counts every separator.
        std::vector<int> line;
        size_t number = 0;
        auto addLine = [&] {
            if (!line.empty()) {
                const int material = materials.Of(number, static_cast<int64_t>(number), colorPerVertex == 0, LINES);
                reader.Spend(VrmlItem::PolylinePoints, static_cast<int64_t>(line.size()));
                model.AddPolyline(line, material, 0.0, 0);
            }
            line.clear();
        };
        for (int index : coordIndex) {
            if (index < 0) {
                addLine();
                ++number;
                continue;
            }
            line.push_back(VertexOf(vertices, index, points.size()));
        }
        addLine();
    }
    reader.SetWelding(false);
    reader.EndShape(VrmlShapeTransform::VersionOne);
}

void VrmlPointSet::Apply()
{
    ModelObject* object = reader.BeginShape();
    PolygonData& model = reader.model;
    const int binding = reader.MaterialBindingValue();
    const bool perPoint = binding == VRML_PER_PART || binding == VRML_PER_FACE || binding == VRML_PER_VERTEX;
    if (perPoint)
        object->material = -1;
    reader.SetWelding(true);
    if (const VrmlCoordinate* coordinates = SetCoordinates(reader, coord)) {
        const VrmlVec3fList& points = coordinates->point;
        const int64_t listed = static_cast<int64_t>(points.size());
        const int64_t start = startIndex;
        const int64_t count = numPoints >= 0 ? numPoints : listed - start;
        // No point past the list's end, and never more points than it
        // holds: numbers before its start all read point 0.
        const int64_t end = std::min(start + count, listed);
        const int64_t total = std::min(std::max<int64_t>(end - start, 0), listed);
        reader.Spend(VrmlItem::Vertices, total);
        if (reader.Measuring())
            return;
        for (int64_t k = start; k < start + total; ++k) {
            const Vec3f p = points[static_cast<size_t>(std::max<int64_t>(k, 0))];
            model.AddVertex(p.x, p.y, p.z, perPoint ? reader.TakePosition(k) : -1);
        }
    }
    reader.SetWelding(false);
    // A point set takes the current transform in either version.
    reader.EndShape(VrmlShapeTransform::Always);
}
