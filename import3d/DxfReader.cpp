/*
 * Turns the code and value lines of a DXF text into polygons, polylines, curves and vertices of
 * the model. Load finds the first section and ReadSection sends each one on: TABLES fills the
 * layer map, ENTITIES picks a reader for each record by name. All of them move one shared cursor.
 * A record's reader starts just after the record's name and returns once the next code 0 line is
 * consumed, so its caller reads the next name at once. Layers have to be read before the entities
 * that take their colour from them. A value that does not read throws Stop, which Load catches.
 */
#include "import3d/DxfReader.h"

#include "model/EllipseCurve.h"
#include "shell/ColorTables.h"
#include "shell/DynArray.h"
#include "shell/FileTypeDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

namespace {

constexpr const char* NOT_DXF = "File is not a valid DXF file!";
constexpr const char* BAD_VALUE = "Bad value!";
// Value lines keep 255 bytes.
constexpr int VALUE_SIZE = 256;
// AtEnd looks for this byte under the cursor and compares no length, so the cursor must not be
// moved past it.
constexpr uint8_t END_BYTE = 0xFF;
// Colour 256 stands for the layer's colour.
constexpr int BY_LAYER = 256;
// ReadTables and ReadEntities both report on the 129th name they read and then count from 0 again.
constexpr int PROGRESS_STEP = 129;
constexpr int CONTEXT_BEFORE = 20;
constexpr int CONTEXT_AFTER = 10;
// An absolute distance in drawing units, tested on each axis by itself.
constexpr double SAME_CORNER = 1e-6;

// A polyface mesh's face record lists corner numbers; its position means nothing.
bool IsFaceRecord(int vertexFlags)
{
    // Flags 128 mark a face record; 192 (128 + 64) is a mesh vertex whose position counts, and 0
    // is a plain polyline vertex.
    return (vertexFlags & 128) != 0 && (vertexFlags & 64) == 0;
}

// Bit 1 of a polyline's flags; the others (line-type generation, 3D) leave it as it is.
int PolylineFlags(int dxfFlags)
{
    // Flags 129 give 1 and flags 128 give 0.
    return dxfFlags & 1;
}

// POLYLINE flags: a polyface lists its faces after its vertices; a polygon
// mesh is M rows of N vertices, closed in M by bit 1 and in N by bit 32.
constexpr int POLYFACE_MESH = 64;
constexpr int POLYGON_MESH = 16;
constexpr int CLOSED_IN_M = 1;
constexpr int CLOSED_IN_N = 32;

bool SameCorner(const Vec3d& a, const Vec3d& b)
{
    return std::fabs(a.x - b.x) < SAME_CORNER && std::fabs(a.y - b.y) < SAME_CORNER &&
           std::fabs(a.z - b.z) < SAME_CORNER;
}

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// The count ends the view, not the array's own size: an x whose y never came has grown the array
// but is no point. The span borrows the array's storage, so the array must not grow while it is in
// use.
std::span<const Vec3d> FirstPoints(const DynArray<Vec3d>& points, int count)
{
    return std::span<const Vec3d>(points.Data(), static_cast<size_t>(count));
}

}  // namespace

// ---- The load and its sections ----

bool DxfReader::Load(const std::string& path)
{
    LoadPlan plan;
    plan.pattern = LoadFailurePattern::FailKeepingModel;
    // With throwing off, a number that does not read comes back as false. FindCode can then pass
    // over it, while ReadIntValue and ReadDoubleValue turn it into a Stop.
    plan.throwOnError = false;
    plan.statisticsLead = "\r\n";
    plan.forceFinalReport = true;
    plan.openFailureText = NOT_DXF;
    // Kept outside the lambda, which returns true even after a stop so that the model is
    // completed; this flag is what makes Load return false then.
    bool stopped = false;
    const bool loaded = LoadModel(path, plan, [this, &stopped] {
        // Tested before the model is touched: a text without any section fails here and adds
        // nothing.
        if (!FindSection()) {
            Error(NOT_DXF);
            return false;
        }
        AppendInfo("\r\nFormat: Autodesk DXF");
        model.BeginLoad();
        model.weldVertices = 1;
        model.binNormals = 1;
        // White goes in ahead of any entity's colour; ResolveMaterial falls back on material 0
        // when neither the entity nor its layer gives one.
        model.FindOrAddMaterial(Material(1.0, 1.0, 1.0));
        model.BeginObject();
        // The count belongs to one load, so a reader used twice must not carry it over.
        droppedFaces_ = 0;
        // A stop keeps what was read, closed like a whole drawing; the load then fails.
        try {
            // A false here or from FindSection means that the data ran out. That ends the loop
            // without setting stopped, so a drawing that lacks its last ENDSEC is not failed for
            // it.
            while (ReadSection()) {
                ReportReadProgress();
                if (!FindSection())
                    break;
            }
        } catch (const Stop&) {
            stopped = true;
        } catch (...) {
            // Unlike Stop, whose message is already out, any other exception has to be reported
            // here.
            Error("Unknown parsing error!");
            stopped = true;
        }
        // One warning for the whole drawing, however many records were dropped.
        if (droppedFaces_ > 0)
            Warning("Polyface face records naming vertices beyond their mesh were dropped: " +
                    std::to_string(droppedFaces_) + ".");
        // Every load ends here once layers may have been read; the model's
        // last steps then run without them.
        ClearLayers();
        return true;
    });
    return loaded && !stopped;
}

bool DxfReader::Error(const std::string& text)
{
    // The excerpt is logged first, while the cursor still stands where the trouble was met.
    AppendInfo("\r\n" + CursorExcerpt(CONTEXT_BEFORE, CONTEXT_AFTER) + "\r\n");
    return ModelReader::Error(text);
}

// Stop carries no text, so the message has to be reported before the throw.
void DxfReader::StopWith(const char* message)
{
    Error(message);
    throw Stop{};
}

void DxfReader::ClearLayers()
{
    layers = decltype(layers)();  // gives back the buckets too
}

bool DxfReader::AtEnd() const
{
    return *cursor == END_BYTE;
}

void DxfReader::SkipValue()
{
    // A null buffer moves the cursor past the line and keeps nothing. After a number it drops what
    // is left of that number's line.
    ReadLine(nullptr, 0);
}

bool DxfReader::ReadValue(char* value)
{
    // The buffer must hold VALUE_SIZE bytes, as the callers' arrays and DxfEntityAttributes::layer
    // do.
    return ReadLine(value, VALUE_SIZE) != nullptr;
}

bool DxfReader::ReadUpperValue(char* value)
{
    if (!ReadValue(value))
        return false;
    UpperCase(value);
    return true;
}

// Codes and values alternate, and each turn of the loop consumes one whole pair. A value line that
// reads "0" is therefore not mistaken for code 0.
bool DxfReader::FindCode(int wanted)
{
    for (;;) {
        SkipBlanks();
        if (AtEnd())
            return false;
        int code = -1;
        const bool read = ReadInt(code);
        ReadLine(nullptr, 0);  // the rest of the code line
        // The read flag is tested as well, so a code line that failed to read cannot match,
        // whatever it left in code.
        if (read && code == wanted)
            return true;
        SkipValue();
    }
}

// Only the first character that is not blank decides. A line beginning with 0 has its next line
// taken as the value in both modes; the pairs flag settles whether other lines take their value
// with them.
bool DxfReader::SkipToCodeZero(const char* name, bool pairs)
{
    char value[VALUE_SIZE];
    for (;;) {
        const int first = SkipBlanks();
        if (AtEnd())
            return false;
        ++cursor;
        ReadLine(nullptr, 0);  // the rest of the line
        if (first == '0') {
            if (!ReadUpperValue(value))
                return false;
            if (std::strcmp(value, name) == 0)
                return true;
        } else if (pairs) {
            // Without this step a value such as "0" or "0.5" would be taken for a code 0 line.
            SkipValue();
        }
    }
}

bool DxfReader::FindSection()
{
    // Going by single lines lets the search recover when a stray line, not itself beginning with
    // 0, has put codes and values out of step.
    return SkipToCodeZero("SECTION", false);
}

// Each branch that succeeds has consumed the name ENDSEC, so the next FindSection starts behind
// this section.
bool DxfReader::ReadSection()
{
    char name[VALUE_SIZE];
    if (!FindCode(2) || !ReadUpperValue(name))
        return false;
    if (std::strcmp(name, "TABLES") == 0)
        return ReadTables();
    if (std::strcmp(name, "ENTITIES") == 0)
        return ReadEntities();
    return SkipToCodeZero("ENDSEC", true);
}

bool DxfReader::ReadTables()
{
    char value[VALUE_SIZE];
    // From here on value holds the latest name that followed a code 0.
    if (!FindCode(0) || !ReadUpperValue(value))
        return false;
    int items = 0;
    for (;;) {
        if (std::strcmp(value, "TABLE") == 0) {
            // ReadTable has already consumed the code 0 line after ENDTAB, so only names that are
            // neither TABLE nor ENDSEC need the FindCode below.
            if (!ReadTable())
                return false;
        } else if (std::strcmp(value, "ENDSEC") == 0) {
            return true;
        } else if (!FindCode(0)) {
            return false;
        }
        if (++items > PROGRESS_STEP - 1) {
            ReportReadProgress();
            items = 0;
        }
        if (!ReadUpperValue(value))
            return false;
    }
}

bool DxfReader::ReadTable()
{
    // The table's name is not compared: LAYER entries count in any table.
    char value[VALUE_SIZE];
    // The name is read only to get past it to the table's first record.
    if (!FindCode(2) || !ReadValue(value))
        return false;
    if (!FindCode(0) || !ReadUpperValue(value))
        return false;
    for (;;) {
        if (std::strcmp(value, "LAYER") == 0) {
            // No FindCode follows, because the code 0 line that ended the layer is consumed
            // already.
            ReadLayer();
        } else if (std::strcmp(value, "ENDTAB") == 0) {
            // Leaves the cursor on the next table's name, or on ENDSEC, for ReadTables to read.
            return FindCode(0);
        } else if (!FindCode(0)) {
            return false;
        }
        if (!ReadUpperValue(value))
            return false;
    }
}

void DxfReader::ReadLayer()
{
    std::string name;
    DxfLayer layer;
    char value[VALUE_SIZE];
    for (;;) {
        // A code line that is no integer throws, so a broken record cannot keep this loop running.
        // A layer is filed only at its closing code 0; one cut off by a stop is lost.
        switch (ReadIntValue()) {
        case 0:
            // A record without a name is never found, so it is not kept.
            if (!name.empty())
                layers.try_emplace(std::move(name), std::move(layer));
            return;
        case 2:
            if (!ReadValue(value))
                StopWith("No layer name!");
            name = value;
            break;
        case 6:
            if (!ReadValue(value))
                StopWith("No linetype name!");
            layer.lineType = value;
            break;
        case 62:
            // The sign is kept: ResolveMaterial takes a negative number as a layer that is off.
            layer.color = ReadIntValue();
            break;
        default:
            SkipValue();
            break;
        }
    }
}

const DxfLayer* DxfReader::FindLayer(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    // The map's transparent hash looks the view up without building a string. Upper and lower case
    // differ here, and the pointer returned stays valid until ClearLayers.
    const auto found = layers.find(name);
    return found == layers.end() ? nullptr : &found->second;
}

bool DxfReader::ReadEntities()
{
    using EntityReader = void (DxfReader::*)();
    struct EntityRow {
        const char* name;
        EntityReader read;
    };
    // Names are matched whole and in upper case. A new kind needs a row here and a reader that
    // returns only after consuming the next code 0 line, or the loop below would read a wrong line
    // as a name.
    static constexpr EntityRow ENTITY_READERS[] = {
        {"3DFACE", &DxfReader::Read3dFace},   {"ARC", &DxfReader::ReadArc},
        {"CIRCLE", &DxfReader::ReadCircle},   {"ELLIPSE", &DxfReader::ReadEllipse},
        {"LINE", &DxfReader::ReadLine},       {"LWPOLYLINE", &DxfReader::ReadLwPolyline},
        {"POINT", &DxfReader::ReadPoint},     {"POLYLINE", &DxfReader::ReadPolyline},
        {"SOLID", &DxfReader::ReadSolid},
    };

    if (!FindCode(0))
        return false;
    char name[VALUE_SIZE];
    int entities = 0;
    for (;;) {
        if (!ReadUpperValue(name))
            return false;
        if (++entities == PROGRESS_STEP) {
            ReportReadProgress();
            entities = 0;
        }
        if (std::strcmp(name, "ENDSEC") == 0)
            return true;
        const EntityRow* row = std::find_if(std::begin(ENTITY_READERS), std::end(ENTITY_READERS),
                                            [&name](const EntityRow& r) { return std::strcmp(r.name, name) == 0; });
        if (row != std::end(ENTITY_READERS)) {
            (this->*row->read)();
        } else if (!SkipEntity()) {
            // Every other kind (INSERT, TEXT, HATCH, SPLINE, ...) is skipped.
            return false;
        }
    }
}

bool DxfReader::SkipEntity()
{
    // Records that belong to a skipped entity, such as the ATTRIB and SEQEND after an INSERT,
    // match no row either and are skipped in turn.
    return FindCode(0);
}

// ---- Values and attributes ----

double DxfReader::ReadDoubleValue()
{
    double value = 0.0;
    if (!ReadDouble(value))
        StopWith(BAD_VALUE);
    SkipValue();  // the rest of the line
    return value;
}

// Reads codes as well as integer values. Dropping the rest of the line puts the cursor on the
// value after a code, and on the next code after a value.
int DxfReader::ReadIntValue()
{
    int value = 0;
    if (!ReadInt(value))
        StopWith(BAD_VALUE);
    SkipValue();
    return value;
}

void DxfReader::ReadLayerName(DxfEntityAttributes& attributes)
{
    if (!ReadValue(attributes.layer))
        StopWith("No layer name!");
}

bool DxfReader::ReadCommonAttribute(int code, DxfEntityAttributes& attributes)
{
    switch (code) {
    case 8:
        ReadLayerName(attributes);
        return true;
    case 39:
        attributes.thickness = ReadDoubleValue();
        return true;
    case 62: {
        const int color = ReadIntValue();
        // Colour 256 leaves the material unknown instead of asking the layer now, since the
        // layer's name (group 8) may still follow in the record.
        attributes.material = color == BY_LAYER ? -2 : MaterialFromColor(color);
        return true;
    }
    default:
        return false;
    }
}

bool DxfReader::ReadPointGroup(int code, Vec3d* points, int count)
{
    // Code 21 gives axis 1 and n 1, which is points[1].y.
    const int axis = code / 10 - 1;
    const int n = code % 10;
    // This is decided before anything is read, so a refused code still has its value waiting. Code
    // 39 gives axis 2 and n 9; the count refuses it, and it reaches ReadCommonAttribute as the
    // thickness.
    if (code < 10 || axis > 2 || n >= count)
        return false;
    const double value = ReadDoubleValue();
    Vec3d& point = points[n];
    (axis == 0 ? point.x : axis == 1 ? point.y : point.z) = value;
    return true;
}

int DxfReader::MaterialFromColor(int color)
{
    // The number becomes an index into the colour table, so it has to be in range first: -3 and
    // 300 both become 255.
    if (color < 0 || color > 255)
        color = 255;
    const UnitColor& c = IndexedColorTable()[static_cast<size_t>(color)];
    return model.FindOrAddMaterial(Material(c.r, c.g, c.b));
}

// The result is also stored in the attributes, so callers test the sign and then use
// attributes.material. With no colour of its own, an entity on a layer of colour 5 gets that
// colour's material, on one of colour -5 it gets -1, and on a layer the table lacks it gets 0.
int DxfReader::ResolveMaterial(DxfEntityAttributes& attributes)
{
    if (attributes.material == -2) {
        if (const DxfLayer* layer = FindLayer(attributes.layer))
            attributes.material = layer->color < 0 ? -1 : MaterialFromColor(layer->color);
    }
    if (attributes.material == -2)
        attributes.material = 0;
    return attributes.material;
}

// ---- The entities ----

bool DxfReader::ReadCorners(Vec3d (&corners)[4], DxfEntityAttributes& attributes)
{
    bool fourthGiven = false;
    // The entity readers share this loop: code 0 ends the record, a group that is known consumes
    // its own value, and the value of any other must be skipped or values would be read as codes.
    for (int code; (code = ReadIntValue()) != 0;) {
        if (ReadPointGroup(code, corners, 4))
            fourthGiven = fourthGiven || code % 10 == 3;
        else if (!ReadCommonAttribute(code, attributes))
            SkipValue();
    }
    return fourthGiven;
}

void DxfReader::Read3dFace()
{
    DxfEntityAttributes attributes;
    Vec3d corners[4];
    // Three corners given make a triangle, as for SOLID; so does a fourth on the third.
    const bool fourthGiven = ReadCorners(corners, attributes);
    const int n = fourthGiven && !SameCorner(corners[3], corners[2]) ? 4 : 3;
    if (ResolveMaterial(attributes) < 0)
        return;
    int numbers[4];
    // Vertices are added only after the layer test, so a face that is not drawn leaves none
    // behind.
    for (int i = 0; i < n; ++i)
        numbers[i] = model.AddVertexFrom(corners[i]);
    model.AddPolygon(std::span<const int>(numbers, static_cast<size_t>(n)), {}, attributes.material, {});
}

// With corners (0,0), (1,0), (0,1), (1,1) in the file, swapping the last two numbers gives (0,0),
// (1,0), (1,1), (0,1), an outline that does not cross itself.
void DxfReader::ReadSolid()
{
    DxfEntityAttributes attributes;
    Vec3d corners[4];
    const int n = ReadCorners(corners, attributes) ? 4 : 3;
    if (ResolveMaterial(attributes) < 0)
        return;
    int numbers[4];
    for (int i = 0; i < n; ++i)
        numbers[i] = model.AddVertexFrom(corners[i]);
    // A solid's corners run in a zigzag: 1, 2, 4, 3 go round.
    if (n == 4)
        std::swap(numbers[2], numbers[3]);
    model.AddPolygon(std::span<const int>(numbers, static_cast<size_t>(n)), {}, attributes.material, {});
}

void DxfReader::ReadLine()
{
    DxfEntityAttributes attributes;
    // Groups 10, 20, 30 fill the first end and 11, 21, 31 the second.
    Vec3d ends[2];
    for (int code; (code = ReadIntValue()) != 0;)
        if (!ReadPointGroup(code, ends, 2) && !ReadCommonAttribute(code, attributes))
            SkipValue();
    if (ResolveMaterial(attributes) >= 0)
        model.AddPolylinePoints(ends, attributes.material, attributes.thickness, 0);
}

void DxfReader::ReadLwPolyline()
{
    DxfEntityAttributes attributes;
    DynArray<Vec3d> points;
    // Counts finished points only. The groups 10, 20, 10, 20 give 2; a further 10 alone leaves it
    // at 2.
    int count = 0;
    int flags = 0;
    for (int code; (code = ReadIntValue()) != 0;) {
        // Codes 10 and 20 repeat for each point, so they are handled here; ReadPointGroup would
        // write every point over the first.
        if (code == 10) {
            points.GrowToIndex(count).x = ReadDoubleValue();
        } else if (code == 20) {
            // y ends a point; the next x starts another.
            points.GrowToIndex(count).y = ReadDoubleValue();
            ++count;
        } else if (code == 70) {
            flags = ReadIntValue();
        } else if (!ReadCommonAttribute(code, attributes)) {
            SkipValue();
        }
    }
    if (ResolveMaterial(attributes) >= 0)
        model.AddPolylinePoints(FirstPoints(points, count), attributes.material, attributes.thickness,
                                PolylineFlags(flags));
}

// A polyline spans several records: its header, one VERTEX for each point or face, and SEQEND.
// Everything is collected first and added at SEQEND, with the header's layer, colour and
// thickness.
void DxfReader::ReadPolyline()
{
    DxfEntityAttributes header;
    int flags = 0;
    int meshM = 0;  // groups 71 and 72 size a polygon mesh; a polyface's are counts we do not need
    int meshN = 0;
    for (int code; (code = ReadIntValue()) != 0;) {
        if (code == 70)
            flags = ReadIntValue();
        else if (code == 71)
            meshM = ReadIntValue();
        else if (code == 72)
            meshN = ReadIntValue();
        else if (!ReadCommonAttribute(code, header))
            SkipValue();  // the header's own position among them
    }
    const bool polyface = (flags & POLYFACE_MESH) != 0;

    DynArray<Vec3d> points;
    int count = 0;
    std::vector<DxfFaceRecord> faces;
    char name[VALUE_SIZE];
    for (;;) {
        if (!ReadUpperValue(name))
            StopWith("Code without entity!");
        if (std::strcmp(name, "VERTEX") == 0) {
            // A vertex's own layer, thickness and colour are read and not used.
            DxfEntityAttributes vertex;
            Vec3d position;
            int vertexFlags = 0;
            // Zeros mark unused corners, so a record that gives only 71 to 73 ends as a triangle.
            DxfFaceRecord corners{};
            for (int code; (code = ReadIntValue()) != 0;) {
                if (code == 70)
                    vertexFlags = ReadIntValue();
                else if (code >= 71 && code <= 74)
                    corners[static_cast<size_t>(code - 71)] = ReadIntValue();
                else if (!ReadPointGroup(code, &position, 1) && !ReadCommonAttribute(code, vertex))
                    SkipValue();
            }
            // Only real positions are counted, because face records and mesh rows refer to
            // vertices by their place in this list. A face record in a polyline that is no
            // polyface is dropped.
            if (!IsFaceRecord(vertexFlags))
                points.GrowToIndex(count++) = position;
            else if (polyface)
                faces.push_back(corners);
        } else if (std::strcmp(name, "SEQEND") == 0) {
            // Consumed before the layer test, so a polyline that is not drawn also leaves the
            // cursor on the next name. The result needs no test: at the end of the data
            // ReadEntities fails on its next name, and this polyline is still added.
            FindCode(0);
            if (ResolveMaterial(header) < 0)
                return;
            // The array no longer grows from here on, so the view stays valid.
            const std::span<const Vec3d> held = FirstPoints(points, count);
            if (polyface)
                AddPolyface(held, faces, header.material);
            else if (flags & POLYGON_MESH)
                AddPolygonMesh(held, meshM, meshN, flags, header.material);
            else
                model.AddPolylinePoints(held, header.material, header.thickness, PolylineFlags(flags));
            return;
        } else if (!FindCode(0)) {
            // Other records among the vertices are passed over. Data that ends before SEQEND stops
            // the load, and the points collected here do not reach the model.
            StopWith("No end of vertex sequence in polyline!");
        }
    }
}

// Entry i holds the model's number for point i, so faces can be built from places in the list
// whatever numbers the model gave out.
std::vector<int> DxfReader::AddMeshVertices(std::span<const Vec3d> points)
{
    std::vector<int> numbers;
    numbers.reserve(points.size());
    for (const Vec3d& p : points)
        numbers.push_back(model.AddVertexFrom(p));
    return numbers;
}

void DxfReader::AddPolyface(std::span<const Vec3d> points, const std::vector<DxfFaceRecord>& faces, int material)
{
    const std::vector<int> numbers = AddMeshVertices(points);
    const int64_t held = static_cast<int64_t>(numbers.size());
    for (const DxfFaceRecord& face : faces) {
        int corners[4];
        int n = 0;
        bool beyond = false;
        // A record 1, -2, 3, 0 takes numbers[0], numbers[1] and numbers[2] and ends with n = 3.
        // The sign is turned in 64 bits because the lowest int has no positive counterpart.
        for (const int index : face) {
            if (index == 0)
                break;
            // A negative number only hides the edge that starts there.
            const int64_t at = index < 0 ? -static_cast<int64_t>(index) : index;
            if (at > held) {
                beyond = true;
                break;
            }
            corners[n++] = numbers[static_cast<size_t>(at - 1)];
        }
        // A face that names a missing vertex is dropped whole rather than drawn with fewer
        // corners. One with fewer than three corners is left out without being counted.
        if (beyond)
            ++droppedFaces_;
        else if (n >= 3)
            model.AddPolygon(std::span<const int>(corners, static_cast<size_t>(n)), {}, material, {});
    }
}

// A mesh of 4 x 3 vertices gives 3 x 2 = 6 quads when open and 4 x 3 = 12 when closed both ways.
void DxfReader::AddPolygonMesh(std::span<const Vec3d> points, int m, int n, int flags, int material)
{
    const int64_t held = static_cast<int64_t>(points.size());
    // The sizes come from the file, so they are held in 64 bits, where the product of two ints
    // cannot overflow.
    int64_t rows = m;
    const int64_t columns = n;
    bool closedM = (flags & CLOSED_IN_M) != 0;
    if (rows < 2 || columns < 2) {
        Warning("A polygon mesh of " + std::to_string(m) + " x " + std::to_string(n) + " vertices has no faces.");
        return;
    }
    if (rows * columns != held) {
        Warning("A polygon mesh of " + std::to_string(m) + " x " + std::to_string(n) + " vertices holds " +
                std::to_string(held) + "; the whole rows are drawn.");
        // Only rows that are all there make faces; one cut short cannot close the mesh.
        if (held < rows * columns) {
            // For 4 x 3 with 10 points held, 3 rows remain: 9 points are used, the tenth is left
            // out, and 2 x 2 quads are drawn.
            rows = held / columns;
            closedM = false;
        }
    }
    // Closing two rows or two columns would add their quads again, turned round.
    closedM = closedM && rows > 2;
    const bool closedN = (flags & CLOSED_IN_N) != 0 && columns > 2;
    const int64_t quadRows = closedM ? rows : rows - 1;
    const int64_t quadColumns = closedN ? columns : columns - 1;
    // Only the points of the faces join the model: strays would widen its box.
    if (quadRows < 1)
        return;
    // The product is at most held here: a short mesh has had its rows cut, and surplus points at
    // the end are left out.
    const std::vector<int> numbers = AddMeshVertices(points.first(static_cast<size_t>(rows * columns)));
    // The remainders lead the row or column after the last back to the first; that happens only in
    // a closed direction.
    auto at = [&](int64_t row, int64_t column) {
        return numbers[static_cast<size_t>(row % rows * columns + column % columns)];
    };
    for (int64_t i = 0; i < quadRows; ++i)
        for (int64_t j = 0; j < quadColumns; ++j) {
            // The corners go round the quad, along row i and back along row i + 1.
            const int quad[4] = {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)};
            model.AddPolygon(quad, {}, material, {});
        }
}

void DxfReader::ReadPoint()
{
    DxfEntityAttributes attributes;
    Vec3d position;
    for (int code; (code = ReadIntValue()) != 0;)
        if (!ReadPointGroup(code, &position, 1) && !ReadCommonAttribute(code, attributes))
            SkipValue();
    // A lone vertex, drawn in its own material.
    if (ResolveMaterial(attributes) >= 0)
        model.AddVertexFrom(position, attributes.material);
}

// Circles and arcs are ellipses of ratio 1 whose major axis is the radius along x, so angle 0
// points along +x. The axis is a vector from the centre, not a point of the drawing.
void DxfReader::AddArc(int material, const Vec3d& centre, const Vec3d& majorAxis, double ratio, double start,
                       double end)
{
    EllipseCurve curve;
    curve.Set(centre, Vec3d(0.0, 0.0, 1.0), majorAxis, ratio);
    curve.startAngle = start;
    curve.endAngle = end;
    model.AddCurve(curve, material, false);
}

void DxfReader::ReadArc()
{
    DxfEntityAttributes attributes;
    Vec3d centre;
    double radius = 1.0;
    double start = 0.0;
    double end = 0.0;
    for (int code; (code = ReadIntValue()) != 0;) {
        if (code == 40)
            radius = ReadDoubleValue();
        else if (code == 50)
            start = ReadDoubleValue();
        else if (code == 51)
            end = ReadDoubleValue();
        else if (!ReadPointGroup(code, &centre, 1) && !ReadCommonAttribute(code, attributes))
            SkipValue();
    }
    // Groups 50 and 51 are in degrees, so 90 is passed on as pi / 2.
    if (ResolveMaterial(attributes) >= 0)
        AddArc(attributes.material, centre, Vec3d(radius, 0.0, 0.0), 1.0, Radians(start), Radians(end));
}

void DxfReader::ReadCircle()
{
    DxfEntityAttributes attributes;
    Vec3d centre;
    double radius = 1.0;
    for (int code; (code = ReadIntValue()) != 0;) {
        if (code == 40)
            radius = ReadDoubleValue();
        else if (!ReadPointGroup(code, &centre, 1) && !ReadCommonAttribute(code, attributes))
            SkipValue();
    }
    // From -pi to pi is one full turn.
    if (ResolveMaterial(attributes) >= 0)
        AddArc(attributes.material, centre, Vec3d(radius, 0.0, 0.0), 1.0, -std::numbers::pi, std::numbers::pi);
}

void DxfReader::ReadEllipse()
{
    DxfEntityAttributes attributes;
    Vec3d points[2];  // the centre, then the major axis's end relative to it
    double ratio = 1.0;
    double start = 0.0;
    // Without groups 41 and 42 the ellipse is whole. Their values are radians already, so they are
    // not converted as an ARC's are.
    double end = 2.0 * std::numbers::pi;
    for (int code; (code = ReadIntValue()) != 0;) {
        // Group 40 is the ratio of the minor to the major axis here, where ARC and CIRCLE have
        // their radius.
        if (code == 40)
            ratio = ReadDoubleValue();
        else if (code == 41)
            start = ReadDoubleValue();
        else if (code == 42)
            end = ReadDoubleValue();
        else if (!ReadPointGroup(code, points, 2) && !ReadCommonAttribute(code, attributes))
            SkipValue();
    }
    if (ResolveMaterial(attributes) >= 0)
        AddArc(attributes.material, points[0], points[1], ratio, start, end);
}
