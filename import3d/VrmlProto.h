#pragma once

// PROTO declarations and their uses. A declaration holds its interface
// fields with their defaults and one shared body; each field keeps the
// addresses of the body fields tied to it by IS. A use keeps only the
// values given at it; when it is applied they (or the defaults) are copied
// into the tied fields for the time its body's first node is applied.

#include "import3d/VrmlNode.h"

#include <memory>
#include <string>
#include <vector>

// Storage for one value of a field type, a heap object of its own so that
// an IS link to it never moves.
class VrmlFieldHolder {
public:
    virtual ~VrmlFieldHolder() = default;
    virtual void* Address() = 0;
    // A holder for the type; null for the types a declaration cannot have.
    static std::unique_ptr<VrmlFieldHolder> New(VrmlFieldType type);
};

// The field type a declaration names; None for names it does not know.
VrmlFieldType VrmlProtoFieldType(const std::string& typeName);

struct ProtoFieldValue {
    std::string name;
    VrmlFieldType type = VrmlFieldType::None;
    std::unique_ptr<VrmlFieldHolder> value;
    std::vector<void*> links;  // body fields tied to this one, in reading order

    void* Address() const { return value->Address(); }
};

class VrmlProto : public VrmlNode {
public:
    explicit VrmlProto(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Proto) {}

    void ReadFields() override;

    // The IS step: the newest interface field of that name, when its type is
    // the target's, gives the target its default and links it.
    void Link(const std::string& field, VrmlFieldType type, void* target);
    // The oldest interface field of that name, or null.
    const ProtoFieldValue* Find(const std::string& field) const;

    std::vector<std::unique_ptr<ProtoFieldValue>> interface;
    VrmlNodeList body;
    int applyingDepth = 0;  // the application depth of its innermost instance being applied, 0 none

private:
    void ReadInterface();
};

class VrmlProtoInstance : public VrmlNode {
public:
    VrmlProtoInstance(VrmlReader& reader, VrmlProto& declaration)
        : VrmlNode(reader, VrmlNodeType::Proto), declaration(declaration)
    {
    }

    void ReadFields() override;
    void Apply() override;

    VrmlProto& declaration;
    std::vector<std::unique_ptr<ProtoFieldValue>> values;

private:
    bool applying_ = false;
    int applyingDepth_ = 0;
};
