#pragma once

// VRML 1.0 and 2.0: Load parses every statement into a graph of node objects
// that the reader owns, then Build applies the root nodes, each adding
// itself to the model. Defined names live only during the parse. Hostile
// files end within bounded work: parse and apply nesting, node
// applications, objects and the items handed to the builder all have
// limits (tests may lower them), past which the load fails with
// "File nesting is too deep!" or "Not enough memory for parsing!". Build first measures what the roots
// would hand the builder without building anything, measuring a node
// reached again in the same context only once, so that a file whose
// shared nodes expand past the limits fails at once and never takes the
// memory. Through a cycle of self-uses the measure may count more than the
// build would hand; a file it so takes past a limit is refused too.

#include "import3d/VrmlMeasure.h"
#include "import3d/VrmlNode.h"
#include "model/ModelReader.h"
#include "shell/PrimeHashTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VrmlCoordinate;
class VrmlMaterial;
class VrmlMaterialBinding;
class VrmlNormal;
class VrmlNormalBinding;
class VrmlProto;
class VrmlTexture2;
class VrmlTextureCoordinate;

// The value of "no binding": no MaterialBinding, or no Material to bind.
constexpr int VRML_NO_BINDING = -1;

// Which finished shapes take the current transform.
enum class VrmlShapeTransform {
    None,        // VRML 2.0 nodes, placed by their enclosing Transforms alone
    VersionOne,  // in VRML 1.0 files
    Always,      // in either version
};

// What Apply reads and writes; a Separator saves and restores all of it.
struct VrmlTraversalState {
    int currentMaterial = 0;
    VrmlCoordinate* coordinateNode = nullptr;
    VrmlNormal* normalNode = nullptr;
    VrmlMaterial* materialNode = nullptr;
    VrmlNormalBinding* normalBindingNode = nullptr;
    VrmlMaterialBinding* materialBindingNode = nullptr;
    VrmlTexture2* textureNode = nullptr;
    VrmlTextureCoordinate* textureCoordinateNode = nullptr;
    Matrix3x4 transform;
    Matrix2x3 textureTransform;
    int64_t coordinateStep = 0;  // the step of the application that made coordinateNode current
};

struct VrmlLimits {
    int nesting = 1000;                      // statements inside statements, applications inside applications
    int64_t applications = int64_t{1} << 24;  // node applications and Transform compositions of one build
    int64_t objects = int64_t{1} << 20;       // objects begun by one build
    int64_t items = MODEL_EXPANSION_BUDGET;   // of each: vertices, triangles, polyline points
    // Of each: materials, and the field values instances copy. Real models'
    // sizes do not speak for these, so they keep the tighter limit.
    int64_t materialsAndCopies = int64_t{1} << 25;

    // The limit that counts items of that kind.
    int64_t Of(VrmlItem item) const
    {
        return item == VrmlItem::Materials || item == VrmlItem::CopiedValues ? materialsAndCopies : items;
    }
};

// A DEF or PROTO name and its node, in a hash keyed by the name.
class VrmlNameEntry : public PrimeHashEntry {
public:
    VrmlNameEntry(uint32_t hash, std::string name, VrmlNode* node)
        : PrimeHashEntry(hash), name(std::move(name)), node(node)
    {
    }
    std::string name;
    VrmlNode* node;
};

class VrmlReader : public ModelReader {
public:
    VrmlReader();
    ~VrmlReader() override;

    bool Load(const std::string& path) override;
    void Release() override;
    bool Build() override;

    // One statement at the cursor: the node it yields, or null.
    VrmlNode* ReadNode();
    // Applies the node unless it is null or being applied in this context.
    void ApplyNode(VrmlNode* node);
    // Applies each node of a copy of the list: applying one may rewrite the
    // list (an instance's body field), never the walk over it.
    void ApplyAll(const VrmlNodeList& list);

    // The shape protocol: progress, a new object with currentMaterial
    // (while measuring, a scratch object the model never sees)...
    ModelObject* BeginShape();
    // ...and its end: an object with a vertex is kept, counted, and takes
    // the current transform as placement says.
    void EndShape(VrmlShapeTransform placement);
    // Whether the build is measuring: nodes then count what they would hand
    // the builder, apply the nodes they would apply, and build nothing.
    bool Measuring() const { return measuring_; }
    // The coordinates current in the traversal, noted as read: what the
    // reader measured may then be reused only where they are current too.
    VrmlCoordinate* CurrentCoordinates();
    void SetCurrentCoordinates(VrmlCoordinate* node);
    // The count of the current application depends on the application at
    // that nesting depth (0: on the whole traversal), so only applications
    // no deeper than it are measured once for every context.
    void DependOn(int depth)
    {
        if (measuring_)
            measure_.DependOn(depth);
    }
    int ApplyDepth() const { return applyDepth_; }
    // What the build has counted so far (once done, what the last build
    // counted), and what its measuring counted first; both empty after a
    // failed load.
    const VrmlWork& Spent() const { return spent_; }
    const VrmlWork& Measured() const { return measured_; }
    // Welding of vertices, normals and texture coordinates, on or off.
    void SetWelding(bool on);
    // The material a new shape's object starts with: in VRML 1.0 position 0
    // of a current Material node with positions (marked used), so that a
    // later Texture2 sees it; otherwise currentMaterial.
    int ShapeMaterial();
    // The current MaterialBinding's value when a Material node is current
    // too, else VRML_NO_BINDING.
    int MaterialBindingValue() const;
    // Position p of the current Material node (see VrmlMaterial::TakePosition);
    // -1 without a Material node.
    int TakePosition(int64_t position);
    // Whether the current Material node has positions.
    bool MaterialPositionsCurrent() const;
    // One colour as a plain material that equal colours share; counted.
    int ColorMaterial(const Vec3d& color);
    // A material appended to the model (none while measuring); counted.
    int AddMaterial(const Material& material);
    // Colour n of a Color node: black for a negative n, beyond the list, or
    // when the node is not a Color node.
    static Vec3d ColorOf(VrmlNode* colorNode, int64_t n);
    // Whether the model material at index exists and has a texture.
    bool MaterialHasTexture(int index) const;
    // VRML 1.0 texturing: a Texture2 is current.
    bool TextureNodeCurrent() const { return version == 1 && traversal.textureNode; }
    // A Texture2 in VRML 1.0, a textured object material in 2.0.
    bool ShapeTextured(const ModelObject& object) const
    {
        return version == 1 ? TextureNodeCurrent() : MaterialHasTexture(object.material);
    }
    // A texture coordinate through textureTransform, added to the open object.
    int AddTransformedTexCoord(float s, float t);

    // Counts n items of a kind before they are handed to the builder.
    // While measuring, vertices count the shape begun last as kept.
    void Spend(VrmlItem item, int64_t n);
    // Counts a walk over n index entries as vertices; while measuring, the
    // shape is counted as kept only when the entries name a point.
    void SpendIndexWalk(int64_t n, bool namesPoint);
    // Counts n applications or Transform compositions.
    void SpendApplications(int64_t n);
    void SpendApplication() { SpendApplications(1); }
    // Reports the error and ends the load, also for a reader set not to throw:
    // past a limit of memory or of nesting.
    [[noreturn]] void FailLoad(const char* text);

    // Scanning at the cursor. The end of data is any 0xFF byte, as for the
    // shared scanners.
    bool AtEnd() const { return *cursor == 0xFF; }
    uint8_t Peek() const { return *cursor; }
    void Advance()
    {
        if (!AtEnd())
            ++cursor;
    }
    // Blanks, "#" comments to the end of the line, and commas.
    void SkipSeparators();
    // The run of bytes up to a blank, "#", ",", a bracket, a brace or the end
    // of data; at most keep bytes are kept, the rest consumed. False when the
    // run is empty (nothing consumed).
    bool ReadName(std::string& out, size_t keep = 511);
    // The items of a body up to its closer (consumed) or the end of data:
    // item reads one at the cursor; a turn that consumes nothing drops a
    // byte, so that every body ends.
    template <class Item>
    void ReadToClose(Item&& item, uint8_t closer = '}')
    {
        for (;;) {
            SkipSeparators();
            if (AtEnd())
                return;
            if (Peek() == closer) {
                Advance();
                return;
            }
            const uint8_t* before = cursor;
            item();
            if (cursor == before)
                Advance();  // a stray "[", "]" or "{"
        }
    }
    // The same for a "{ ... }" body at the cursor; nothing without its "{".
    template <class Item>
    void ReadBraced(Item&& item)
    {
        SkipSeparators();
        if (Peek() != '{')
            return;
        Advance();
        ReadToClose(item);
    }
    static bool IsNameDelimiter(uint8_t c);
    // Statement words count by their prefix ("USEFUL" is "USE").
    static bool HasPrefix(const std::string& word, const char* prefix);

    // The declaration whose interface or body is being read.
    VrmlProto* currentProto = nullptr;
    VrmlTraversalState traversal;
    double fieldOfView = 0.785398;
    uint8_t viewpointSet = 0;
    int version = 2;
    std::string fileName;
    int rootCount = 0;
    uint8_t buildPending = 0;
    VrmlLimits limits;
    // The node whose body is being read, which an IS marks as linked.
    VrmlNode* readingNode = nullptr;

    // Every node read, in the order its statement began.
    const std::vector<std::unique_ptr<VrmlNode>>& Nodes() const { return nodes_; }
    const std::vector<VrmlProto*>& Protos() const { return protos_; }
    void AddProto(VrmlProto* proto);

    // A fresh application context for an instance's body; the old one back.
    uint64_t EnterApplyContext();
    void LeaveApplyContext(uint64_t previous) { applyEpoch_ = previous; }

private:
    void ApplyRoots();
    // Applies the node, counted, nested and marked as being applied here;
    // the measuring around it is ApplyNode's.
    void ApplyCounted(VrmlNode& node);
    // Applies the roots counting only, before the build: past a limit the
    // load fails without an object made.
    void Measure();
    // Charges a record that holds here in place of applying the node.
    bool ReuseMeasured(VrmlNode& node);
    void Charge(int64_t& spent, int64_t n, int64_t limit);
    // While measuring: the shape begun last will hold a vertex.
    void KeepShape();
    VrmlNode* CreateNode(const std::string& word);
    VrmlNode* FindDefined(const std::string& name) const;
    VrmlProto* FindProto(const std::string& name) const;
    void SkipRoute();
    void SkipExternProto();
    void ResetTraversal();
    void ComputeView();

    std::vector<std::unique_ptr<VrmlNode>> nodes_;
    PrimeHashTable<VrmlNameEntry> defNames_;    // newest entry of a name first
    std::vector<VrmlProto*> protos_;           // in the order their reading ended
    PrimeHashTable<VrmlNameEntry> protoNames_;  // the oldest declaration of each name
    int parseDepth_ = 0;
    int applyDepth_ = 0;
    uint64_t applyEpoch_ = 1;
    uint64_t epochCount_ = 1;
    VrmlWork spent_;
    bool measuring_ = false;
    VrmlMeasure measure_;
    ModelObject measureObject_;  // what BeginShape hands out while measuring
    bool shapeUncounted_ = false;  // while measuring: the shape begun last is not yet counted as kept
    VrmlWork measured_;
};
