/*
 * Loads a VRML file in three steps: ReadNode parses the text into nodes_, Measure applies the root
 * nodes without building shapes, and Build applies them again to fill model. Both passes run the
 * same Apply methods and charge their work to spent_, which fails the load once a limit is passed.
 * The traversal state carries the current coordinates, material and transforms from one node to
 * the next, and is reset between the passes. nodes_ owns the nodes; the name tables, protos_ and
 * the traversal only point at them. Load drives the whole sequence, and buildPending lets Build
 * run once for each load.
 */
#include "import3d/VrmlReader.h"

#include "import3d/VrmlAppearanceNodes.h"
#include "import3d/VrmlField.h"
#include "import3d/VrmlGeneratedNodes.h"
#include "import3d/VrmlGeometryNodes.h"
#include "import3d/VrmlGroupNodes.h"
#include "import3d/VrmlPrimitiveNodes.h"
#include "import3d/VrmlProto.h"
#include "import3d/VrmlSceneNodes.h"
#include "model/ModelStatistics.h"
#include "model/WorkCounter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

namespace {

struct NodeKeyword {
    const char* word;
    VrmlNodeType type;
};

// Searched from the first row, exactly; VRML 1.0 names share the class of
// their VRML 2.0 counterparts.
constexpr std::array<NodeKeyword, 43> NODE_KEYWORDS = {{
    {"Anchor", VrmlNodeType::Anchor},
    {"Appearance", VrmlNodeType::Appearance},
    {"Billboard", VrmlNodeType::Billboard},
    {"Box", VrmlNodeType::Box},
    {"Collision", VrmlNodeType::Collision},
    {"Color", VrmlNodeType::Color},
    {"Cone", VrmlNodeType::Cone},
    {"Coordinate", VrmlNodeType::Coordinate},
    {"Coordinate3", VrmlNodeType::Coordinate},
    {"Cube", VrmlNodeType::Cube},
    {"Cylinder", VrmlNodeType::Cylinder},
    {"ElevationGrid", VrmlNodeType::ElevationGrid},
    {"Extrusion", VrmlNodeType::Extrusion},
    {"Group", VrmlNodeType::Group},
    {"ImageTexture", VrmlNodeType::ImageTexture},
    {"IndexedFaceSet", VrmlNodeType::IndexedFaceSet},
    {"IndexedLineSet", VrmlNodeType::IndexedLineSet},
    {"Info", VrmlNodeType::Info},
    {"Material", VrmlNodeType::Material},
    {"MaterialBinding", VrmlNodeType::MaterialBinding},
    {"MatrixTransform", VrmlNodeType::MatrixTransform},
    {"Normal", VrmlNodeType::Normal},
    {"NormalBinding", VrmlNodeType::NormalBinding},
    {"PixelTexture", VrmlNodeType::PixelTexture},
    {"PointSet", VrmlNodeType::PointSet},
    {"Rotation", VrmlNodeType::Rotation},
    {"Scale", VrmlNodeType::Scale},
    {"Separator", VrmlNodeType::Separator},
    {"Shape", VrmlNodeType::Shape},
    {"Sphere", VrmlNodeType::Sphere},
    {"Switch", VrmlNodeType::Switch},
    {"Texture2", VrmlNodeType::Texture2},
    {"TextureCoordinate", VrmlNodeType::TextureCoordinate},
    {"TextureCoordinate2", VrmlNodeType::TextureCoordinate},
    {"TextureTransform", VrmlNodeType::TextureTransform},
    {"Texture2Transform", VrmlNodeType::TextureTransform},
    {"Transform", VrmlNodeType::Transform},
    {"TransformSeparator", VrmlNodeType::TransformSeparator},
    {"Translation", VrmlNodeType::Translation},
    {"Viewpoint", VrmlNodeType::Viewpoint},
    {"WorldInfo", VrmlNodeType::WorldInfo},
    {"WWWAnchor", VrmlNodeType::WWWAnchor},
    {"PROTO", VrmlNodeType::Proto},
}};

// The match is case-sensitive. On Unknown, ReadNode goes on to look for a PROTO of that name, so a
// built-in keyword wins over a declaration with the same name.
VrmlNodeType KeywordType(const std::string& word)
{
    for (const NodeKeyword& row : NODE_KEYWORDS)
        if (word == row.word)
            return row.type;
    return VrmlNodeType::Unknown;
}

// Kept out of line: ReadNode recurses, and every node class inlined here
// would widen each of its frames.
[[gnu::noinline]] std::unique_ptr<VrmlNode> MakeNode(VrmlReader& r, VrmlNodeType type)
{
    switch (type) {
    case VrmlNodeType::Anchor: return std::make_unique<VrmlAnchor>(r);
    case VrmlNodeType::Appearance: return std::make_unique<VrmlAppearance>(r);
    case VrmlNodeType::Billboard: return std::make_unique<VrmlBillboard>(r);
    case VrmlNodeType::Box: return std::make_unique<VrmlBox>(r);
    case VrmlNodeType::Collision: return std::make_unique<VrmlCollision>(r);
    case VrmlNodeType::Color: return std::make_unique<VrmlColor>(r);
    case VrmlNodeType::Cone: return std::make_unique<VrmlCone>(r);
    case VrmlNodeType::Coordinate: return std::make_unique<VrmlCoordinate>(r);
    case VrmlNodeType::Cube: return std::make_unique<VrmlCube>(r);
    case VrmlNodeType::Cylinder: return std::make_unique<VrmlCylinder>(r);
    case VrmlNodeType::ElevationGrid: return std::make_unique<VrmlElevationGrid>(r);
    case VrmlNodeType::Extrusion: return std::make_unique<VrmlExtrusion>(r);
    case VrmlNodeType::Group: return std::make_unique<VrmlGroup>(r);
    case VrmlNodeType::ImageTexture: return std::make_unique<VrmlImageTexture>(r);
    case VrmlNodeType::IndexedFaceSet: return std::make_unique<VrmlIndexedFaceSet>(r);
    case VrmlNodeType::IndexedLineSet: return std::make_unique<VrmlIndexedLineSet>(r);
    case VrmlNodeType::Info: return std::make_unique<VrmlInfo>(r);
    case VrmlNodeType::Material: return std::make_unique<VrmlMaterial>(r);
    case VrmlNodeType::MaterialBinding: return std::make_unique<VrmlMaterialBinding>(r);
    case VrmlNodeType::MatrixTransform: return std::make_unique<VrmlMatrixTransform>(r);
    case VrmlNodeType::Normal: return std::make_unique<VrmlNormal>(r);
    case VrmlNodeType::NormalBinding: return std::make_unique<VrmlNormalBinding>(r);
    case VrmlNodeType::PixelTexture: return std::make_unique<VrmlPixelTexture>(r);
    case VrmlNodeType::PointSet: return std::make_unique<VrmlPointSet>(r);
    case VrmlNodeType::Rotation: return std::make_unique<VrmlRotation>(r);
    case VrmlNodeType::Scale: return std::make_unique<VrmlScale>(r);
    case VrmlNodeType::Separator: return std::make_unique<VrmlSeparator>(r, VrmlNodeType::Separator);
    case VrmlNodeType::Shape: return std::make_unique<VrmlShape>(r);
    case VrmlNodeType::Sphere: return std::make_unique<VrmlSphere>(r);
    case VrmlNodeType::Switch: return std::make_unique<VrmlSwitch>(r);
    case VrmlNodeType::Texture2: return std::make_unique<VrmlTexture2>(r);
    case VrmlNodeType::TextureCoordinate: return std::make_unique<VrmlTextureCoordinate>(r);
    case VrmlNodeType::TextureTransform: return std::make_unique<VrmlTextureTransform>(r);
    case VrmlNodeType::Transform: return std::make_unique<VrmlTransform>(r);
    // Two keywords share this class, so the type is passed in to tell them apart.
    case VrmlNodeType::TransformSeparator:
        return std::make_unique<VrmlSeparator>(r, VrmlNodeType::TransformSeparator);
    case VrmlNodeType::Translation: return std::make_unique<VrmlTranslation>(r);
    case VrmlNodeType::Viewpoint: return std::make_unique<VrmlViewpoint>(r);
    case VrmlNodeType::WorldInfo: return std::make_unique<VrmlWorldInfo>(r);
    case VrmlNodeType::WWWAnchor: return std::make_unique<VrmlWWWAnchor>(r);
    case VrmlNodeType::Proto: return std::make_unique<VrmlProto>(r);
    // With no default label, compilers can warn when a new node type has no case here. Unknown
    // falls through to the plain node below.
    case VrmlNodeType::Unknown: break;
    }
    return std::make_unique<VrmlNode>(r, VrmlNodeType::Unknown);
}

// FNV-1a over the name's bytes.
uint32_t NameHash(const std::string& name)
{
    // The product wraps modulo 2^32, as unsigned arithmetic does. Different names may share a
    // hash, so the lookups compare the name as well.
    uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

// Counts a nesting level while it lives.
class DepthGuard {
public:
    DepthGuard(VrmlReader& reader, int& depth) : depth_(depth)
    {
        // Tested before counting, because a constructor that throws gets no destructor call and a
        // raised count would stay. With a limit of 3, depths 0, 1 and 2 pass and the fourth level
        // fails.
        if (depth_ >= reader.limits.nesting)
            reader.FailLoad("File nesting is too deep!");
        ++depth_;
    }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

}  // namespace

VrmlReader::VrmlReader() : ModelReader(FILE_TYPE_VRML)
{
    // Holds until the first Load, whose Release sets 2.
    version = 1;
}

VrmlReader::~VrmlReader()
{
    Release();
}

// A dot is no delimiter, so a route end such as A.b is read as one word. 0xFF is one, which keeps
// name scans from running past it.
bool VrmlReader::IsNameDelimiter(uint8_t c)
{
    switch (c) {
    case 0: case '\t': case '\n': case '\r': case ' ':
    case '#': case ',': case '[': case ']': case '{': case '}': case 0xFF:
        return true;
    default:
        return false;
    }
}

// A comment is skipped up to its line end, which the next turn takes as a separator. 0xFF matches
// neither branch and ends the loop.
void VrmlReader::SkipSeparators()
{
    for (;;) {
        const uint8_t c = *cursor;
        if (c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',') {
            ++cursor;
        } else if (c == '#') {
            while (*cursor != 0xFF && *cursor != '\n' && *cursor != '\r' && *cursor != 0)
                ++cursor;
        } else {
            return;
        }
    }
}

// Passes over the whole word but keeps only its first characters: with keep at 31, a word of 40
// leaves 31 in out and the cursor after the 40th. At a delimiter it returns false, empties out and
// leaves the cursor where it was.
bool VrmlReader::ReadName(std::string& out, size_t keep)
{
    const uint8_t* start = cursor;
    while (!IsNameDelimiter(*cursor))
        ++cursor;
    const size_t n = static_cast<size_t>(cursor - start);
    out.assign(reinterpret_cast<const char*>(start), n < keep ? n : keep);
    return n > 0;
}

void VrmlReader::FailLoad(const char* text)
{
    Error(text);
    // Only a reader set not to throw gets here; the load must still end.
    throw ParserException(text);
}

void VrmlReader::Charge(int64_t& spent, int64_t n, int64_t limit)
{
    // Compared by subtraction, since spent + n could overflow for a large n. With 90 spent of 100,
    // n = 10 passes and 11 fails, and a failed charge leaves spent as it was.
    if (n > limit - spent)
        FailLoad("Not enough memory for parsing!");
    spent += n;
}

void VrmlReader::Spend(VrmlItem item, int64_t n)
{
    Charge(spent_.items[static_cast<int>(item)], n, limits.Of(item));
    // The first vertex is what makes a measured shape count as kept.
    if (item == VrmlItem::Vertices && n > 0)
        KeepShape();
}

// Shares the vertex counter with Spend but is held to limits.items. Walking indices alone does not
// make a shape count as kept; the caller says through namesPoint whether one of them does.
void VrmlReader::SpendIndexWalk(int64_t n, bool namesPoint)
{
    Charge(spent_.items[static_cast<int>(VrmlItem::Vertices)], n, limits.items);
    if (namesPoint)
        KeepShape();
}

// Counts a measured shape once however many vertices follow, as BeginShape sets the flag again for
// the next one. In the build EndShape does the counting, so this does nothing there.
void VrmlReader::KeepShape()
{
    if (!measuring_ || !shapeUncounted_)
        return;
    shapeUncounted_ = false;
    ++spent_.kept;
}

void VrmlReader::SpendApplications(int64_t n)
{
    Charge(spent_.applications, n, limits.applications);
}

VrmlCoordinate* VrmlReader::CurrentCoordinates()
{
    // Tells the measurement that coordinates set at that step are used here, so reading
    // traversal.coordinateNode directly while measuring would leave this use unrecorded.
    if (measuring_)
        measure_.ReadCoordinates(traversal.coordinateStep);
    VrmlCoordinate* node = traversal.coordinateNode;
    // A node tied to a PROTO field holds the values of the instance being applied, so the result
    // depends on that application.
    if (node && node->linkedTo)
        DependOn(node->linkedTo->applyingDepth);
    return node;
}

void VrmlReader::SetCurrentCoordinates(VrmlCoordinate* node)
{
    traversal.coordinateNode = node;
    traversal.coordinateStep = measure_.Step();  // 0 in the build, where no step is taken
}

// Numbers are not handed out twice within a pass: from epoch 1 the first context gets 2, and after
// the return to 1 the next gets 3. The caller keeps the returned epoch for LeaveApplyContext.
uint64_t VrmlReader::EnterApplyContext()
{
    const uint64_t previous = applyEpoch_;
    applyEpoch_ = ++epochCount_;
    return previous;
}

void VrmlReader::AddProto(VrmlProto* proto)
{
    protos_.push_back(proto);
    const uint32_t hash = NameHash(proto->name);
    // The first declaration keeps the name; a later one of the same name joins protos_ but is not
    // found by it.
    if (!protoNames_.Find(hash, [&](const VrmlNameEntry& e) { return e.name == proto->name; }))
        protoNames_.Insert(std::make_unique<VrmlNameEntry>(hash, proto->name, proto));
}

// ReadNode fills in an entry's node before reading its fields, so a USE inside its own DEF finds
// the node still being read. ApplyNode cuts the loop this makes.
VrmlNode* VrmlReader::FindDefined(const std::string& name) const
{
    const VrmlNameEntry* entry = defNames_.Find(NameHash(name), [&](const VrmlNameEntry& e) {
        CountWork();
        return e.name == name;
    });
    return entry ? entry->node : nullptr;
}

VrmlProto* VrmlReader::FindProto(const std::string& name) const
{
    const VrmlNameEntry* entry =
        protoNames_.Find(NameHash(name), [&](const VrmlNameEntry& e) { return e.name == name; });
    // AddProto enters VrmlProto nodes in this table, which is what makes the cast valid.
    return entry ? static_cast<VrmlProto*>(entry->node) : nullptr;
}

void VrmlReader::SkipRoute()
{
    std::string word;
    SkipSeparators();
    ReadName(word);  // the source
    SkipSeparators();
    ReadName(word);
    // The word after the source is consumed even if it is not TO; only after TO is a destination
    // expected.
    if (HasPrefix(word, "TO")) {
        SkipSeparators();
        ReadName(word);
    }
}

// Passes over the name, the bracketed interface and then the address, which may be one string or a
// bracketed list. No node results, so later uses of the name become unknown nodes unless a PROTO
// declares it.
void VrmlReader::SkipExternProto()
{
    std::string word;
    SkipSeparators();
    ReadName(word);
    SkipSeparators();
    if (Peek() == '[')
        SkipVrmlBlock(*this, '[', ']');
    SkipSeparators();
    if (Peek() == '"')
        SkipVrmlString(*this);
    else if (Peek() == '[')
        SkipVrmlBlock(*this, '[', ']');
}

// Reads one statement and returns its node, or null when it makes none. Null thus does not mean
// that nothing was read: a ROUTE is consumed and gives null, while a closing brace gives null with
// the cursor still on it.
VrmlNode* VrmlReader::ReadNode()
{
    ReportReadProgress();
    SkipSeparators();
    // Lives until the return, so it also covers the nested ReadNode calls that come from
    // ReadFields.
    DepthGuard depth(*this, parseDepth_);
    std::string word;
    if (!ReadName(word))
        return nullptr;
    if (HasPrefix(word, "ROUTE")) {
        SkipRoute();
        return nullptr;
    }
    if (HasPrefix(word, "EXTERNPROTO")) {
        SkipExternProto();
        return nullptr;
    }
    if (HasPrefix(word, "NULL"))
        return nullptr;
    if (HasPrefix(word, "USE")) {
        SkipSeparators();
        ReadName(word);
        // Returns the very node that DEF named, not a copy, so one node can have several parents.
        // An unknown name gives null.
        return FindDefined(word);
    }
    std::string defined;
    VrmlNameEntry* entry = nullptr;
    if (HasPrefix(word, "DEF")) {
        SkipSeparators();
        ReadName(defined);
        const uint32_t hash = NameHash(defined);
        // The entry goes in without a node, as the node's type is not read yet.
        entry = defNames_.Insert(std::make_unique<VrmlNameEntry>(hash, defined, nullptr));
        SkipSeparators();
        ReadName(word);
    } else if (HasPrefix(word, "PROTO")) {
        // Here word stays PROTO and picks the node class, while the declared name goes into
        // defined.
        SkipSeparators();
        ReadName(defined);
        SkipSeparators();
    }

    std::unique_ptr<VrmlNode> made;
    const VrmlNodeType type = KeywordType(word);
    if (type != VrmlNodeType::Unknown) {
        made = MakeNode(*this, type);
    } else if (VrmlProto* proto = FindProto(word)) {
        made = std::make_unique<VrmlProtoInstance>(*this, *proto);
    } else {
        made = std::make_unique<VrmlNode>(*this, VrmlNodeType::Unknown);
    }
    VrmlNode* node = made.get();
    // Must be set before ReadFields, as a PROTO registers itself under this name at the end of its
    // own.
    node->name = defined.empty() ? word : defined;
    node->index = nodes_.size();
    if (entry)
        entry->node = node;
    // Stored before its fields are read, so a node comes before its children in nodes_ and index
    // stays its position. The vector may grow during ReadFields, but the node itself does not
    // move, so the plain pointer stays good.
    nodes_.push_back(std::move(made));
    // Nested nodes set readingNode too, so the outer one is put back after the fields.
    VrmlNode* const outerReading = readingNode;
    readingNode = node;
    node->ReadFields();
    readingNode = outerReading;
    return node;
}

bool VrmlReader::HasPrefix(const std::string& word, const char* prefix)
{
    // A word shorter than the prefix simply does not match: US is not taken for USE.
    return word.compare(0, std::strlen(prefix), prefix) == 0;
}

void VrmlReader::ApplyAll(const VrmlNodeList& list)
{
    // Applying a node can rewrite the list being walked, when it is a field tied to a PROTO and a
    // nested instance puts its own values there. The copy keeps the loop valid.
    const VrmlNodeList copy = list;
    for (VrmlNode* node : copy)
        ApplyNode(node);
}

void VrmlReader::ApplyNode(VrmlNode* node)
{
    if (!node)
        return;
    // The node is already being applied in this context, so it contains itself through USE. Going
    // on would not end; a node merely used twice side by side is not active and passes.
    if (node->activeEpoch == applyEpoch_) {
        if (measuring_)
            measure_.Skipped(*node);
        return;
    }
    // The build applies each node in full; only the measuring pass records and reuses work.
    if (!measuring_) {
        ApplyCounted(*node);
        return;
    }
    if (ReuseMeasured(*node))
        return;
    const VrmlWork before = spent_;
    VrmlCoordinate* const entry = traversal.coordinateNode;
    const VrmlMeasure::Frame frame = measure_.Enter();
    ApplyCounted(*node);
    // ApplyCounted has already lowered applyDepth_ again, so adding 1 gives the depth the node ran
    // at.
    measure_.Leave(frame, *node, applyDepth_ + 1, WorkBetween(before, spent_), entry, traversal.coordinateNode,
                   traversal.coordinateStep);
}

void VrmlReader::ApplyCounted(VrmlNode& node)
{
    CountWork();
    SpendApplication();
    DepthGuard depth(*this, applyDepth_);
    // Kept because a node active in one context may be entered again in a newer one: active under
    // epoch 1, it takes 2 for the inner run and must show 1 again afterwards.
    const uint64_t outerEpoch = node.activeEpoch;
    const int outerDepth = node.activeDepth;
    node.activeEpoch = applyEpoch_;
    node.activeDepth = applyDepth_;
    try {
        if (node.linkedTo)
            DependOn(node.linkedTo->applyingDepth);
        node.Apply();
    } catch (...) {
        node.activeEpoch = outerEpoch;
        node.activeDepth = outerDepth;
        throw;
    }
    node.activeEpoch = outerEpoch;
    node.activeDepth = outerDepth;
}

// Charges a node's recorded work instead of walking it again, so the limits still act as in a full
// walk. If ten groups each use the next one twice, the last is reached 2^9 = 512 times, and the
// counters rise by that much without 512 visits.
bool VrmlReader::ReuseMeasured(VrmlNode& node)
{
    const VrmlMeasure::Record* record = measure_.Reusable(node, applyEpoch_, traversal.coordinateNode);
    if (!record)
        return false;
    CountWork();
    measure_.Reused(*record);
    // Done before the exit coordinates are set below, since the read must be noted against the
    // coordinates that were current on entry.
    if (record->readsEntry)
        CurrentCoordinates();
    const VrmlWork& work = record->work;
    Charge(spent_.applications, work.applications, limits.applications);
    Charge(spent_.objects, work.objects, limits.objects);
    spent_.kept += work.kept;  // no more than the objects
    for (int k = 0; k < VRML_ITEM_KINDS; ++k)
        Charge(spent_.items[k], work.items[k], limits.Of(static_cast<VrmlItem>(k)));
    // Leaves the traversal as applying the node would have, so that what follows sees the right
    // coordinates.
    if (record->setsCoordinates)
        SetCurrentCoordinates(record->exitCoordinates);
    return true;
}

ModelObject* VrmlReader::BeginShape()
{
    ReportProgress(nullptr, true);
    Charge(spent_.objects, 1, limits.objects);
    // While measuring, callers get a scratch object, so the same shape code runs without adding
    // objects to model.
    if (measuring_) {
        measureObject_.material = -1;
        shapeUncounted_ = true;
        return &measureObject_;
    }
    ModelObject* object = model.BeginObject();
    object->material = ShapeMaterial();
    return object;
}

int VrmlReader::ShapeMaterial()
{
    // In VRML 1.0 a material node with indices supplies the material by position; otherwise the
    // current material of the traversal holds.
    if (version == 1 && MaterialPositionsCurrent())
        return TakePosition(0);
    return traversal.currentMaterial;
}

int VrmlReader::MaterialBindingValue() const
{
    // A binding counts only when there is a material node for it to act on.
    if (traversal.materialBindingNode && traversal.materialNode)
        return traversal.materialBindingNode->value;
    return VRML_NO_BINDING;
}

int VrmlReader::TakePosition(int64_t position)
{
    // Without a material node the result is -1, which MaterialHasTexture takes as no material.
    return traversal.materialNode ? traversal.materialNode->TakePosition(position) : -1;
}

bool VrmlReader::MaterialPositionsCurrent() const
{
    return traversal.materialNode && !traversal.materialNode->materialIndices.empty();
}

int VrmlReader::ColorMaterial(const Vec3d& color)
{
    Spend(VrmlItem::Materials, 1);
    return model.FindOrAddMaterial(Material(color.x, color.y, color.z));
}

int VrmlReader::AddMaterial(const Material& material)
{
    Spend(VrmlItem::Materials, 1);
    // The index 0 stands in while measuring, when no material is added; the charge is the same in
    // both passes.
    return measuring_ ? 0 : model.AppendMaterial(material);
}

Vec3d VrmlReader::ColorOf(VrmlNode* colorNode, int64_t n)
{
    const VrmlColor* node = VrmlNodeAs<VrmlColor>(colorNode, VrmlNodeType::Color);
    // A node that is no Color, or an index outside the list, gives a default Vec3d instead of
    // failing.
    if (!node || n < 0 || n >= static_cast<int64_t>(node->color.size()))
        return Vec3d{};
    return node->color[static_cast<size_t>(n)];
}

bool VrmlReader::MaterialHasTexture(int index) const
{
    return index >= 0 && index < model.materialCount && model.materials[index].texture;
}

int VrmlReader::AddTransformedTexCoord(float s, float t)
{
    Vec2f point{s, t};
    traversal.textureTransform.Apply(point, point);
    return model.AddTexCoord(point.u, point.v);
}

void VrmlReader::EndShape(VrmlShapeTransform placement)
{
    if (measuring_)
        return;
    // EndObject may drop the object. Last is taken before and after, and if it has not changed
    // nothing was kept; without this test the previous object would get the transform a second
    // time.
    const ModelObject* last = model.Objects().Last();
    model.EndObject();
    ModelObject* kept = model.Objects().Last();
    if (!kept || kept == last)
        return;
    ++spent_.kept;
    const bool placed = placement == VrmlShapeTransform::Always ||
                        (placement == VrmlShapeTransform::VersionOne && version == 1);
    if (placed)
        kept->transform.Compose(traversal.transform);
}

void VrmlReader::SetWelding(bool on)
{
    if (measuring_)
        return;
    model.weldVertices = on ? 1 : 0;
    model.binNormals = on ? 1 : 0;
    model.weldTexCoords = on ? 1 : 0;
}

void VrmlReader::ResetTraversal()
{
    traversal = VrmlTraversalState{};
    viewpointSet = 0;
    applyDepth_ = 0;
    // ApplyCounted puts back each node's epoch, so the numbers can start again at 1 for the next
    // pass.
    applyEpoch_ = 1;
    epochCount_ = 1;
    spent_ = VrmlWork{};
    measuring_ = false;
    shapeUncounted_ = false;
    measure_.Clear();
}

void VrmlReader::Release()
{
    nodes_.clear();
    defNames_.Clear();
    protos_.clear();
    protoNames_.Clear();
    model.Clear();
    fieldOfView = 0.785398;
    buildPending = 0;
    ResetTraversal();
    measured_ = VrmlWork{};
    currentProto = nullptr;
    readingNode = nullptr;
    parseDepth_ = 0;
    version = 2;
    fileName.clear();
}

// Returns false when the file does not open or lacks the VRML header. A failure after that returns
// true: a ParserException leaves the reader empty, while other exceptions keep the objects built
// so far.
bool VrmlReader::Load(const std::string& path)
{
    ClearInfo();
    Release();
    state = READER_OK;
    // A fault of an earlier load must not turn this one's open failure into an exception.
    throwOnError = 0;
    lastPercent = 0;
    try {
        if (!OpenBuffer(path, 0))
            return false;
        SeekTextStart();
        char token[80];
        if (!ReadToken(token, sizeof token, nullptr) || std::strncmp(token, "#VRML", 5) != 0) {
            Error("It is not VRML file!");
            FreeBuffer();
            return false;
        }
        fileName = path;
        // ReadToken has moved past the header mark, so the reader goes back to take the whole
        // line.
        SeekTextStart();
        lastPercent = 0;
        ReportPercent(0, false);

        char header[80];
        ReadLine(header, sizeof header);
        AppendInfo(std::string("\r\nFormat: ") + (header + 1) + "\r\n");
        // In "#VRML V1.0 ascii" the character at index 7 is the 1. Other headers leave the version
        // at 2, as Release set it, and the length test covers a shorter line.
        if (std::strlen(header) > 7 && header[7] == '1')
            version = 1;

        throwOnError = 1;
        rootCount = 0;
        while (!AtEnd()) {
            // A turn that consumes nothing must be noticed, or the loop would stay on the same
            // character.
            const uint8_t* before = cursor;
            VrmlNode* node = ReadNode();
            SkipSeparators();
            if (node) {
                node->flags |= VRML_ROOT_FLAG;
                ++rootCount;
            }
            if (cursor == before)
                Advance();  // a stray bracket or brace
        }
        ReportPercent(100, true);
        FreeBuffer();
        // Names serve USE while reading; the nodes now hold direct pointers to each other.
        defNames_.Clear();

        buildPending = 1;
        Build();
        AppendInfo("\r\n" + FormatStatistics(model));
    } catch (const ParserException&) {
        FreeBuffer();
        // Nodes, model and measurements are all dropped, so nothing half-read stays behind.
        Release();
        return true;
    } catch (...) {
        defNames_.Clear();
        FreeBuffer();
        // Set before Error, which would otherwise throw out of this handler.
        throwOnError = 0;
        Error("Unknown parsing error!");
        // The objects kept still get their extents, so a view of them can fit.
        model.EndLoad();
        ComputeBoundingCube(model, model.homeBox);
        model.viewTransform = model.homeTransform;
        model.viewBox = model.homeBox;
        return true;
    }
    return true;
}

// Sets the home view to the bounding cube, and with a viewpoint moves the cube's centre through
// the view transform. The half sizes are kept, so the box is shifted but not turned.
void VrmlReader::ComputeView()
{
    model.homeTransform = model.viewTransform;
    ComputeBoundingCube(model, model.homeBox);
    model.viewBox = model.homeBox;
    if (!viewpointSet)
        return;
    const Box3d cube = model.homeBox;
    const Vec3d centre{(cube.xmin + cube.xmax) / 2, (cube.ymin + cube.ymax) / 2, (cube.zmin + cube.zmax) / 2};
    const Vec3d half{cube.xmax - centre.x, cube.ymax - centre.y, cube.zmax - centre.z};
    Vec3d moved;
    model.viewTransform.Apply(moved, centre);
    model.homeBox = {moved.x - half.x, moved.x + half.x, moved.y - half.y,
                     moved.y + half.y, moved.z - half.z, moved.z + half.z};
    const Vec3d& t = model.viewTransform.t;
    // Half the height seen at the viewpoint's distance. A distance of 10 with a field of 0.785398
    // gives 10 * tan(0.392699), about 4.14, so x and y reach 4.14 to either side of the centre.
    const double h = std::fabs(std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z) * std::tan(fieldOfView / 2));
    // A view from the origin, or with no angle, would see nothing: it sees the cube.
    const bool seen = std::isfinite(h) && h >= 1e-9;
    const double hx = seen ? h : half.x;
    const double hy = seen ? h : half.y;
    model.viewBox = {moved.x - hx, moved.x + hx, moved.y - hy, moved.y + hy, moved.z - half.z, moved.z + half.z};
}

void VrmlReader::ApplyRoots()
{
    // Counts down what is left: with three roots the messages show 3, 2 and 1.
    int n = rootCount;
    char text[64];
    for (size_t i = 0; i < nodes_.size(); ++i) {
        VrmlNode* node = nodes_[i].get();
        if (!(node->flags & VRML_ROOT_FLAG))
            continue;
        if (!measuring_) {
            std::snprintf(text, sizeof text, "Loading object %d...", n);
            ReportProgress(text, false);
        }
        --n;
        ApplyNode(node);
    }
}

void VrmlReader::Measure()
{
    ResetTraversal();
    // Comes after the reset, which clears measure_.
    measure_.Start(nodes_.size(), true);
    measuring_ = true;
    ApplyRoots();
    // Copied before the second reset sets spent_ to zero; the build then charges from nothing.
    measured_ = spent_;
    ResetTraversal();
}

bool VrmlReader::Build()
{
    if (!buildPending)
        return false;
    // Cleared first, so a build that throws is not run again.
    buildPending = 0;
    ReportProgress("Loading objects...", true);
    // A file that goes over a limit here fails before the build pass begins.
    Measure();
    // Needed even after a measuring pass, since ColorMaterial adds to model in both.
    model.Clear();
    model.BeginLoad();
    ApplyRoots();
    model.EndLoad();
    WarnOfSkippedVertices();
    ReportProgress("Calculating extents...", true);
    ComputeView();
    ReportProgress("", true);
    return true;
}
