#pragma once

// The base of every VRML node class, and the value types its fields hold.
// A node reads its own body through the reader that created it (ReadFields)
// and later adds itself to the model (Apply). Every node object is owned by
// its reader; node pointers held in fields and lists are borrowed, so one
// node may be referenced from several places and lists may hold nulls.

#include "model/Geometry.h"
#include "model/Matrix.h"
#include "shell/RasterImage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class VrmlProto;
class VrmlReader;

enum class VrmlFieldType : int {
    SFImage = 0,
    SFBool = 1,
    SFColor = 2,
    MFColor = 3,
    Keyword = 4,
    SFInt32 = 5,
    MFInt32 = 6,
    SFMatrix = 7,
    SFNode = 8,
    MFNode = 9,
    SFFloat = 10,
    MFFloat = 11,
    SFRotation = 12,
    MFRotation = 13,
    SFString = 14,
    MFString = 15,
    SFVec2f = 16,
    MFVec2f = 17,
    SFVec3f = 18,
    MFVec3f = 19,
    None = 20,
};

// Values of keyword fields; any other word reads 0.
enum VrmlKeyword : int {
    VRML_KEYWORD_OTHER = 0,
    VRML_OVERALL = 1,
    VRML_PER_PART = 2,
    VRML_PER_PART_INDEXED = 3,
    VRML_PER_FACE = 4,
    VRML_PER_FACE_INDEXED = 5,
    VRML_PER_VERTEX = 6,
    VRML_PER_VERTEX_INDEXED = 7,
    VRML_TOP = 8,
    VRML_BOTTOM = 9,
    VRML_SIDES = 10,
    VRML_ALL = 11,
    VRML_REPEAT = 12,
    VRML_CLAMP = 13,
};

enum class VrmlNodeType : int {
    Anchor = 0,
    Appearance,
    Billboard,
    Box,
    Collision,
    Color,
    Cone,
    Coordinate,
    Cube,
    Cylinder,
    ElevationGrid,
    Extrusion,
    Group,
    ImageTexture,
    IndexedFaceSet,
    IndexedLineSet,
    Info,
    Material,
    MaterialBinding,
    MatrixTransform,
    Normal,
    NormalBinding,
    PixelTexture,
    PointSet,
    Rotation,
    Scale,
    Separator,
    Shape,
    Sphere,
    Switch,
    Texture2,
    TextureCoordinate,
    TextureTransform,
    Transform,
    TransformSeparator,
    Translation,
    Viewpoint,
    WorldInfo,
    WWWAnchor,
    Proto = 39,  // a declaration and also a use of one
    Unknown = 40,
};

// Axis, then the angle in radians.
struct VrmlAxisAngle {
    double x = 0.0;
    double y = 0.0;
    double z = 1.0;
    double angle = 0.0;
};

class VrmlNode;

// Field storage by type: SFBool uint8_t, SFColor and SFVec3f Vec3d, SFVec2f
// Vec2d, SFRotation VrmlAxisAngle, SFInt32 and keyword int, SFFloat double,
// SFMatrix Matrix3x4, SFNode VrmlNode*, SFString VrmlString, SFImage
// VrmlImage; the list types below.
using VrmlString = std::optional<std::string>;  // null until a quoted string is read
using VrmlImage = std::unique_ptr<RasterImage>;
using VrmlNodeList = std::vector<VrmlNode*>;
using VrmlInt32List = std::vector<int>;
using VrmlFloatList = std::vector<double>;
using VrmlColorList = std::vector<Vec3d>;
using VrmlAxisAngleList = std::vector<VrmlAxisAngle>;
using VrmlStringList = std::vector<std::string>;
using VrmlVec2fList = std::vector<Vec2f>;
using VrmlVec3fList = std::vector<Vec3f>;

// One entry of a node's field list: the name in files, the type, and the
// address of the field in the node being read.
struct VrmlFieldDesc {
    const char* name;
    VrmlFieldType type;
    void* target;
};

constexpr int VRML_ROOT_FLAG = 1;

class VrmlNode {
public:
    VrmlNode(VrmlReader& reader, VrmlNodeType type) : type(type), reader(reader) {}
    virtual ~VrmlNode() = default;
    VrmlNode(const VrmlNode&) = delete;
    VrmlNode& operator=(const VrmlNode&) = delete;

    // Reads the body at the cursor; an unknown node skips it.
    virtual void ReadFields();
    // Adds the node to the model; only VrmlReader::ApplyNode calls it.
    virtual void Apply() {}

    VrmlNodeType type;
    VrmlReader& reader;
    std::string name;  // the DEF or PROTO name, else the keyword as written
    int flags = 0;
    // The application context in which the node is being applied, 0 while
    // it is not: a node reached again from inside itself is skipped.
    uint64_t activeEpoch = 0;
    int activeDepth = 0;  // the nesting depth of that application
    size_t index = 0;     // its place in the reader's node list
    // The declaration an IS in the node's body named: its fields then hold
    // what the instance being applied gives.
    VrmlProto* linkedTo = nullptr;

protected:
    // The standard body: a brace-enclosed list of field names with values.
    void ScanFields(std::span<const VrmlFieldDesc> fields);
};

// The node as its class when it has the type, else null: a node field may
// hold a node of any kind, or none.
template <class Node>
Node* VrmlNodeAs(VrmlNode* node, VrmlNodeType type)
{
    return node && node->type == type ? static_cast<Node*>(node) : nullptr;
}
