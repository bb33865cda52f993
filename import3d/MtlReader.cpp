#include "import3d/MtlReader.h"

#include "raster/TextureLoader.h"

#include <cstring>
#include <memory>

namespace {

constexpr int TOKEN_SIZE = 512;

bool StartsWithWord(const char* token, const char* word)
{
    return std::strncmp(token, word, std::strlen(word)) == 0;
}

}  // namespace

const MtlEntry* MtlReader::Find(const std::string& name) const
{
    for (const MtlEntry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

bool MtlReader::Load(const std::string& path)
{
    if (!OpenBuffer(path, 0))
        return false;

    char token[TOKEN_SIZE];
    while (ReadToken(token, sizeof token, nullptr)) {
        if (StartsWithWord(token, "newmtl")) {
            auto entry = std::make_unique<MtlEntry>();
            char name[MTL_NAME_LIMIT + 1];
            if (ReadToken(name, sizeof name, nullptr))
                entry->name = name;
            entries.Append(std::move(entry));
            continue;
        }
        MtlEntry* entry = entries.Last();
        // Before the first entry there is nothing to describe: the whole
        // statement goes, so a value that looks like a keyword starts nothing.
        if (!entry) {
            ReadLine(nullptr, 0);
            continue;
        }
        Material& m = entry->material;
        const char first = token[0];
        const char second = first ? token[1] : '\0';
        if (first == 'K' && (second == 'a' || second == 'd' || second == 's')) {
            Vec3d& colour = second == 'a' ? m.ambient : second == 'd' ? m.diffuse : m.specular;
            ReadFiniteDouble(colour.x);
            ReadFiniteDouble(colour.y);
            ReadFiniteDouble(colour.z);
        } else if (first == 'N' && second == 's') {
            double s = 0.0;
            if (ReadFiniteDouble(s))
                m.shininess = s > 128.0 ? 1.0 : s / 128.0;
        } else if (first == 'd') {
            double dissolve = 0.0;
            if (ReadFiniteDouble(dissolve))
                m.transparency = 1.0 - dissolve;
        } else if (StartsWithWord(token, "map_Kd")) {
            // Only spaces and tabs: a bare map_Kd must not take the next line as its name.
            while (*cursor == ' ' || *cursor == '\t')
                ++cursor;
            char name[TOKEN_SIZE];
            ReadLine(name, sizeof name);
            // A second map in one entry replaces the first, which is freed here
            // unless the model already shares it.
            m.texture = LoadTexture(*this, path, name);
        } else if (first != 'm' && first != 'n') {
            ReadLine(nullptr, 0);
        }
    }
    FreeBuffer();
    return true;
}
