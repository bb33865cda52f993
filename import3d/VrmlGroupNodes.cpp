/*
 * Reads the nodes that hold other nodes and, when applied, passes control down to what they hold.
 * ReadFields fills the child lists, from bare statements in VRML 1.0 or from named fields
 * otherwise, and Apply later hands those lists to the reader. All of them work on the shared
 * reader.traversal, which carries the current transform, material, coordinates and normals.
 * Separators and WWWAnchor put it back after their children, while groups and switches let changes
 * run on to whatever is applied next.
 */
#include "import3d/VrmlGroupNodes.h"

#include "import3d/VrmlField.h"
#include "import3d/VrmlReader.h"

namespace {

// The first word of a VRML 1.0 item, at most keep bytes; the cursor goes
// back when it is not the word wanted.
bool TakeWord(VrmlReader& reader, const char* wanted, size_t keep)
{
    // Taken before the read, so that a word which is not wanted can be read again as the start of
    // a child statement.
    const uint8_t* at = reader.cursor;
    std::string word;
    reader.ReadName(word, keep);
    if (word == wanted)
        return true;
    reader.cursor = at;
    return false;
}

// Applies the children with the traversal state put back afterwards.
void ApplySeparated(VrmlReader& reader, const VrmlNodeList& children)
{
    reader.ReportProgress(nullptr, true);
    // A full copy: coordinates, normals or bindings that the children make current are forgotten
    // again, not just their transform.
    const VrmlTraversalState saved = reader.traversal;
    reader.ApplyAll(children);
    reader.traversal = saved;
}

}  // namespace

void VrmlGroup::ReadFields()
{
    // In version 1 the children stand directly between the braces, with no field name before them.
    if (reader.version == 1) {
        ReadVrmlChildStatements(reader, children);
        return;
    }
    const VrmlFieldDesc fields[] = {
        {"children", VrmlFieldType::MFNode, &children},
        {"bboxCenter", VrmlFieldType::SFVec3f, &bboxCenter},
        {"bboxSize", VrmlFieldType::SFVec3f, &bboxSize},
    };
    ScanFields(fields);
}

void VrmlGroup::Apply()
{
    reader.ReportProgress(nullptr, true);
    reader.ApplyAll(children);
}

void VrmlBillboard::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"children", VrmlFieldType::MFNode, &children},
        {"bboxCenter", VrmlFieldType::SFVec3f, &bboxCenter},
        {"bboxSize", VrmlFieldType::SFVec3f, &bboxSize},
        {"axisOfRotation", VrmlFieldType::SFVec3f, &axisOfRotation},
    };
    ScanFields(fields);
}

void VrmlCollision::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"children", VrmlFieldType::MFNode, &children},
        {"bboxCenter", VrmlFieldType::SFVec3f, &bboxCenter},
        {"bboxSize", VrmlFieldType::SFVec3f, &bboxSize},
        {"collide", VrmlFieldType::SFBool, &collide},
        {"proxy", VrmlFieldType::SFNode, &proxy},
    };
    ScanFields(fields);
}

void VrmlCollision::Apply()
{
    VrmlGroup::Apply();
    reader.ApplyNode(proxy);
}

void VrmlAnchor::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"children", VrmlFieldType::MFNode, &children},
        {"description", VrmlFieldType::SFString, &description},
        {"parameter", VrmlFieldType::MFString, &parameter},
        {"url", VrmlFieldType::MFString, &url},
        {"bboxCenter", VrmlFieldType::SFVec3f, &bboxCenter},
        {"bboxSize", VrmlFieldType::SFVec3f, &bboxSize},
    };
    ScanFields(fields);
}

void VrmlSeparator::ReadFields()
{
    ReadVrmlChildStatements(reader, children);
}

void VrmlSeparator::Apply()
{
    if (type == VrmlNodeType::Separator) {
        ApplySeparated(reader, children);
        return;
    }
    reader.ReportProgress(nullptr, true);
    // The other node type this class serves isolates the transform alone: a material or coordinate
    // node among its children stays current for the nodes after it.
    const Matrix3x4 saved = reader.traversal.transform;
    reader.ApplyAll(children);
    reader.traversal.transform = saved;
}

void VrmlWWWAnchor::ReadFields()
{
    // Names and children may come in any order, as each item is tried as a field first. The limit
    // of 15 exceeds the 11 letters of "description", so a longer word cut to 15 bytes still cannot
    // match.
    reader.ReadBraced([&] {
        if (TakeWord(reader, "name", 15))
            ReadVrmlFieldValue(reader, VrmlFieldType::SFString, &anchorName);
        else if (TakeWord(reader, "description", 15))
            ReadVrmlFieldValue(reader, VrmlFieldType::SFString, &description);
        else
            ReadVrmlStatement(reader, children);
    });
    children.shrink_to_fit();
}

void VrmlWWWAnchor::Apply()
{
    ApplySeparated(reader, children);
}

void VrmlSwitch::ReadFields()
{
    if (reader.version != 1) {
        const VrmlFieldDesc fields[] = {
            {"whichChoice", VrmlFieldType::SFInt32, &whichChoice},
            {"choice", VrmlFieldType::MFNode, &choice},
        };
        ScanFields(fields);
        return;
    }
    reader.SkipSeparators();
    // Without a brace nothing is taken, and whichChoice and choice keep their values.
    if (reader.Peek() != '{')
        return;
    reader.Advance();
    reader.SkipSeparators();
    // Recognised only as the first item; everything after it is read as children. It shares
    // whichChoice with the later version's field, so Apply handles both.
    if (TakeWord(reader, "whichChild", 19))
        reader.ReadInt(whichChoice);
    ReadVrmlStatementsToClose(reader, choice);
}

void VrmlSwitch::Apply()
{
    reader.ReportProgress(nullptr, true);
    if (whichChoice == -3) {
        if (reader.version == 1)
            reader.ApplyAll(choice);
        return;
    }
    // Other negative numbers and those past the end select nothing: with 3 choices, 2 applies the
    // last and 3 none.
    if (whichChoice >= 0 && static_cast<size_t>(whichChoice) < choice.size())
        reader.ApplyNode(choice[static_cast<size_t>(whichChoice)]);
}

void VrmlShape::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"appearance", VrmlFieldType::SFNode, &appearance},
        {"geometry", VrmlFieldType::SFNode, &geometry},
    };
    ScanFields(fields);
}

void VrmlShape::Apply()
{
    reader.ReportProgress(nullptr, true);
    if (appearance) {
        reader.ApplyNode(appearance);
    } else if (reader.version == 2) {
        // The shape before must not lend this one its look.
        reader.traversal.currentMaterial = 0;
        reader.traversal.textureTransform = Matrix2x3{};
    }
    // Geometry goes last because it reads the current material and texture transform while it
    // builds its object.
    reader.ApplyNode(geometry);
}
