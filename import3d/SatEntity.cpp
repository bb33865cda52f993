/*
 * Turns the record numbers in a SAT file into pointers and walks the resulting chains to build the
 * model. Read stores a number, Resolve looks it up in the record table, and Convert follows the
 * pointers, so the three have to run in that order; before Resolve a target is null and its chain
 * is empty. The step count, the nesting depth and the current material live in the reader and are
 * shared by whatever entities are converting. Colours are set for a scope and put back when it
 * ends.
 */
#include "import3d/SatEntity.h"

#include "import3d/AcisReader.h"
#include "import3d/SatTopology.h"
#include "shell/ColorTables.h"

#include <unordered_set>

int SatKindGroup(int kind)
{
    // Concrete kinds fold into the generic code, so SAT_STRAIGHT_CURVE (23) gives SAT_CURVE (8). A
    // new attribute, curve or surface kind needs a case here, or references that want its group
    // will drop it.
    switch (kind) {
    case SAT_ATTRIBUTE:
    case SAT_RGB_COLOR:
    case SAT_TSL_COLOR:
    case SAT_ADESK_COLOR:
    case SAT_DISPLAY_ATTRIBUTE:
    case SAT_ID_ATTRIBUTE:
        return SAT_ATTRIBUTE;
    case SAT_CURVE:
    case SAT_ELLIPSE_CURVE:
    case SAT_INTCURVE:
    case SAT_PCURVE:
    case SAT_STRAIGHT_CURVE:
        return SAT_CURVE;
    case SAT_CONE_SURFACE:
    case SAT_PLANE_SURFACE:
    case SAT_SPHERE_SURFACE:
    case SAT_SPLINE_SURFACE:
    case SAT_SURFACE:
    case SAT_TORUS_SURFACE:
        return SAT_SURFACE;
    default:
        return kind;
    }
}

// "$12" gives index 12. The index is reset first, so a field without "$" leaves -1, which Resolve
// treats as no target.
void SatReference::Read(AcisReader& reader)
{
    index = -1;
    reader.SkipBlanks();
    if (*reader.cursor == '$') {
        ++reader.cursor;
        reader.ReadInt(index);
        return;
    }
    // The odd word is still consumed, so the next field starts in the right place.
    reader.ReadToken(nullptr, 0, nullptr);
}

// A target of the wrong kind is dropped, so a non-null one can be cast to the wanted class or
// group. The result 0 is also SAT_POINT, which makes target the thing to test.
int SatReference::Resolve(const SatRecordTable& table, int wantedKind)
{
    target = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= table.size())
        return 0;
    target = table[static_cast<size_t>(index)].get();
    if (!target)
        return 0;
    if (target->kind == wantedKind)
        return wantedKind;
    // With SAT_CURVE wanted, a straight curve has group 8 and is kept. With SAT_INTCURVE (15)
    // wanted, an ellipse also has group 8, which differs, so the target becomes null while 8 is
    // still returned.
    const int group = SatKindGroup(target->kind);
    if (group != wantedKind)
        target = nullptr;
    return group;
}

void SatEntity::Read(AcisReader& reader)
{
    attribute.Read(reader);
}

void SatEntity::Resolve(AcisReader& reader)
{
    attribute.Resolve(reader.Records(), SAT_ATTRIBUTE);
}

void SatEntity::Convert(AcisReader& reader)
{
    ConvertSatChain(reader, attribute.target);
}

namespace {

// Visits the entity and its next links, up to a null, an entity already
// passed (a cycle) or the end of the build's step budget.
template <typename Visit>
void WalkSatChain(AcisReader& reader, SatEntity* first, Visit visit)
{
    // Local to one walk: the same chain can be walked again later, for instance once for colours
    // and once for conversion.
    std::unordered_set<const SatEntity*> passed;
    for (SatEntity* entity = first; entity && reader.conversionSteps < reader.conversionBudget &&
                                    passed.insert(entity).second;
         entity = entity->Next())
        visit(entity);
}

}  // namespace

void ConvertSatEntity(AcisReader& reader, SatEntity* entity)
{
    // Skipped ones count too: walks over entities already converting are work as well.
    if (!entity || !reader.TakeConversionStep() || entity->converting ||
        reader.conversionDepth >= SAT_CONVERSION_DEPTH_LIMIT)
        return;
    // Set before Convert, so a path leading back here stops instead of recursing without end.
    entity->converting = true;
    ++reader.conversionDepth;
    // An exception leaves the flags set; the load then fails and the table goes with the next one.
    entity->Convert(reader);
    // Both are undone afterwards, so an entity shared by several owners converts again for the
    // next one; the step budget bounds that repetition.
    --reader.conversionDepth;
    entity->converting = false;
}

void ConvertSatChain(AcisReader& reader, SatEntity* first)
{
    WalkSatChain(reader, first, [&reader](SatEntity* entity) { ConvertSatEntity(reader, entity); });
}

SatColorScope::SatColorScope(AcisReader& reader, const SatEntity& entity)
    : reader_(reader), saved_(reader.model.readerMaterial)
{
    PolygonData& model = reader.model;
    // The last usable colour in the chain wins, as each one overwrites the reader's material.
    // Other attributes take a step and change nothing.
    WalkSatChain(reader, entity.attribute.target, [&reader, &model](const SatEntity* a) {
        if (!reader.TakeConversionStep())
            return;
        if (a->kind == SAT_RGB_COLOR) {
            const Vec3d& c = static_cast<const SatRgbColorAttribute*>(a)->color;
            model.readerMaterial = model.FindOrAddMaterial(Material(c.x, c.y, c.z));
        } else if (a->kind == SAT_TSL_COLOR) {
            const Vec3d c = SatTslColor(static_cast<const SatIndexAttribute*>(a)->value);
            model.readerMaterial = model.FindOrAddMaterial(Material(c.x, c.y, c.z));
        } else if (a->kind == SAT_ADESK_COLOR) {
            const int index = static_cast<const SatIndexAttribute*>(a)->value;
            // An index outside 0 to 255 has no table entry, so the material chosen so far stays.
            if (index >= 0 && index <= 255) {
                const UnitColor& c = IndexedColorTable()[static_cast<size_t>(index)];
                model.readerMaterial = model.FindOrAddMaterial(Material(c.r, c.g, c.b));
            }
        }
    });
}

SatColorScope::~SatColorScope()
{
    // Scopes have to end in reverse order of their creation, as nested locals do, for the outer
    // material to come back.
    reader_.model.readerMaterial = saved_;
}
