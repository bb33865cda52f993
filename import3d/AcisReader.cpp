/*
 * Turns ACIS save text into a table of entities and those into model objects. Load checks the
 * header, has ReadRecords make one entity a record through CreateSatEntity, lets the entities
 * resolve their references and calls Build, which converts the bodies. While their fields are
 * read, entities call back into the field readers at the end, which move the shared cursor. The
 * order matters: references are resolved only when the record loop is over, and conversion needs
 * them resolved.
 */
#include "import3d/AcisReader.h"

#include "import3d/SatGeometry.h"
#include "import3d/SatSubtype.h"
#include "import3d/SatTopology.h"

#include "shell/DynArray.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr const char* NOT_ACIS = "It is not ACIS file!";
constexpr uint8_t END_BYTE = 0xFF;
constexpr int TYPE_WORD_SIZE = 256;
constexpr int HEADER_STRING_SIZE = 80;
constexpr int BOOL_WORD_SIZE = 80;

struct SatTypeRow {
    std::string_view word;
    int code;
};

// The row with the empty word must stay: it is what ends the search in LookUpSatType for an
// unknown word.
constexpr std::array<SatTypeRow, 30> SAT_TYPES = {{
    {"point", SAT_POINT},
    {"attrib", SAT_ATTRIBUTE},
    {"st-attrib", SAT_ATTRIBUTE},
    {"rgb_color-st-attrib", SAT_RGB_COLOR},
    {"colour-tsl-attrib", SAT_TSL_COLOR},
    {"color-adesk-attrib", SAT_ADESK_COLOR},
    {"body", SAT_BODY},
    {"coedge", SAT_COEDGE},
    {"cone-surface", SAT_CONE_SURFACE},
    {"curve", SAT_CURVE},
    {"display_attribute-st-attrib", SAT_DISPLAY_ATTRIBUTE},
    {"edge", SAT_EDGE},
    {"ellipse-curve", SAT_ELLIPSE_CURVE},
    {"face", SAT_FACE},
    {"id_attribute-st-attrib", SAT_ID_ATTRIBUTE},
    {"intcurve-curve", SAT_INTCURVE},
    {"loop", SAT_LOOP},
    {"lump", SAT_LUMP},
    {"pcurve", SAT_PCURVE},
    {"plane-surface", SAT_PLANE_SURFACE},
    {"shell", SAT_SHELL},
    {"sphere-surface", SAT_SPHERE_SURFACE},
    {"spline-surface", SAT_SPLINE_SURFACE},
    {"straight-curve", SAT_STRAIGHT_CURVE},
    {"surface", SAT_SURFACE},
    {"torus-surface", SAT_TORUS_SURFACE},
    {"transform", SAT_TRANSFORM},
    {"vertex", SAT_VERTEX},
    {"wire", SAT_WIRE},
    {"", SAT_GENERIC},
}};

// A bool word is judged by its beginning: longer words that begin the same
// way count too, and the digits and letters take any tail.
struct SatBoolWord {
    const char* prefix;
    uint8_t value;
};

// No prefix here begins another, so the order of the rows does not matter. "forward_v" matches
// "forward" and gives 0; "reversed" matches "reverse" and gives 1.
constexpr std::array<SatBoolWord, 15> SAT_BOOL_WORDS = {{
    {"0", 0},       {"F", 0},      {"1", 1},       {"T", 1},       {"double", 0},
    {"forward", 0}, {"in", 0},     {"no", 0},      {"out", 1},     {"reverse", 1},
    {"rotate", 1},  {"reflect", 1}, {"single", 1}, {"shear", 1},   {"yes", 1},
}};

std::unique_ptr<SatEntity> MakeSatEntity(int code)
{
    switch (code) {
    case SAT_POINT: return std::make_unique<SatPoint>();
    case SAT_ATTRIBUTE: return std::make_unique<SatAttribute>();
    case SAT_RGB_COLOR: return std::make_unique<SatRgbColorAttribute>();
    // Codes that share SatIndexAttribute are passed to it, so the entity can still tell which it
    // was made for.
    case SAT_TSL_COLOR:
    case SAT_ADESK_COLOR: return std::make_unique<SatIndexAttribute>(code, 7);
    case SAT_DISPLAY_ATTRIBUTE:
    case SAT_ID_ATTRIBUTE: return std::make_unique<SatIndexAttribute>(code, 0);
    case SAT_BODY: return std::make_unique<SatBody>();
    case SAT_COEDGE: return std::make_unique<SatCoedge>();
    case SAT_CONE_SURFACE: return std::make_unique<SatConeSurface>();
    case SAT_CURVE: return std::make_unique<SatCurve>();
    case SAT_EDGE: return std::make_unique<SatEdge>();
    case SAT_ELLIPSE_CURVE: return std::make_unique<SatEllipseCurve>();
    case SAT_FACE: return std::make_unique<SatFace>();
    case SAT_INTCURVE: return std::make_unique<SatIntcurve>();
    case SAT_LOOP: return std::make_unique<SatLoop>();
    case SAT_LUMP: return std::make_unique<SatLump>();
    case SAT_PCURVE: return std::make_unique<SatPcurve>();
    case SAT_PLANE_SURFACE: return std::make_unique<SatPlaneSurface>();
    case SAT_SHELL: return std::make_unique<SatShell>();
    case SAT_SPHERE_SURFACE: return std::make_unique<SatSphereSurface>();
    case SAT_SPLINE_SURFACE: return std::make_unique<SatSplineSurface>();
    case SAT_STRAIGHT_CURVE: return std::make_unique<SatStraightCurve>();
    case SAT_SURFACE: return std::make_unique<SatSurface>();
    case SAT_TORUS_SURFACE: return std::make_unique<SatTorusSurface>();
    case SAT_TRANSFORM: return std::make_unique<SatTransform>();
    case SAT_VERTEX: return std::make_unique<SatVertex>();
    case SAT_WIRE: return std::make_unique<SatWire>();
    // An unknown record still gets an entity, so it fills its slot and the records after it keep
    // their indices.
    default: return std::make_unique<SatEntity>(SAT_GENERIC);
    }
}

}  // namespace

bool WordStartsWith(const char* word, const char* prefix)
{
    return std::strncmp(word, prefix, std::strlen(prefix)) == 0;
}

int LookUpSatType(const char* word)
{
    // "ref-plane-surface" is not in the table, so its first part is cut and "plane-surface" is
    // found. "foo-bar" shrinks to "bar", then to the empty word, which is SAT_GENERIC.
    std::string_view rest = word;
    for (;;) {
        for (const SatTypeRow& row : SAT_TYPES)
            if (row.word == rest)
                return row.code;
        const size_t dash = rest.find('-');
        rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
    }
}

AcisReader::AcisReader() : ModelReader(FILE_TYPE_SAT) {}

AcisReader::~AcisReader() = default;

// The returned pointer stays good as the table grows, since the vector moves only the owning
// pointers, not the subtypes.
SatSubtype* AcisReader::RegisterSubtype(std::unique_ptr<SatSubtype> subtype)
{
    subtypes.push_back(std::move(subtype));
    return subtypes.back().get();
}

SatEntity* AcisReader::Entity(int index) const
{
    // Null stands both for an index outside the table and for a slot that no record filled, so
    // callers have to test the result.
    if (index < 0 || static_cast<size_t>(index) >= records.size())
        return nullptr;
    return records[static_cast<size_t>(index)].get();
}

// ---- The load ----

bool AcisReader::Load(const std::string& path)
{
    LoadPlan plan;
    plan.pattern = LoadFailurePattern::FailKeepingModel;
    plan.throwOnError = false;
    plan.statisticsLead = "\r\n";
    plan.forceFinalReport = true;
    return LoadModel(path, plan, [this] {
        int recordHint = 0;  // the header's record count
        if (!ReadHeader(recordHint)) {
            FreeBuffer();
            Error(NOT_ACIS);
            return false;
        }
        // At most one slot a byte: the count in the header is only a hint.
        records.resize(static_cast<size_t>(std::min<int64_t>(recordHint, length)));
        // From here a scanner error throws, which leaves a half-read record at once. The flag is
        // dropped again before references are resolved and bodies built.
        throwOnError = 1;
        try {
            ReadRecords();
        } catch (const ParserException&) {
            // Reported once; the records read so far are built.
        }
        throwOnError = 0;
        FreeBuffer();
        // Slots past the last record hold nothing; a backwards prefix keeps the records after it.
        records.resize(static_cast<size_t>(highestRecordIndex + 1));
        for (const std::unique_ptr<SatEntity>& entity : records) {
            // Index prefixes that jump ahead leave empty slots.
            if (!entity)
                continue;
            entity->Resolve(*this);
            // Counted before Build, which numbers its progress messages from the total.
            if (entity->kind == SAT_BODY)
                ++bodyCount;
        }
        Build();
        return true;
    });
}

bool AcisReader::ReadHeader(int& recordHint)
{
    int second = 0;
    recordHint = 0;
    historyFlag = 0;
    if (length <= 8 || !ReadInt(version) || !ReadInt(second) || !ReadInt(recordHint) || !ReadInt(historyFlag))
        return false;
    // Versions 105 to 10000 pass. A negative record count must not, as Load casts it to an
    // unsigned table size.
    if (version <= 104 || version > 10000 || second < 0 || recordHint < 0 || historyFlag < 0)
        return false;
    std::string info = "\r\nFormat: ACIS Save File text format (SAT)\r\n";
    // These three strings and three numbers stand before the first record, so they have to be
    // consumed even though the numbers are not used.
    if (version >= 200) {
        char product[HEADER_STRING_SIZE];
        char acisVersion[HEADER_STRING_SIZE];
        char date[HEADER_STRING_SIZE];
        double ignored = 0.0;
        if (!ReadAcisString(product, HEADER_STRING_SIZE) || !ReadAcisString(acisVersion, HEADER_STRING_SIZE) ||
            !ReadAcisString(date, HEADER_STRING_SIZE) || !ReadDouble(ignored) || !ReadDouble(ignored) ||
            !ReadDouble(ignored))
            return false;
        info += std::string("\r\n ID for product which produced file: ") + product +
                "\r\n   ACIS version which produced file: " + acisVersion +
                "\r\n                 Date file produced: " + date + "\r\n";
    }
    AppendInfo(info);
    return true;
}

void AcisReader::ClearSlot(int index)
{
    const size_t slot = static_cast<size_t>(index);
    // Decimal steps, but never more slots than the file has bytes (and the one being made).
    if (slot >= records.size())
        records.resize(std::max<size_t>(
            slot + 1, static_cast<size_t>(std::min<int64_t>(DynArrayGrowthCount(index), length + 1))));
    // When two records carry the same index, the earlier entity is destroyed here and the later
    // one takes its place.
    records[slot].reset();
}

void AcisReader::ReadRecords()
{
    bool history = false;
    for (;;) {
        // SkipBlanks returns the byte as a signed value, so the end byte 0xFF is compared as -1.
        if (SkipBlanks() == static_cast<int8_t>(END_BYTE))
            return;
        // A prefix gives the index of its record, and those after it count on from there: "-12"
        // puts its record in slot 12 and the next one without a prefix in slot 13.
        if (*cursor == '-') {
            ++cursor;
            int index = 0;
            ReadInt(index);
            // Prefixes outside the file's size name no record: the running index stays.
            if (index >= 0 && index <= length)
                nextRecordIndex = index;
        }
        char word[TYPE_WORD_SIZE];
        ReadToken(word, TYPE_WORD_SIZE, nullptr);
        if (WordStartsWith(word, "End-of-ACIS-data"))
            return;
        if (historyFlag != 0) {
            if (WordStartsWith(word, "Begin-of-ACIS-History-Data")) {
                history = true;
                continue;
            }
            if (WordStartsWith(word, "End-of-ACIS-History-Section")) {
                history = false;
                continue;
            }
            // Inside the history section each turn passes over one record up to its "#", and no
            // entity is made for it.
            if (history) {
                while (*cursor != END_BYTE && *cursor != '#')
                    ++cursor;
                if (*cursor == END_BYTE)
                    return;
                ++cursor;
                continue;
            }
        }
        CreateSatEntity(LookUpSatType(word));
    }
}

SatEntity* AcisReader::CreateSatEntity(int code)
{
    // The table cannot hold more slots than an int counts.
    if (nextRecordIndex == INT_MAX)
        throw std::bad_alloc();
    ClearSlot(nextRecordIndex);
    const int index = nextRecordIndex++;
    std::unique_ptr<SatEntity>& slot = records[static_cast<size_t>(index)];
    slot = MakeSatEntity(code);
    // Raised before Read, so a record whose fields throw halfway still stays in the table. It is a
    // maximum because a prefix can set the index back: after slot 41, "-5" fills slot 5 and Load
    // still keeps 42 slots.
    highestRecordIndex = std::max(highestRecordIndex, index);
    // This pointer outlasts a growth of the table during Read; the reference slot would not.
    SatEntity* entity = slot.get();
    entity->Read(*this);
    // Passes over fields that the entity left unread. At the end of the text the cursor stays on
    // the end byte, which then stops ReadRecords.
    while (*cursor != END_BYTE && *cursor != '#')
        ++cursor;
    if (*cursor == '#')
        ++cursor;
    return entity;
}

void AcisReader::Release()
{
    // Taken off one by one from the back, because clear promises no order of destruction.
    while (!records.empty())
        records.pop_back();
    records.shrink_to_fit();
    nextRecordIndex = 0;
    highestRecordIndex = -1;
    // Last made first, as the records.
    while (!subtypes.empty())
        subtypes.pop_back();
    subtypes.shrink_to_fit();
    subtypeDepth = 0;
    bodyCount = 0;
    conversionDepth = 0;
    conversionSteps = 0;
    faceCoedges.clear();
    inFace = false;
    ModelReader::Release();
}

bool AcisReader::Build()
{
    // Begins with an empty model and fresh counters, so a second call does not add to the first.
    // It works from the records alone, as Load has freed the text by then.
    model.Clear();
    model.BeginLoad();
    model.weldVertices = 1;
    model.binNormals = 1;
    conversionSteps = 0;
    faceCoedges.clear();
    inFace = false;
    // The count includes empty slots: 1000 slots allow 1000000 + 64 * 1000 = 1064000 steps.
    conversionBudget = SAT_CONVERSION_STEPS_FLOOR + SAT_CONVERSION_STEPS_PER_RECORD * static_cast<int64_t>(records.size());
    ReportProgress("Load objects...", true);
    // Counts down: three bodies are announced as 3, 2 and 1.
    int counter = bodyCount;
    for (const std::unique_ptr<SatEntity>& entity : records) {
        // Conversion starts only at bodies, so an entity that none of them leads to adds nothing.
        if (!entity || entity->kind != SAT_BODY)
            continue;
        char text[32];
        std::snprintf(text, sizeof text, "Load object %d", counter);
        ReportProgress(text, false);
        --counter;
        ConvertSatEntity(*this, entity.get());
    }
    model.EndLoad();
    return true;
}

// ---- Field readers ----

bool AcisReader::ReadSatBool(uint8_t& out)
{
    char word[BOOL_WORD_SIZE];
    // When no row matches, out keeps its old value; in the record loop the error throws.
    if (ReadToken(word, BOOL_WORD_SIZE, nullptr)) {
        for (const SatBoolWord& row : SAT_BOOL_WORDS)
            if (WordStartsWith(word, row.prefix)) {
                out = row.value;
                return true;
            }
    }
    return Error("Can not read ACIS boolean value!");
}

void AcisReader::ReadSatInterval(SatInterval& out)
{
    out = SatInterval{};
    // "I F 2.5" leaves the low bound infinite and sets the high one to 2.5. The mark is a single
    // byte, so "F2.5" works as well, and a mark other than F counts as infinite. At the end of the
    // text the bound stays infinite and the cursor does not move.
    const auto bound = [this](uint8_t& finite, double& value) {
        if (SkipBlanks() == static_cast<int8_t>(END_BYTE))
            return;
        const uint8_t c = *cursor++;
        if (c == 'F') {
            finite = 1;
            value = ReadNumber();
        }
    };
    bound(out.finiteLow, out.low);
    bound(out.finiteHigh, out.high);
}

bool AcisReader::SkipSatBraces()
{
    // Starts at 1 for the brace the caller has passed. In "a { b } c } d" the count goes to 2,
    // back to 1, then to 0, and the cursor stops just before " d".
    int open = 1;
    while (*cursor != END_BYTE) {
        const uint8_t c = *cursor++;
        if (c == '{')
            ++open;
        else if (c == '}' && --open == 0)
            return true;
    }
    return Error("Unexpected end of file!");
}

void AcisReader::ReadVec3(Vec3d& out)
{
    out.x = ReadNumber();
    out.y = ReadNumber();
    out.z = ReadNumber();
}

double AcisReader::ReadNumber()
{
    // The result of ReadDouble is dropped, since a failure in the record loop throws.
    double value = 0.0;
    ReadDouble(value);
    return value;
}

int AcisReader::ReadInteger()
{
    int value = 0;
    ReadInt(value);
    return value;
}
