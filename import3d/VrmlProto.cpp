/*
 * Reads PROTO declarations and their instances, and applies an instance by writing its values into
 * the one body that the declaration's instances share. While a body is read, currentProto names
 * its declaration, and Link gives a tied body field the default and records its address.
 * VrmlProtoInstance::Apply later writes through those addresses, applies the body's first node and
 * puts the earlier values back. The links are untyped pointers, so each must be used with its own
 * field's type.
 */
#include "import3d/VrmlProto.h"

#include "import3d/VrmlField.h"
#include "import3d/VrmlReader.h"

#include <array>
#include <utility>

namespace {

// The caller gets the value as an untyped address, so it must keep the VrmlFieldType the holder
// was made for and use it in each read or copy.
template <class T>
class Holder : public VrmlFieldHolder {
public:
    void* Address() override { return &value; }
    T value{};
};

struct TypeName {
    const char* name;
    VrmlFieldType type;
};

// SFFloat and MFFloat beside the old SFReal and MFReal: most real files declare them.
constexpr std::array<TypeName, 19> TYPE_NAMES = {{
    {"SFBool", VrmlFieldType::SFBool},
    {"SFColor", VrmlFieldType::SFColor},
    {"MFColor", VrmlFieldType::MFColor},
    {"SFInt32", VrmlFieldType::SFInt32},
    {"MFInt32", VrmlFieldType::MFInt32},
    {"SFNode", VrmlFieldType::SFNode},
    {"MFNode", VrmlFieldType::MFNode},
    {"SFReal", VrmlFieldType::SFFloat},
    {"SFFloat", VrmlFieldType::SFFloat},
    {"SFTime", VrmlFieldType::SFFloat},
    {"MFReal", VrmlFieldType::MFFloat},
    {"MFFloat", VrmlFieldType::MFFloat},
    {"MFTime", VrmlFieldType::MFFloat},
    {"SFRotation", VrmlFieldType::SFRotation},
    {"MFRotation", VrmlFieldType::MFRotation},
    {"SFVec2f", VrmlFieldType::SFVec2f},
    {"MFVec2f", VrmlFieldType::MFVec2f},
    {"SFVec3f", VrmlFieldType::SFVec3f},
    {"MFVec3f", VrmlFieldType::MFVec3f},
}};

std::unique_ptr<ProtoFieldValue> NewValue(std::string name, VrmlFieldType type)
{
    auto value = std::make_unique<ProtoFieldValue>();
    value->name = std::move(name);
    value->type = type;
    value->value = VrmlFieldHolder::New(type);
    return value;
}

}  // namespace

std::unique_ptr<VrmlFieldHolder> VrmlFieldHolder::New(VrmlFieldType type)
{
    std::unique_ptr<VrmlFieldHolder> holder;
    // The T* argument only carries the type. If the visitor does not call back for a type, holder
    // stays null.
    VisitVrmlHolderType(type, [&]<class T>(T*) { holder = std::make_unique<Holder<T>>(); });
    return holder;
}

VrmlFieldType VrmlProtoFieldType(const std::string& typeName)
{
    for (const TypeName& row : TYPE_NAMES)
        if (typeName == row.name)
            return row.type;
    return VrmlFieldType::None;
}

void VrmlProto::Link(const std::string& field, VrmlFieldType type, void* target)
{
    // Walks from the back: of two fields of one name and type, with defaults 1 and 2, the target
    // gets 2.
    for (auto it = interface.rbegin(); it != interface.rend(); ++it) {
        ProtoFieldValue& value = **it;
        if (value.name != field)
            continue;
        if (value.type == type) {
            CopyVrmlFieldValue(type, target, value.Address());
            value.links.push_back(target);
        }
        // The first name match ends the search even when its type differs; the target then keeps
        // its own value.
        return;
    }
}

const ProtoFieldValue* VrmlProto::Find(const std::string& field) const
{
    for (const auto& value : interface)
        if (value->name == field)
            return value.get();
    return nullptr;
}

void VrmlProto::ReadInterface()
{
    VrmlReader& r = reader;
    r.Advance();  // "["
    std::string kind;
    std::string typeName;
    std::string field;
    r.ReadToClose(
        [&] {
            r.ReadName(kind, 31);
            const bool event = kind == "eventIn" || kind == "eventOut";
            if (!event && kind != "exposedField" && kind != "field")
                return;
            r.SkipSeparators();
            r.ReadName(typeName, 31);
            r.SkipSeparators();
            r.ReadName(field);
            if (event)
                return;  // events carry no value
            r.SkipSeparators();
            const VrmlFieldType type = VrmlProtoFieldType(typeName);
            if (type != VrmlFieldType::None) {
                interface.push_back(NewValue(field, type));
                ReadVrmlFieldValue(r, type, interface.back()->Address());
            } else {
                // The value must still be passed over, or its words would be read as the next
                // declaration.
                SkipVrmlFieldValue(r);
            }
        },
        ']');
}

void VrmlProto::ReadFields()
{
    VrmlReader& r = reader;
    VrmlProto* outer = r.currentProto;
    r.currentProto = this;
    r.SkipSeparators();
    if (r.Peek() == '[')
        ReadInterface();
    ReadVrmlChildStatements(r, body);
    r.currentProto = outer;
    // Entered only now, so a body that uses its own name does not find this declaration.
    r.AddProto(this);
}

void VrmlProtoInstance::ReadFields()
{
    VrmlReader& r = reader;
    std::string field;
    r.ReadBraced([&] {
        // The declaration supplies the type to read by; a name it lacks has its value skipped. A
        // field given twice is stored twice, and Apply takes the first.
        const ProtoFieldValue* declared = r.ReadName(field) ? declaration.Find(field) : nullptr;
        if (declared) {
            values.push_back(NewValue(field, declared->type));
            ReadVrmlFieldValue(r, declared->type, values.back()->Address());
        } else {
            SkipVrmlFieldValue(r);
        }
    });
}

void VrmlProtoInstance::Apply()
{
    reader.ReportProgress(nullptr, true);
    if (declaration.body.empty())
        return;
    // ApplyNode does not stop an instance reached again from its own body, since the body runs
    // under a new epoch; this flag does. The depth reported is that of the application under way.
    if (applying_) {
        reader.DependOn(applyingDepth_);
        return;
    }
    // The linked fields' values are kept and put back after the body, so an
    // instance nested in another instance of the same declaration leaves the
    // outer one's values (and the lists it iterates) as they were.
    std::vector<std::unique_ptr<VrmlFieldHolder>> saved;
    for (const auto& field : declaration.interface) {
        const ProtoFieldValue* given = field.get();
        for (const auto& value : values)
            if (value->name == field->name) {
                given = value.get();
                break;
            }
        for (void* link : field->links) {
            // Copies cost as much as the lists are long: counted, like applications.
            reader.Spend(VrmlItem::CopiedValues, 2 * (VrmlFieldValueCount(field->type, link) +
                                                      VrmlFieldValueCount(field->type, given->Address())));
            saved.push_back(VrmlFieldHolder::New(field->type));
            CopyVrmlFieldValue(field->type, saved.back()->Address(), link);
            CopyVrmlFieldValue(field->type, link, given->Address());
        }
    }
    // Walks fields and links in the order they were saved, so k pairs them: fields with 2 and 1
    // links take saved[0], saved[1] and saved[2].
    auto restore = [&] {
        size_t k = 0;
        for (const auto& field : declaration.interface)
            for (void* link : field->links)
                CopyVrmlFieldValue(field->type, link, saved[k++]->Address());
    };
    applying_ = true;
    applyingDepth_ = reader.ApplyDepth();
    const int outerDepth = declaration.applyingDepth;
    declaration.applyingDepth = applyingDepth_;
    // A new epoch lets body nodes already active for an outer instance be applied again with this
    // instance's values.
    const uint64_t context = reader.EnterApplyContext();
    auto leave = [&] {
        reader.LeaveApplyContext(context);
        declaration.applyingDepth = outerDepth;
        applying_ = false;
        restore();
    };
    try {
        reader.ApplyNode(declaration.body.front());
    } catch (...) {
        // The body is shared, so its values and the depth marks go back on failure too.
        leave();
        throw;
    }
    leave();
}
