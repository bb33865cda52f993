#include "import3d/ObjReader.h"

#include "import3d/MtlReader.h"
#include "model/WorkCounter.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int TOKEN_SIZE = 512;
// Dropped statements and unknown materials reported before the rest go silent.
constexpr int ERROR_LIMIT = 200;

struct NamedColour {
    const char* name;
    double red, green, blue;
};

// Material names that stand for a plain colour when no library entry has them.
constexpr NamedColour NAMED_COLOURS[] = {
    {"grey", 0.7, 0.7, 0.7}, {"yellow", 1, 1, 0}, {"red", 1, 0, 0},    {"green", 0, 1, 0},
    {"blue", 0, 0, 1},       {"cyan", 0, 1, 1},   {"magenta", 1, 0, 1},
};

// The library beside the OBJ file: the file name's extension turned into
// "mtl" (a '.' in a folder name is no extension).
std::string LibraryBeside(const std::string& path)
{
    const size_t nameStart = DirectoryOf(path).size();
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return path + ".mtl";
    return path.substr(0, dot + 1) + "mtl";
}

// Whether a number occurs twice, by a sorted copy: a face may have a vast
// number of corners, so no pairwise test.
bool HasRepeat(const std::vector<int>& numbers, std::vector<int>& scratch)
{
    scratch.assign(numbers.begin(), numbers.end());
    std::sort(scratch.begin(), scratch.end(), [](int a, int b) {
        CountWork();
        return a < b;
    });
    return std::adjacent_find(scratch.begin(), scratch.end()) != scratch.end();
}

// A face's file number as an index from 0, or -1: positive numbers count
// from the first element, negative ones back from the last read so far.
int FaceIndex(int number, int count)
{
    const int64_t index = number > 0 ? int64_t{number} - 1 : number < 0 ? int64_t{count} + number : -1;
    return index < 0 ? -1 : static_cast<int>(index);
}

// One load's parse: the statements of the file fed to the reader's model.
class ObjParse {
public:
    ObjParse(ObjReader& reader, MtlReader& library, const std::string& path)
        : reader_(reader), model_(reader.model), library_(library), path_(path)
    {
    }

    bool Run();

private:
    void ReadFace();
    void ReadPolyline();
    void ReadLibrary();
    // The path from the OBJ file's folder at which a file of the name opens, if any.
    std::optional<std::string> LibraryPath(const std::string& name) const;
    // Reads the library the name gives, or says why not (of a missing one,
    // when asked), unless the name came before; whether a file has it.
    bool ReadNamedLibrary(const std::string& name, bool warnIfMissing);
    // Reads the library unless it was read already; false for the model file itself.
    bool ReadLibraryOnce(const std::string& libraryPath);
    void SelectMaterial();
    // Whether one more dropped statement or unknown material is to be reported.
    bool CountError();
    // The warning, then the statement's line, which is dropped.
    void ReportDropped(const char* message);

    ObjReader& reader_;
    PolygonData& model_;
    MtlReader& library_;
    const std::string& path_;
    const uint8_t* statementStart_ = nullptr;
    // Numbers read so far, as the negative face numbers count back from them.
    int vertexCount_ = 0;
    int texCoordCount_ = 0;
    int normalCount_ = 0;
    // A value that cannot be read stays as the last statement left it.
    Vec3d values_;
    double u_ = 0.0;
    double v_ = 0.0;
    int material_ = 0;
    int errors_ = 0;
    bool besideTried_ = false;
    // Library names met so far, found or not: a name repeated on every line
    // is looked up, and warned about, once.
    std::map<std::string, bool> libraryNames_;
    // The library files read, by path.
    std::set<std::pair<dev_t, ino_t>> readLibraries_;  // by file, however it was named
    std::vector<int> vertices_;
    std::vector<int> texCoords_;
    std::vector<int> normals_;
    std::vector<int> scratch_;
};

bool ObjParse::Run()
{
    reader_.AppendInfo("\r\nFormat: Wavefront ASCII (OBJ)\r\n");
    model_.BeginLoad();
    model_.weldVertices = 1;
    model_.binNormals = 1;
    model_.weldTexCoords = 1;
    model_.BeginObject();

    char token[TOKEN_SIZE];
    for (;;) {
        statementStart_ = reader_.cursor;
        if (!reader_.ReadToken(token, sizeof token, nullptr))
            break;
        reader_.ReportReadProgress();
        const char first = token[0];
        const char second = token[1];
        if (first == 'v' && second == 'n') {
            reader_.ReadDouble(values_.x);
            reader_.ReadDouble(values_.y);
            reader_.ReadDouble(values_.z);
            Vec3d normal = values_;
            normal.Normalize();
            model_.AddNormal(normal.x, normal.y, normal.z);
            ++normalCount_;
        } else if (first == 'v' && second == 't') {
            reader_.ReadDouble(u_);
            reader_.ReadDouble(v_);
            model_.AddTexCoord(static_cast<float>(u_), static_cast<float>(v_));
            ++texCoordCount_;
        } else if (first == 'v' && second == 'p') {
            // Parameter-space points: their values skip the line as tokens.
        } else if (first == 'v') {
            reader_.ReadDouble(values_.x);
            reader_.ReadDouble(values_.y);
            reader_.ReadDouble(values_.z);
            model_.AddVertex(values_.x, values_.y, values_.z, -1);
            ++vertexCount_;
        } else if (first == 'f') {
            ReadFace();
        } else if (first == 'l') {
            ReadPolyline();
        } else if (std::strncmp(token, "mtllib", 6) == 0) {
            ReadLibrary();
        } else if (std::strncmp(token, "usemtl", 6) == 0) {
            SelectMaterial();
        } else if (first != 'm' && first != 'u') {
            reader_.ReadLine(nullptr, 0);
        }
    }
    return true;
}

void ObjParse::ReadFace()
{
    vertices_.clear();
    texCoords_.clear();
    normals_.clear();
    {
        // A face ends at the first thing that is not a number: no message.
        ErrorReportingOff silent(reader_);
        int index;
        do {
            int number = 0;
            index = reader_.ReadInt(number) ? FaceIndex(number, vertexCount_) : -1;
            if (index >= 0)
                vertices_.push_back(index);
            if (*reader_.cursor == '/') {
                ++reader_.cursor;
                if (reader_.ReadInt(number))
                    texCoords_.push_back(FaceIndex(number, texCoordCount_));
            }
            if (*reader_.cursor == '/') {
                ++reader_.cursor;
                if (reader_.ReadInt(number))
                    normals_.push_back(FaceIndex(number, normalCount_));
            }
        } while (index >= 0);
    }
    if (HasRepeat(vertices_, scratch_)) {
        ReportDropped("Incorrect facet: vertex is used twice");
        return;
    }
    // Normals and texture coordinates count only when every corner has one.
    const size_t n = vertices_.size();
    model_.AddPolygon(vertices_, normals_.size() == n ? std::span<const int>(normals_) : std::span<const int>(),
                      material_, texCoords_.size() == n ? std::span<const int>(texCoords_) : std::span<const int>());
}

void ObjParse::ReadPolyline()
{
    vertices_.clear();
    bool negativeFirst = false;
    {
        ErrorReportingOff silent(reader_);
        int number = 0;
        while (reader_.ReadInt(number)) {
            // A negative number steps on from the previous index.
            int64_t index = int64_t{number} - 1;
            if (number < 0) {
                if (vertices_.empty()) {
                    negativeFirst = true;
                    break;
                }
                index = int64_t{vertices_.back()} - number;
            }
            vertices_.push_back(index > INT_MAX ? -1 : static_cast<int>(index));
            // Texture numbers of lines are read and not used.
            if (*reader_.cursor == '/') {
                ++reader_.cursor;
                reader_.ReadInt(number);
            }
        }
    }
    if (negativeFirst) {
        reader_.Warning("First index in line is negative!");
        return;
    }
    if (HasRepeat(vertices_, scratch_)) {
        ReportDropped("Incorrect line: vertex is used twice");
        return;
    }
    model_.AddPolyline(vertices_, material_, 0.0, 0);
}

void ObjParse::ReadLibrary()
{
    // The rest of the line: one name with blanks in it, or several names.
    while (*reader_.cursor == ' ' || *reader_.cursor == '\t')
        ++reader_.cursor;
    char line[TOKEN_SIZE];
    reader_.ReadLine(line, sizeof line);
    std::string names = line;
    names.erase(names.find_last_not_of(" \t") + 1);
    if (names.empty())
        return;
    const bool severalWords = names.find_first_of(" \t") != std::string::npos;
    if (ReadNamedLibrary(names, !severalWords) || !severalWords)
        return;
    for (size_t at = 0; (at = names.find_first_not_of(" \t", at)) != std::string::npos;) {
        const size_t end = std::min(names.find_first_of(" \t", at), names.size());
        ReadNamedLibrary(names.substr(at, end - at), true);
        at = end;
    }
}

std::optional<std::string> ObjParse::LibraryPath(const std::string& name) const
{
    const std::string folder = DirectoryOf(path_);
    if (CanOpenFile(folder + name))
        return folder + name;
    // Names written on Windows hold backslashes.
    if (name.find('\\') != std::string::npos) {
        std::string slashed = name;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        if (CanOpenFile(folder + slashed))
            return folder + slashed;
    }
    return std::nullopt;
}

bool ObjParse::ReadNamedLibrary(const std::string& name, bool warnIfMissing)
{
    const auto [known, added] = libraryNames_.try_emplace(name, false);
    if (!added)
        return known->second;
    const std::optional<std::string> libraryPath = LibraryPath(name);
    known->second = libraryPath.has_value();
    if (!libraryPath) {
        if (warnIfMissing)
            reader_.Warning("Can't open material library " + name + ": default materials are used");
        return false;
    }
    if (!ReadLibraryOnce(*libraryPath)) {
        reader_.Warning("Material library " + name + " is the model file itself: not read");
        return true;
    }
    if (library_.InfoText())
        reader_.AppendInfo(library_.InfoText());
    return true;
}

bool ObjParse::ReadLibraryOnce(const std::string& libraryPath)
{
    // The model read as its own library would take its statements for materials.
    if (IsSameFile(libraryPath, path_))
        return false;
    library_.ClearInfo();
    // A library named again, under any name, adds nothing: the first entry
    // of a name wins.
    struct stat info;
    if (stat(libraryPath.c_str(), &info) == 0 && !readLibraries_.insert({info.st_dev, info.st_ino}).second)
        return true;
    library_.quiet = reader_.quiet;
    library_.Load(libraryPath);
    return true;
}

void ObjParse::SelectMaterial()
{
    // The library beside the file is only a guess: when it is not there, nothing is said.
    if (library_.entries.IsEmpty() && !besideTried_) {
        besideTried_ = true;
        const std::string beside = LibraryBeside(path_);
        if (CanOpenFile(beside))
            ReadLibraryOnce(beside);
    }
    char name[TOKEN_SIZE];
    reader_.ReadToken(name, sizeof name, nullptr);

    if (const MtlEntry* entry = library_.Find(name)) {
        material_ = model_.FindOrAddMaterial(entry->material);
        return;
    }
    for (const NamedColour& colour : NAMED_COLOURS)
        if (std::strcmp(name, colour.name) == 0) {
            material_ = model_.FindOrAddMaterial(Material(colour.red, colour.green, colour.blue));
            return;
        }
    material_ = model_.FindOrAddMaterial(Material(0.5, 0.5, 0.5));
    if (CountError())
        reader_.Warning(std::string("Can't find material ") + name);
}

bool ObjParse::CountError()
{
    if (errors_ < ERROR_LIMIT) {
        ++errors_;
        return true;
    }
    if (errors_ == ERROR_LIMIT) {
        reader_.Warning("Too many errors!!!");
        ++errors_;
    }
    return false;
}

void ObjParse::ReportDropped(const char* message)
{
    if (!CountError())
        return;
    reader_.Warning(message);
    reader_.cursor = statementStart_;
    reader_.SkipBlanks();
    char line[TOKEN_SIZE];
    reader_.ReadLine(line, sizeof line);
    reader_.Warning(line);
}

}  // namespace

bool ObjReader::Load(const std::string& path)
{
    LoadPlan plan;
    plan.pattern = LoadFailurePattern::FailKeepingModel;
    plan.throwOnError = false;
    plan.statisticsLead = "\r\n";
    plan.forceFinalReport = true;
    // The library's entries and the textures the model did not take live for this load only.
    MtlReader library;
    ObjParse parse(*this, library, path);
    return LoadModel(path, plan, [&parse] { return parse.Run(); });
}
