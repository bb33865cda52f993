#pragma once

// Reading and skipping VRML field values at the reader's cursor, and copying
// a value between two fields of one type. Every loop here ends at its own
// closer or at the end of the data, and never consumes the "}" that closes
// the node around it.

#include "import3d/VrmlNode.h"

#include <span>

class VrmlReader;

// Reads the body of a node against its field list: "{", fields, "}".
// Without a "{" nothing is consumed.
void ScanVrmlFields(VrmlReader& reader, std::span<const VrmlFieldDesc> fields);

// One value of the type into target, or, after the word IS, a link of
// target to the interface field of the declaration being read.
void ReadVrmlFieldValue(VrmlReader& reader, VrmlFieldType type, void* target);

// Skips one whole value: a "[...]" list, a quoted string, a braced block, a
// node (word and body, also after DEF name), USE name, or a word with the
// numbers after it. Never a "}". False when it consumed nothing.
bool SkipVrmlFieldValue(VrmlReader& reader);

// Skips a "{...}" body, counting braces, over strings and comments; without
// a "{" nothing is consumed.
void SkipVrmlBody(VrmlReader& reader);

// Skips a block from the open byte at the cursor to its matching close,
// over quoted strings and comments; the end of data stops it.
void SkipVrmlBlock(VrmlReader& reader, char open, char close);

// Skips a quoted string from the quote at the cursor, over escapes.
void SkipVrmlString(VrmlReader& reader);

// The keyword code of a word, 0 for any other word.
int VrmlKeywordCode(const std::string& word);

// Calls visit with a null pointer of the storage type of a field type that
// a PROTO interface may hold; false for the others (strings, images,
// keywords, matrices).
template <class Visit>
bool VisitVrmlHolderType(VrmlFieldType type, Visit&& visit)
{
    switch (type) {
    case VrmlFieldType::SFBool: visit(static_cast<uint8_t*>(nullptr)); return true;
    case VrmlFieldType::SFInt32: visit(static_cast<int*>(nullptr)); return true;
    case VrmlFieldType::SFFloat: visit(static_cast<double*>(nullptr)); return true;
    case VrmlFieldType::SFVec2f: visit(static_cast<Vec2d*>(nullptr)); return true;
    case VrmlFieldType::SFColor:
    case VrmlFieldType::SFVec3f: visit(static_cast<Vec3d*>(nullptr)); return true;
    case VrmlFieldType::SFRotation: visit(static_cast<VrmlAxisAngle*>(nullptr)); return true;
    case VrmlFieldType::SFNode: visit(static_cast<VrmlNode**>(nullptr)); return true;
    case VrmlFieldType::MFColor: visit(static_cast<VrmlColorList*>(nullptr)); return true;
    case VrmlFieldType::MFInt32: visit(static_cast<VrmlInt32List*>(nullptr)); return true;
    case VrmlFieldType::MFNode: visit(static_cast<VrmlNodeList*>(nullptr)); return true;
    case VrmlFieldType::MFFloat: visit(static_cast<VrmlFloatList*>(nullptr)); return true;
    case VrmlFieldType::MFRotation: visit(static_cast<VrmlAxisAngleList*>(nullptr)); return true;
    case VrmlFieldType::MFVec2f: visit(static_cast<VrmlVec2fList*>(nullptr)); return true;
    case VrmlFieldType::MFVec3f: visit(static_cast<VrmlVec3fList*>(nullptr)); return true;
    default: return false;
    }
}

// Copies the value of one field into another of the same type; the types
// without a holder do nothing.
void CopyVrmlFieldValue(VrmlFieldType type, void* destination, const void* source);

// The number of values a holder type's field holds: its length for a list,
// else 1.
int64_t VrmlFieldValueCount(VrmlFieldType type, const void* field);

// Reads node statements into the list until "}" (consumed) or the end of
// data: the VRML 1.0 group bodies. Without a "{" nothing is read.
void ReadVrmlChildStatements(VrmlReader& reader, VrmlNodeList& children);
// The same loop after the "{" has been consumed.
void ReadVrmlStatementsToClose(VrmlReader& reader, VrmlNodeList& children);
// One statement, its node added to the list when it consumed anything.
void ReadVrmlStatement(VrmlReader& reader, VrmlNodeList& children);
