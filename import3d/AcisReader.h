#pragma once

#include "import3d/SatEntity.h"
#include "model/Geometry.h"
#include "model/ModelReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class SatSubtype;

// A parameter range: each bound infinite ("I") or finite ("F" and a number).
struct SatInterval {
    uint8_t finiteLow = 0;
    double low = 0.0;
    uint8_t finiteHigh = 0;
    double high = 0.0;
};

// The entity code of a type word: the exact word, else the part after each
// "-" in turn; a word that runs out of parts is generic (12).
int LookUpSatType(const char* word);

// Whether the word begins with the prefix: the file's keywords are judged by their beginnings.
bool WordStartsWith(const char* word, const char* prefix);

// ACIS Save File text: every record becomes an entity, the references are
// resolved, and Build turns each body into one object. Scanner errors end
// the record loop; what was read before is still built.
class AcisReader : public ModelReader {
public:
    AcisReader();
    ~AcisReader() override;

    bool Load(const std::string& path) override;
    void Release() override;
    bool Build() override;

    // The field readers the records share; with throwOnError set (the record
    // loop) a failure throws.
    bool ReadSatBool(uint8_t& out);
    void ReadSatInterval(SatInterval& out);
    // After a "{": to just past the "}" that closes it.
    bool SkipSatBraces();
    void ReadVec3(Vec3d& out);
    double ReadNumber();
    int ReadInteger();

    // Makes the entity of the code, puts it in the slot of the next record
    // index, reads its fields and skips past the record's "#".
    SatEntity* CreateSatEntity(int code);

    const SatRecordTable& Records() const { return records; }
    SatEntity* Entity(int index) const;
    int BodyCount() const { return bodyCount; }

    // Appends to the subtype table, which owns it; returns it.
    SatSubtype* RegisterSubtype(std::unique_ptr<SatSubtype> subtype);
    size_t SubtypeCount() const { return subtypes.size(); }
    SatSubtype* Subtype(size_t n) const { return subtypes[n].get(); }
    // Subtype groups open now; a group beyond the limit is skipped.
    int subtypeDepth = 0;

    int version = 0;
    // How deep conversions nest now; Convert cuts nesting beyond the limit.
    int conversionDepth = 0;
    // Steps of the chain walks in this build, and where they are cut: chains
    // that many records name again would otherwise multiply the work.
    int64_t conversionSteps = 0;
    int64_t conversionBudget = 0;
    // The coedges the face in conversion has added: one that comes round
    // again there (loops naming one chain) is skipped, as a sound face never
    // repeats a coedge and the copies would square the triangulation's cost.
    std::unordered_set<const SatEntity*> faceCoedges;
    bool inFace = false;
    // Counts one step; false once the budget is spent.
    bool TakeConversionStep()
    {
        if (conversionSteps >= conversionBudget)
            return false;
        ++conversionSteps;
        return true;
    }

private:
    // The four numbers, and from version 200 on the header strings and numbers.
    bool ReadHeader(int& recordHint);
    void ReadRecords();
    // The slot of a record index, grown to exist; what it held is destroyed.
    void ClearSlot(int index);

    // Destroyed before the base's model: no entity outlives what it fed.
    SatRecordTable records;
    // In the order made: a group's number is its place here.
    std::vector<std::unique_ptr<SatSubtype>> subtypes;
    int nextRecordIndex = 0;
    int highestRecordIndex = -1;
    int bodyCount = 0;
    int historyFlag = 0;
};

// Conversions nest at most this deep (subshells in subshells, attributes of attributes).
constexpr int SAT_CONVERSION_DEPTH_LIMIT = 1000;
// A build takes at most this many walk steps a record, plus a floor: a sound
// file takes a few, one whose chains share their tails could take the cube.
constexpr int64_t SAT_CONVERSION_STEPS_PER_RECORD = 64;
constexpr int64_t SAT_CONVERSION_STEPS_FLOOR = 1000000;
