#pragma once

// The records of a SAT file as objects: the entity base with its first
// attribute, the references between records, and the walks over their
// chains that the conversion into the model shares.

#include <memory>
#include <vector>

class AcisReader;
class SatEntity;

// Entity codes of the type table; a wanted kind of 1, 8 or 24 accepts its group.
enum SatKind : int {
    SAT_POINT = 0,
    SAT_ATTRIBUTE = 1,
    SAT_RGB_COLOR = 2,
    SAT_TSL_COLOR = 3,
    SAT_ADESK_COLOR = 4,
    SAT_BODY = 5,
    SAT_COEDGE = 6,
    SAT_CONE_SURFACE = 7,
    SAT_CURVE = 8,
    SAT_DISPLAY_ATTRIBUTE = 9,
    SAT_EDGE = 10,
    SAT_ELLIPSE_CURVE = 11,
    SAT_GENERIC = 12,
    SAT_FACE = 13,
    SAT_ID_ATTRIBUTE = 14,
    SAT_INTCURVE = 15,
    SAT_LOOP = 16,
    SAT_LUMP = 17,
    SAT_PCURVE = 18,
    SAT_PLANE_SURFACE = 19,
    SAT_SHELL = 20,
    SAT_SPHERE_SURFACE = 21,
    SAT_SPLINE_SURFACE = 22,
    SAT_STRAIGHT_CURVE = 23,
    SAT_SURFACE = 24,
    SAT_TORUS_SURFACE = 25,
    SAT_TRANSFORM = 26,
    SAT_VERTEX = 27,
    SAT_WIRE = 28,
};

// The group a kind belongs to: attributes, curves and surfaces; any other kind is its own.
int SatKindGroup(int kind);

// The record table: entities by record index, null where no record is.
using SatRecordTable = std::vector<std::unique_ptr<SatEntity>>;

// "$n" in the file; the target is set by Resolve.
struct SatReference {
    SatEntity* target = nullptr;
    int index = -1;

    void Read(AcisReader& reader);
    // The target when its kind or group is the wanted one; returns the
    // target's kind, or its group when that was compared, 0 without one.
    int Resolve(const SatRecordTable& table, int wantedKind);
};

class SatEntity {
public:
    explicit SatEntity(int entityKind) : kind(entityKind) {}
    virtual ~SatEntity() = default;
    SatEntity(const SatEntity&) = delete;
    SatEntity& operator=(const SatEntity&) = delete;

    // The fields after the type word; the base reads the attribute only.
    virtual void Read(AcisReader& reader);
    virtual void Resolve(AcisReader& reader);
    // Adds the entity's share of the model; the base converts the attribute chain.
    virtual void Convert(AcisReader& reader);
    // The second field of the records that form chains; null for the others.
    virtual SatEntity* Next() const { return nullptr; }

    int kind;
    SatReference attribute;
    // Set while the entity converts: a reference back to it is skipped.
    bool converting = false;
};

// Converts one entity unless it is null, already converting, nested deeper
// than the conversion limit or past the build's step budget (cut there,
// silently: cyclic, absurdly deep or self-multiplying files).
void ConvertSatEntity(AcisReader& reader, SatEntity* entity);
// The entity and its next links, up to a null or an entity already passed.
void ConvertSatChain(AcisReader& reader, SatEntity* first);

// The colour step: keeps the current material, then lets each colour
// attribute of the entity's chain set it; the destructor puts it back.
class SatColorScope {
public:
    SatColorScope(AcisReader& reader, const SatEntity& entity);
    ~SatColorScope();
    SatColorScope(const SatColorScope&) = delete;
    SatColorScope& operator=(const SatColorScope&) = delete;

private:
    AcisReader& reader_;
    int saved_;
};
