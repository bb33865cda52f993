#include "import3d/ThreeDsReader.h"

#include "raster/TextureLoader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint16_t CHUNK_MAIN = 0x4D4D;
constexpr uint16_t CHUNK_EDITOR = 0x3D3D;
constexpr uint16_t CHUNK_NAMED_OBJECT = 0x4000;
constexpr uint16_t CHUNK_TRIANGLE_MESH = 0x4100;
constexpr uint16_t CHUNK_VERTEX_LIST = 0x4110;
constexpr uint16_t CHUNK_FACE_LIST = 0x4120;
constexpr uint16_t CHUNK_FACE_GROUP = 0x4130;
constexpr uint16_t CHUNK_TEXTURE_COORDS = 0x4140;
constexpr uint16_t CHUNK_LOCAL_MATRIX = 0x4160;
constexpr uint16_t CHUNK_MATERIAL = 0xAFFF;
constexpr uint16_t CHUNK_MATERIAL_NAME = 0xA000;
constexpr uint16_t CHUNK_AMBIENT = 0xA010;
constexpr uint16_t CHUNK_DIFFUSE = 0xA020;
constexpr uint16_t CHUNK_SPECULAR = 0xA030;
constexpr uint16_t CHUNK_TWO_SIDED = 0xA081;
constexpr uint16_t CHUNK_TEXTURE_MAP = 0xA200;
constexpr uint16_t CHUNK_MAP_FILE = 0xA300;
constexpr uint16_t CHUNK_COLOUR_FLOATS = 0x0010;
constexpr uint16_t CHUNK_COLOUR_BYTES = 0x0011;

constexpr int64_t CHUNK_HEADER_SIZE = 6;  // id and length, counted in the length
constexpr size_t NAME_KEPT = 15;          // the format's names fit 16 bytes with their NUL
constexpr double BYTE_COLOUR_SCALE = 0.003921569;
// The face flags that mark a face wound the other way round.
constexpr uint16_t FACE_FLIPPED = 7;

const char* const UNEXPECTED_END = "Unexpected end of file!";

struct MaterialRecord {
    std::string name;
    Vec3d ambient{1.0, 1.0, 1.0};
    Vec3d diffuse{1.0, 1.0, 1.0};
    Vec3d specular{1.0, 1.0, 1.0};
    uint8_t twoSided = 0;
    std::string textureName;
    int modelMaterial = 0;
};

struct FaceGroupRecord {
    std::string materialName;
    std::vector<uint16_t> faces;
};

struct MeshFace {
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
};

struct MeshRecord {
    std::string name;
    std::vector<Vec3f> vertices;
    std::vector<MeshFace> faces;
    std::vector<Vec2f> texCoords;
    float localMatrix[12] = {};  // read and not applied: the vertices are already placed
    uint8_t hasMatrix = 0;
    std::vector<FaceGroupRecord> groups;
};

struct Scene {
    std::vector<MeshRecord> meshes;
    std::vector<MaterialRecord> materials;
    // Name -> model material of the first record of that name, once built.
    std::unordered_map<std::string, int> materialByName;
};

struct Chunk {
    uint16_t id = 0;
    int64_t end = 0;  // offset just past the chunk
};

enum class ChunkOutcome {
    Failed,
    Read,       // the cursor moves on to the chunk's end
    ListRead,   // the face list: its own sub-chunks follow as siblings
};

// The chunk tree into the scene records. Every reader of a chunk is given
// the offset at which the chunk ends and reads nothing past it.
class ChunkParser {
public:
    ChunkParser(ThreeDsReader& reader, Scene& scene) : reader_(reader), scene_(scene) {}

    bool ParseFile()
    {
        uint16_t id = 0;
        uint32_t length = 0;
        if (!reader_.ReadU16LE(id) || !reader_.Read32LE(length) || id != CHUNK_MAIN)
            return reader_.Error("Not 3DS data!");
        const int64_t end = int64_t{length};
        if (end < CHUNK_HEADER_SIZE || end > reader_.length)
            return reader_.Error(UNEXPECTED_END);
        // Only the editor chunk is entered; the rest (version, keyframes) is skipped.
        return ForEachChunk(end, [this](const Chunk& chunk) {
            if (chunk.id != CHUNK_EDITOR)
                return ChunkOutcome::Read;
            return Outcome(ForEachChunk(chunk.end, [this](const Chunk& c) { return EditorChunk(c); }));
        });
    }

private:
    static ChunkOutcome Outcome(bool read) { return read ? ChunkOutcome::Read : ChunkOutcome::Failed; }

    void Seek(int64_t offset) { reader_.cursor += offset - reader_.Offset(); }

    // The chunk that ends at end has room for bytes more at the cursor.
    bool Room(int64_t end, int64_t bytes)
    {
        return end - reader_.Offset() >= bytes || reader_.Error(UNEXPECTED_END);
    }

    // Each chunk between the cursor and end, handed to handle; a chunk whose
    // length is below its header or runs past end is a cut file.
    template <class Handle>
    bool ForEachChunk(int64_t end, Handle handle)
    {
        while (reader_.Offset() < end) {
            const int64_t start = reader_.Offset();
            Chunk chunk;
            uint32_t length = 0;
            if (!Room(end, CHUNK_HEADER_SIZE) || !reader_.ReadU16LE(chunk.id) || !reader_.Read32LE(length))
                return false;
            chunk.end = start + int64_t{length};
            if (length < CHUNK_HEADER_SIZE || chunk.end > end)
                return reader_.Error(UNEXPECTED_END);
            const ChunkOutcome outcome = handle(chunk);
            if (outcome == ChunkOutcome::Failed)
                return false;
            if (outcome == ChunkOutcome::Read)
                Seek(chunk.end);
        }
        return true;
    }

    // Up to its NUL, or to the chunk's end when it has none; 15 characters kept.
    void ReadName(int64_t end, std::string& name)
    {
        const size_t available = static_cast<size_t>(end - reader_.Offset());
        const void* nul = std::memchr(reader_.cursor, 0, available);
        const size_t size = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - reader_.cursor) : available;
        name.assign(reinterpret_cast<const char*>(reader_.cursor), std::min(size, NAME_KEPT));
        Seek(reader_.Offset() + static_cast<int64_t>(std::min(size + 1, available)));
    }

    // A list's count, checked against the room its items of itemSize bytes need.
    bool ReadCount(int64_t end, int64_t itemSize, uint16_t& count)
    {
        return Room(end, 2) && reader_.ReadU16LE(count) && Room(end, itemSize * count);
    }

    bool ReadFloats(float* values, int n)
    {
        for (int i = 0; i < n; ++i)
            if (!reader_.Read32LE(values[i]))
                return false;
        return true;
    }

    ChunkOutcome EditorChunk(const Chunk& chunk)
    {
        if (chunk.id == CHUNK_MATERIAL) {
            scene_.materials.emplace_back();
            return Outcome(ForEachChunk(chunk.end, [this](const Chunk& c) { return MaterialChunk(c); }));
        }
        if (chunk.id != CHUNK_NAMED_OBJECT)
            return ChunkOutcome::Read;
        std::string name;
        ReadName(chunk.end, name);
        return Outcome(ForEachChunk(chunk.end, [&](const Chunk& c) {
            if (c.id != CHUNK_TRIANGLE_MESH)
                return ChunkOutcome::Read;
            reader_.ReportProgress(("Reading mesh " + name + "...").c_str(), false);
            scene_.meshes.emplace_back();
            scene_.meshes.back().name = name;
            return Outcome(ForEachChunk(c.end, [this](const Chunk& m) { return MeshChunk(m); }));
        }));
    }

    // A list of count items of itemSize bytes, the count checked against the
    // chunk's room before anything is allocated; read fills one item.
    template <class Item, class ReadItem>
    bool ReadList(int64_t end, int64_t itemSize, std::vector<Item>& items, ReadItem read)
    {
        uint16_t count = 0;
        if (!ReadCount(end, itemSize, count))
            return false;
        items.assign(count, Item{});
        for (Item& item : items)
            if (!read(item))
                return false;
        return true;
    }

    ChunkOutcome MeshChunk(const Chunk& chunk)
    {
        MeshRecord& mesh = scene_.meshes.back();
        switch (chunk.id) {
        case CHUNK_VERTEX_LIST:
            return Outcome(ReadList(chunk.end, 12, mesh.vertices, [this](Vec3f& vertex) {
                float xyz[3];
                if (!ReadFloats(xyz, 3))
                    return false;
                vertex = Vec3f{xyz[0], xyz[1], xyz[2]};
                return true;
            }));
        case CHUNK_FACE_LIST: {
            const bool read = ReadList(chunk.end, 8, mesh.faces, [this](MeshFace& face) {
                uint16_t flags = 0;
                if (!reader_.ReadU16LE(face.a) || !reader_.ReadU16LE(face.b) || !reader_.ReadU16LE(face.c) ||
                    !reader_.ReadU16LE(flags))
                    return false;
                if ((flags & FACE_FLIPPED) == FACE_FLIPPED)
                    std::swap(face.b, face.c);
                return true;
            });
            return read ? ChunkOutcome::ListRead : ChunkOutcome::Failed;
        }
        case CHUNK_FACE_GROUP: {
            FaceGroupRecord& group = mesh.groups.emplace_back();
            ReadName(chunk.end, group.materialName);
            return Outcome(
                ReadList(chunk.end, 2, group.faces, [this](uint16_t& face) { return reader_.ReadU16LE(face); }));
        }
        case CHUNK_TEXTURE_COORDS:
            return Outcome(ReadList(chunk.end, 8, mesh.texCoords, [this](Vec2f& texCoord) {
                float uv[2];
                if (!ReadFloats(uv, 2))
                    return false;
                texCoord = Vec2f{uv[0], uv[1]};
                return true;
            }));
        case CHUNK_LOCAL_MATRIX:
            if (!Room(chunk.end, sizeof mesh.localMatrix) || !ReadFloats(mesh.localMatrix, 12))
                return ChunkOutcome::Failed;
            mesh.hasMatrix = 1;
            return ChunkOutcome::Read;
        default:
            return ChunkOutcome::Read;
        }
    }

    ChunkOutcome MaterialChunk(const Chunk& chunk)
    {
        MaterialRecord& material = scene_.materials.back();
        switch (chunk.id) {
        case CHUNK_MATERIAL_NAME:
            ReadName(chunk.end, material.name);
            reader_.ReportProgress(("Reading material " + material.name + "...").c_str(), false);
            return ChunkOutcome::Read;
        case CHUNK_AMBIENT:
            return Outcome(ReadColour(chunk.end, material.ambient));
        case CHUNK_DIFFUSE:
            return Outcome(ReadColour(chunk.end, material.diffuse));
        case CHUNK_SPECULAR:
            return Outcome(ReadColour(chunk.end, material.specular));
        case CHUNK_TWO_SIDED:
            material.twoSided = 1;
            return ChunkOutcome::Read;
        case CHUNK_TEXTURE_MAP:
            return Outcome(ForEachChunk(chunk.end, [&](const Chunk& c) {
                if (c.id == CHUNK_MAP_FILE)
                    ReadName(c.end, material.textureName);
                return ChunkOutcome::Read;
            }));
        default:
            return ChunkOutcome::Read;
        }
    }

    // Floats as they are, bytes scaled to 0..1; other colour forms are skipped.
    bool ReadColour(int64_t end, Vec3d& colour)
    {
        return ForEachChunk(end, [&](const Chunk& c) {
            if (c.id == CHUNK_COLOUR_FLOATS) {
                float rgb[3];
                if (!Room(c.end, 12) || !ReadFloats(rgb, 3))
                    return ChunkOutcome::Failed;
                colour = Vec3d(rgb[0], rgb[1], rgb[2]);
            } else if (c.id == CHUNK_COLOUR_BYTES) {
                uint8_t rgb[3];
                if (!Room(c.end, 3) || !reader_.ReadU8(rgb[0]) || !reader_.ReadU8(rgb[1]) || !reader_.ReadU8(rgb[2]))
                    return ChunkOutcome::Failed;
                colour = Vec3d(rgb[0] * BYTE_COLOUR_SCALE, rgb[1] * BYTE_COLOUR_SCALE, rgb[2] * BYTE_COLOUR_SCALE);
            }
            return ChunkOutcome::Read;
        });
    }

    ThreeDsReader& reader_;
    Scene& scene_;
};

void AddMaterials(ThreeDsReader& reader, const std::string& path, Scene& scene)
{
    for (MaterialRecord& record : scene.materials) {
        Material material;
        material.ambient = record.ambient;
        material.diffuse = record.diffuse;
        material.specular = record.specular;
        material.shininess = 0.1;
        material.flag = record.twoSided;
        if (!record.textureName.empty())
            material.texture = LoadTexture(reader, path, record.textureName);
        record.modelMaterial = reader.model.FindOrAddMaterial(material);
        scene.materialByName.emplace(record.name, record.modelMaterial);
    }
}

// The model material a group names: the first record of that name, else 0.
int GroupMaterial(const Scene& scene, const FaceGroupRecord& group)
{
    const auto found = scene.materialByName.find(group.materialName);
    return found != scene.materialByName.end() ? found->second : 0;
}

void AddMesh(ThreeDsReader& reader, const Scene& scene, const MeshRecord& mesh)
{
    PolygonData& model = reader.model;
    reader.ReportProgress(("Loading " + mesh.name + "...").c_str(), false);
    ModelObject* object = model.BeginObject();
    for (const Vec3f& vertex : mesh.vertices)
        model.AddVertex(vertex.x, vertex.y, vertex.z, -1);
    for (const Vec2f& texCoord : mesh.texCoords)
        model.AddTexCoord(texCoord.u, texCoord.v);

    // The material of each file face, given with the triangle it adds, so a
    // face the model drops shifts no later face's material.
    std::vector<int> faceMaterials;
    if (mesh.groups.empty()) {
        object->material = 0;
    } else {
        faceMaterials.assign(mesh.faces.size(), 0);
        for (const FaceGroupRecord& group : mesh.groups) {
            const int material = GroupMaterial(scene, group);
            for (const uint16_t face : group.faces)
                if (face < faceMaterials.size())
                    faceMaterials[face] = material;
        }
    }
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
        const MeshFace& face = mesh.faces[i];
        const int material = faceMaterials.empty() ? -1 : faceMaterials[i];
        model.AddTriangle(face.a, face.b, face.c, -1, -1, -1, material, face.a, face.b, face.c);
    }
    model.EndObject();
}

// Stands the file's Z-up scene upright: -90 degrees about X through the view box's centre.
void TurnUpright(PolygonData& model)
{
    const Box3d& box = model.viewBox;
    const Vec3d centre((box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2, (box.zmin + box.zmax) / 2);
    model.viewTransform.RotateX(centre, -std::numbers::pi / 2);
}

}  // namespace

bool ThreeDsReader::Load(const std::string& path)
{
    LoadPlan plan;
    plan.pattern = LoadFailurePattern::SucceedKeepingModel;
    plan.throwOnError = false;
    plan.startText = "Reading file...";
    plan.forceFinalReport = true;
    plan.turnDefaultView = TurnUpright;
    return LoadModel(path, plan, [this, &path] {
        AppendInfo("Format: 3D Studio\r\n");
        Scene scene;
        if (!ChunkParser(*this, scene).ParseFile())
            return false;
        FreeBuffer();

        model.BeginLoad();
        model.weldVertices = 1;
        model.binNormals = 1;
        model.weldTexCoords = 1;
        AddMaterials(*this, path, scene);
        for (const MeshRecord& mesh : scene.meshes)
            AddMesh(*this, scene, mesh);
        return true;
    });
}
