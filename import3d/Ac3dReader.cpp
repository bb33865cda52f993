/*
 * Reads AC3D text into the inherited model. Load runs Parse through LoadModel; Parse checks the
 * signature, then gives MATERIAL lines to ReadMaterial and OBJECT blocks to ReadObject, which
 * calls itself for kids. The file's materials wait in materials_ and enter the model only when a
 * surface uses them, so a MATERIAL line has to come before the surfaces that name it. All the
 * methods move one shared cursor.
 */
#include "import3d/Ac3dReader.h"

#include "raster/TextureLoader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Far deeper than any modeller nests; the limit keeps a hostile file from
// exhausting the stack, since every level is one ReadObject frame.
constexpr int MAX_OBJECT_DEPTH = 1000;

constexpr int SURFACE_POLYGON = 0;
constexpr int SURFACE_CLOSED_LINE = 1;
constexpr int SURFACE_OPEN_LINE = 2;

// Statements whose line carries nothing the model keeps.
bool IsSkippedLine(std::string_view statement)
{
    for (std::string_view skipped : {"name", "url", "crease", "texoff", "subdiv", "hidden", "locked", "folded"})
        if (statement == skipped)
            return true;
    return false;
}

// The 0xFF byte that ends the text counts as a line end too, so ReadMaterial's scan, which has no
// other bound, stops there.
bool EndsLine(uint8_t byte)
{
    return byte == 0 || byte == '\n' || byte == '\r' || byte == 0xFF;
}

}  // namespace

bool Ac3dReader::Load(const std::string& path)
{
    path_ = path;
    const bool loaded = LoadModel(path, LoadPlan{}, [this] { return Parse(); });
    // Both serve a single load. Clearing the map gives up only its own share of the images.
    materials_.clear();
    textures_.clear();
    return loaded;
}

bool Ac3dReader::Parse()
{
    char token[128];
    if (!ReadToken(token, sizeof token, nullptr))
        return false;
    // The fifth character is the version: "AC3Db" passes, while "AC3Dc" or a bare "AC3D" gets the
    // version error.
    if (std::strncmp(token, "AC3D", 4) != 0)
        return Error("File is not a valid AC3D file!");
    if (token[4] != 'b')
        return Error("Bad AC3D version!");
    AppendInfo("Format: AC3D\r\n");

    model.BeginLoad();
    model.weldVertices = 1;
    model.binNormals = 1;
    materials_.clear();
    textures_.clear();

    // Other words are dropped one at a time. ReadObject puts back the word that ends a block, so
    // the next OBJECT or MATERIAL is met here.
    while (ReadToken(token, sizeof token, nullptr)) {
        ReportReadProgress();
        if (std::strcmp(token, "MATERIAL") == 0)
            ReadMaterial();
        else if (std::strcmp(token, "OBJECT") == 0)
            ReadObject(Matrix3x4(), 1);
    }
    return true;
}

void Ac3dReader::ReadMaterial()
{
    Material material;
    // The line end is found first because ReadToken by itself would go on to the next line.
    const uint8_t* end = cursor;
    while (!EndsLine(*end))
        ++end;

    char token[80];
    // A word that is no known key, stray numbers included, is dropped and the next one tried. Keys
    // may so come in any order, and a missing one leaves the default of Material.
    for (;;) {
        while (cursor < end && (*cursor == ' ' || *cursor == '\t'))
            ++cursor;
        if (cursor >= end)
            break;
        // Skipped as a whole, so a word inside the name, such as "rgb", is not taken for a key.
        // Without a closing quote the name runs to the line end.
        if (*cursor == '"') {  // the name
            ++cursor;
            while (cursor < end && *cursor != '"')
                ++cursor;
            if (cursor < end)
                ++cursor;
            continue;
        }
        ReadToken(token, sizeof token, nullptr);
        const std::string_view key = token;
        auto readColour = [this](Vec3d& colour) {
            ReadFiniteDouble(colour.x);
            ReadFiniteDouble(colour.y);
            ReadFiniteDouble(colour.z);
        };
        if (key == "rgb") {
            readColour(material.diffuse);
            material.display = material.diffuse;
        } else if (key == "amb") {
            readColour(material.ambient);
        } else if (key == "emis") {
            readColour(material.emissive);
        } else if (key == AC3D_SPECULAR_KEY) {
            readColour(material.specular);
        } else if (key == "shi") {
            int shininess = 0;
            ReadInt(shininess);
            // A shininess of 128 becomes 128 * 0.0009765625 = 0.125.
            material.shininess = shininess * 0.0009765625;  // of 1024
        } else if (key == "trans") {
            ReadFiniteDouble(material.transparency);
        }
    }
    // Numbers missing at the line's end may have been looked for on the next.
    cursor = end;
    ReadLine(nullptr, 0);
    // Added even when no key was known, since mat numbers count the MATERIAL lines from zero.
    materials_.push_back(material);
}

void Ac3dReader::ReadObject(const Matrix3x4& parent, int depth)
{
    // Checked before BeginObject, so a refused level opens no object.
    if (depth > MAX_OBJECT_DEPTH) {
        Error("File nesting is too deep!");
        return;
    }
    ModelObject* object = model.BeginObject();
    ReportReadProgress();
    // An object with neither rot nor loc stays at its parent's placement.
    object->transform = parent;
    // The OBJECT line (its kind word), whatever it says.
    SkipBlanks();
    // Parse has already taken the word OBJECT at the top level, while a kid's line is still whole;
    // skipping to the line end serves both.
    ReadLine(nullptr, 0);

    // Placed by its rotation, then its loc, then the parent, whatever their
    // order in the file.
    Matrix3x4 placement;
    // Starts again from placement each time, so a rot followed by a loc does not apply the parent
    // twice.
    auto place = [&] {
        object->transform = placement;
        object->transform.Compose(parent);
    };
    std::string texture;
    for (;;) {
        const uint8_t* start = cursor;
        if (!ReadToken(statement_, sizeof statement_, nullptr))
            break;
        const std::string_view statement = statement_;
        if (IsSkippedLine(statement)) {
            ReadLine(nullptr, 0);
        } else if (statement == "data") {
            SkipData();
        } else if (statement == "texture") {
            texture = ReadTextureName();
        } else if (statement == "texrep") {
            // Read only to move the cursor past them.
            double s, t;
            ReadDouble(s);
            ReadDouble(t);
        } else if (statement == "rot") {
            for (Vec3d* axis : {&placement.X, &placement.Y, &placement.Z}) {
                ReadDouble(axis->x);
                ReadDouble(axis->y);
                ReadDouble(axis->z);
            }
            place();
        } else if (statement == "loc") {
            ReadDouble(placement.t.x);
            ReadDouble(placement.t.y);
            ReadDouble(placement.t.z);
            place();
        } else if (statement == "numvert") {
            ReadVertices();
        } else if (statement == "numsurf") {
            // The surfaces take the texture named so far; a texture statement after this list does
            // not reach back to it.
            ReadSurfaces(texture);
        } else if (statement == "kids") {
            int kids = 0;
            ReadInt(kids);
            // The first kid closes this object, so its placement is copied first.
            const Matrix3x4 placed = object->transform;
            // The test for the end of the text stops a count that claims more kids than the file
            // holds.
            for (int i = 0; i < kids && SkipBlanks() != -1; ++i)
                ReadObject(placed, depth + 1);
            // A kids statement closes the block even when its count is zero; what follows is left
            // to the caller.
            break;
        } else {
            // Not an object statement: the parent reads it.
            cursor = start;
            break;
        }
    }
    model.EndObject();
}

void Ac3dReader::ReadVertices()
{
    int count = 0;
    ReadInt(count);
    // Added as read: the count may claim far more than the file holds.
    for (int i = 0; i < count; ++i) {
        if (!ReadVertex())
            break;
        ReportReadProgress();
    }
}

bool Ac3dReader::ReadVertex()
{
    // A bad coordinate ends the list, not the load; the object goes on with
    // the next statement.
    try {
        double x, y, z;
        if (!ReadDouble(x) || !ReadDouble(y) || !ReadDouble(z))
            return false;
        model.AddVertex(x, y, z, -1);
        return true;
    } catch (const ParserException&) {
        return false;
    }
}

// A surface is SURF with hex flags, an optional mat, then refs with a vertex number, u and v for
// each corner. Any other word in place of SURF or refs gives up the rest of the list.
void Ac3dReader::ReadSurfaces(const std::string& texture)
{
    int count = 0;
    ReadInt(count);
    // The material is chosen by the last usable mat number and whether the
    // surface takes the texture; each pair is looked up once in a row.
    int entry = -1;
    int lastEntry = -1;
    bool lastTextured = false;
    int material = 0;
    char token[80];
    for (int i = 0; i < count; ++i) {
        if (!ReadToken(token, sizeof token, nullptr) || std::strcmp(token, "SURF") != 0) {
            Error("AC3D syntax error!");
            return;
        }
        int flags = 0;
        ReadHex(flags);
        // The low four bits hold the kind: flags of 0x21 give 1, a closed line.
        const int kind = flags & 0xF;
        ReadToken(token, sizeof token, nullptr);
        if (std::strcmp(token, "mat") == 0) {
            int number = 0;
            ReadInt(number);
            const int fileMaterials = static_cast<int>(materials_.size());
            // A number past the end keeps the entry of the surface before, and a negative one
            // becomes 0. With three materials, mat 2 selects entry 2, mat 5 changes nothing and
            // mat -1 selects entry 0.
            if (number < fileMaterials && fileMaterials > 0)
                entry = std::max(number, 0);
            ReadToken(token, sizeof token, nullptr);
        }
        if (std::strcmp(token, "refs") != 0) {
            Error("AC3D syntax error!");
            return;
        }

        const bool textured = !texture.empty() && kind == SURFACE_POLYGON;
        int corners = 0;
        ReadInt(corners);
        refs_.clear();
        texCoords_.clear();
        // Grown as read, whatever the count claims.
        for (int j = 0; j < corners; ++j) {
            int vertex = 0;
            double u = 0.0, v = 0.0;
            // All three are read even for an untextured surface, to bring the cursor to the next
            // corner.
            ReadInt(vertex);
            ReadFiniteDouble(u);
            ReadFiniteDouble(v);
            refs_.push_back(vertex);
            // texCoords_ is either empty or runs in step with refs_, one entry for each corner.
            if (textured)
                texCoords_.push_back(model.AddTexCoord(static_cast<float>(u), static_cast<float>(v)));
        }
        ReportReadProgress();

        // The starting values match a surface with no usable mat and no texture, so such a surface
        // keeps material 0 without a lookup.
        if (entry != lastEntry || textured != lastTextured) {
            material = entry < 0 ? 0 : ModelMaterial(entry, textured ? texture : std::string());
            lastEntry = entry;
            lastTextured = textured;
        }
        // Kinds from 3 to 15 have been read to their end but add nothing to the model.
        if (kind == SURFACE_POLYGON)
            model.AddPolygon(refs_, {}, material, texCoords_);
        else if (kind == SURFACE_CLOSED_LINE || kind == SURFACE_OPEN_LINE)
            model.AddPolyline(refs_, material, 0.0, kind == SURFACE_CLOSED_LINE ? 1 : 0);
    }
}

std::string Ac3dReader::ReadTextureName()
{
    char name[256];
    SkipBlanks();
    // A quoted name may hold blanks, so the rest of the line is read and cut at the closing quote;
    // an unquoted name is a single word.
    if (*cursor == '"') {
        ++cursor;
        ReadLine(name, sizeof name);
        if (char* quote = std::strchr(name, '"'))
            *quote = '\0';
    } else {
        ReadToken(name, sizeof name, nullptr);
    }
    return name;
}

void Ac3dReader::SkipData()
{
    int bytes = 0;
    ReadInt(bytes);
    ReadLine(nullptr, 0);
    if (bytes < 0)
        return;
    // Held to the bytes that remain, so a false count cannot carry the cursor out of the buffer.
    cursor += std::min<int64_t>(bytes, Remaining());
    if (*cursor == '\r' || *cursor == '\n') {
        // Takes one line end in either byte order: "\r\n" goes as a pair, while of "\n\n" only the
        // first byte is taken.
        const uint8_t other = *cursor == '\r' ? '\n' : '\r';
        ++cursor;
        if (*cursor == other)
            ++cursor;
    }
}

int Ac3dReader::ModelMaterial(int entry, const std::string& texture)
{
    // Works on a copy, so the file's material stays untextured for other surfaces.
    Material material = materials_[entry];
    if (!texture.empty())
        material.texture = Texture(texture);
    return model.FindOrAddMaterial(material);
}

std::shared_ptr<RasterImage> Ac3dReader::Texture(const std::string& name)
{
    // A new name first goes in with an empty pointer, so added is true just once; later calls
    // return whatever that first load gave.
    auto [found, added] = textures_.try_emplace(name);
    if (added)
        found->second = LoadTexture(*this, path_, name);
    return found->second;
}
