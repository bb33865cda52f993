/*
 * Reads the brace groups that hold procedural curve and surface data, such as "{ exactcur ... }",
 * driven by tables that spell each layout as a string of field letters. A group's name selects a
 * row, its letters are read one by one into typed lists, and whatever is left up to the closing
 * brace is skipped. Groups are registered with the reader in the order they open, and "ref n"
 * picks an earlier one by that number, so registration has to happen for skipped groups too.
 * Inline curves and surfaces may hold further groups, which makes the reading recursive.
 */
#include "import3d/SatSubtype.h"

#include "shell/ValueRestorer.h"

#include <array>
#include <cstring>
#include <span>
#include <string_view>

namespace {

// Room for 15 bytes and the terminator; the longest names in the tables have 12.
constexpr int NAME_SIZE = 16;
constexpr int CHOICE_WORD_SIZE = 16;
// The intcurve base's range came with this version.
constexpr int BASE_RANGE = 107;

// Field lists, one letter a field:
//   n number, i integer, b bool word, r two bounds, R two bounds from
//   version 107 on, c inline curve, s inline surface, 3 and 2 B-spline
//   curve blocks, u B-spline surface block, w "surf2" choice word,
//   k skinsur sections, I intcurve base, S spline base.
constexpr std::string_view INTCURVE_BASE = "3nss22R";
constexpr std::string_view SPLINE_BASE = "un";
// Eleven fields: nine numbers, with an inline curve after the fifth and an inline surface before
// the last.
constexpr std::string_view SKIN_SECTION = "nnnnncnnnsn";

// The code becomes the kind of the object made for the row. It has to lie between its family's
// refCode and lastCode, or a later "ref" to that object is refused.
struct SubtypeRow {
    std::string_view name;
    int code;
    const char* fields;  // null: registered, its data skipped
};

// "offsetintcur" with "Icnnnnnnn" reads the intcurve base, one inline curve and seven numbers. The
// order of letters is the order in the file.
constexpr std::array<SubtypeRow, 11> INTCURVE_SUBTYPES = {{
    {"ref", SAT_INTCURVE_REF, nullptr},
    {"blndsprngcur", 2, "Ib"},
    {"exactcur", 3, "I"},
    {"offintcur", 4, "Inn"},
    {"offsetintcur", 5, "Icnnnnnnn"},
    {"bldcur", 6, "Iw"},
    {"parcur", 7, "Iw"},
    {"projcur", 8, "Icrw"},
    {"subsetintcur", 9, "Iic"},
    {"surfintcur", 10, "I"},
    {"surfcur", 11, "Iw"},
}};

// "exppc" reads a 2D curve block, a number and an inline surface.
constexpr std::array<SubtypeRow, 3> PCURVE_SUBTYPES = {{
    {"ref", SAT_PCURVE_REF, nullptr},
    {"exppc", 13, "2ns"},
    {"imppc", 14, "cb"},
}};

constexpr std::array<SubtypeRow, 10> SPLINE_SUBTYPES = {{
    {"ref", SAT_SPLINE_REF, nullptr},
    {"exactsur", 16, "S"},
    {"offsur", 17, "snnnnnb"},
    {"pipesur", 18, "Snc"},
    {"rotsur", 20, "cnnnnnnrr"},
    {"skinsur", 21, "kS"},
    {"subsur", 22, "rrs"},
    {"sumsur", 23, "S"},
    // Five vectors and six numbers between the words and the base.
    {"sweepsur", 24, "bccbnnnnnnnnnnnnnnnnnnnnnS"},
    {"tubesur", 25, "Snc"},
}};

// Keeps the three families apart: a name is looked up in its own rows, and a reference is accepted
// when the target's kind falls in the code range.
struct SubtypeFamily {
    const char* name;  // in the warnings
    int refCode;
    int lastCode;
    std::span<const SubtypeRow> rows;
};

const SubtypeFamily INTCURVE_FAMILY{"intcurve", SAT_INTCURVE_REF, SAT_INTCURVE_LAST, INTCURVE_SUBTYPES};
const SubtypeFamily PCURVE_FAMILY{"pcurve", SAT_PCURVE_REF, SAT_PCURVE_LAST, PCURVE_SUBTYPES};
const SubtypeFamily SPLINE_FAMILY{"spline", SAT_SPLINE_REF, SAT_SPLINE_LAST, SPLINE_SUBTYPES};

// Null means an unknown name, which the caller registers as an empty subtype instead of failing.
const SubtypeRow* FindRow(const SubtypeFamily& family, std::string_view name)
{
    for (const SubtypeRow& row : family.rows)
        if (row.name == name)
            return &row;
    return nullptr;
}

// Declared ahead because the two call each other: the letters I, S and k stand for lists of their
// own.
bool ReadFields(AcisReader& reader, SatFieldSubtype& subtype, std::string_view fields);

// Values go to the list of their type, so numbers keep their order among themselves but not their
// place between other fields. False stops the whole group; it comes from numbers, integers, bool
// words and B-spline blocks that do not read.
bool ReadField(AcisReader& reader, SatFieldSubtype& s, char field)
{
    switch (field) {
    case 'n': {
        double x = 0.0;
        if (!reader.ReadDouble(x))
            return false;
        s.numbers.push_back(x);
        return true;
    }
    case 'i': {
        int x = 0;
        if (!reader.ReadInt(x))
            return false;
        s.integers.push_back(x);
        return true;
    }
    case 'b': {
        uint8_t x = 0;
        if (!reader.ReadSatBool(x))
            return false;
        s.flags.push_back(x);
        return true;
    }
    case 'R':
        // At version 106 the letter consumes nothing and adds no interval, so the list may be one
        // shorter than the layout suggests.
        if (reader.version < BASE_RANGE)
            return true;
        [[fallthrough]];
    case 'r':
        reader.ReadSatInterval(s.intervals.emplace_back());
        return true;
    case 'c':
        // The slot is added before the read, so an unknown name leaves a null entry here; users of
        // the list have to test for it.
        ReadInlineCurve(reader, s.curves.emplace_back());
        return true;
    case 's':
        ReadInlineSurface(reader, s.surfaces.emplace_back());
        return true;
    case '3':
        return s.curves3d.emplace_back().Read(reader);
    case '2':
        return s.curves2d.emplace_back().Read(reader);
    case 'u':
        return s.surfaceBlocks.emplace_back().Read(reader);
    case 'w': {
        char word[CHOICE_WORD_SIZE];
        // Any other word is consumed and leaves the choice unchanged.
        if (reader.ReadToken(word, CHOICE_WORD_SIZE, nullptr) && WordStartsWith(word, "surf2"))
            s.surfaceChoice = 2;
        return true;
    }
    case 'k': {
        // A count of 3 reads 33 fields into the same lists: 27 numbers, 3 curves and 3 surfaces.
        // Zero or a negative count reads no section.
        if (!reader.ReadInt(s.sectionCount))
            return false;
        // Every section holds numbers, so a claimed count ends where they do.
        for (int64_t i = 0; i < s.sectionCount; ++i)
            if (!ReadFields(reader, s, SKIN_SECTION))
                return false;
        return true;
    }
    case 'I':
        return ReadFields(reader, s, INTCURVE_BASE);
    case 'S':
        return ReadFields(reader, s, SPLINE_BASE);
    default:
        return true;
    }
}

bool ReadFields(AcisReader& reader, SatFieldSubtype& subtype, std::string_view fields)
{
    // Stops at the first failure; fields already read stay in the subtype.
    for (const char field : fields)
        if (!ReadField(reader, subtype, field))
            return false;
    return true;
}

// "ref n": the holder takes the n-th subtype when it is of the family.
bool ReadReference(AcisReader& reader, const SubtypeFamily& family, SatSubtype*& holder)
{
    int n = 0;
    if (!reader.ReadInt(n))
        return false;
    // Numbers start at 0, so with three subtypes registered 0 to 2 are valid. A bad number gives a
    // warning and leaves the holder alone, but returns true so that the load goes on.
    if (n < 0 || static_cast<size_t>(n) >= reader.SubtypeCount()) {
        reader.Warning(std::string("Incorrect subtype reference in ") + family.name + "!");
        return true;
    }
    SatSubtype* target = reader.Subtype(static_cast<size_t>(n));
    // Without this check a curve could end up holding a spline's subtype, since all families share
    // one numbering.
    if (target->kind < family.refCode || target->kind > family.lastCode) {
        reader.Warning(std::string("Reference to the incorrect subtype in ") + family.name + "!");
        return true;
    }
    // The holder shares the object with whoever registered it. An enclosing group is already in
    // the table while its fields are read, so a reference can also point back to it.
    holder = target;
    return true;
}

bool ReadSubtypeGroup(AcisReader& reader, const SubtypeFamily& family, SatSubtype*& holder)
{
    // No brace means no subtype: blanks are passed, the holder keeps its value and this is not an
    // error.
    if (reader.SkipBlanks() != '{')
        return true;
    ++reader.cursor;
    // Each nested group costs stack through the inline data that holds it.
    if (reader.subtypeDepth >= SAT_SUBTYPE_DEPTH_LIMIT) {
        // The group is registered although its content is skipped, so that it still takes a
        // number.
        holder = reader.RegisterSubtype(std::make_unique<SatSubtype>(family.refCode));
        return reader.SkipSatBraces();
    }
    // Puts the depth back on every way out, including the early returns below.
    const ValueRestorer<int> depth(reader.subtypeDepth);
    ++reader.subtypeDepth;
    char name[NAME_SIZE];
    reader.ReadToken(name, NAME_SIZE, nullptr);
    const SubtypeRow* row = FindRow(family, name);
    // A reference registers nothing and so takes no number of its own.
    if (row && row->code == family.refCode) {
        if (!ReadReference(reader, family, holder))
            return false;
    } else if (row && row->fields) {
        auto owned = std::make_unique<SatFieldSubtype>(row->code);
        // Ownership moves to the reader on the next line, but the object itself stays where it is,
        // so this reference remains usable.
        SatFieldSubtype& subtype = *owned;
        // Registered before its fields are read, so an outer group gets a lower number than the
        // groups inside it: the outer one 0, the first nested one 1. Registering afterwards would
        // shift the targets of later references.
        holder = reader.RegisterSubtype(std::move(owned));
        if (!ReadFields(reader, subtype, row->fields))
            return false;
    } else {
        // An unknown name gets the family's refCode as its kind, which lies inside the accepted
        // range, so later references to it from the same family still succeed.
        holder = reader.RegisterSubtype(std::make_unique<SatSubtype>(family.refCode));
    }
    // Fields the layout does not cover are passed over here, leaving the cursor behind the group
    // for the caller's next field.
    return reader.SkipSatBraces();
}

}  // namespace

SatFieldSubtype::SatFieldSubtype(int code) : SatSubtype(code) {}
SatFieldSubtype::~SatFieldSubtype() = default;

// The holder receives a pointer owned by the reader's table, or keeps its value when there is no
// group or the reference is bad. The pcurve and spline readers below differ just in the family
// they pass.
bool ReadIntcurveSubtype(AcisReader& reader, SatSubtype*& holder)
{
    return ReadSubtypeGroup(reader, INTCURVE_FAMILY, holder);
}

bool ReadPcurveSubtype(AcisReader& reader, SatSubtype*& holder)
{
    return ReadSubtypeGroup(reader, PCURVE_FAMILY, holder);
}

bool ReadSplineSubtype(AcisReader& reader, SatSubtype*& holder)
{
    return ReadSubtypeGroup(reader, SPLINE_FAMILY, holder);
}
