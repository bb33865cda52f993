#include "import3d/MtlReader.h"

#include "raster/TextureLoader.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int TOKEN_SIZE = 512;

bool StartsWithWord(const char* token, const char* word)
{
    return std::strncmp(token, word, std::strlen(word)) == 0;
}

// The statements that name an image, with options before the name.
bool IsTextureStatement(const char* token)
{
    for (const char* word : {"map_", "bump", "refl", "disp", "decal"})
        if (StartsWithWord(token, word))
            return true;
    return false;
}

struct TextureOption {
    const char* name;
    int least;  // values it always takes
    int most;   // the values past least count only while they are numbers
};

// The options of a texture statement, with the values each takes.
constexpr TextureOption TEXTURE_OPTIONS[] = {
    {"-blendu", 1, 1}, {"-blendv", 1, 1}, {"-bm", 1, 1}, {"-boost", 1, 1}, {"-cc", 1, 1},
    {"-clamp", 1, 1},  {"-imfchan", 1, 1}, {"-mm", 2, 2}, {"-o", 1, 3},    {"-s", 1, 3},
    {"-t", 1, 3},      {"-texres", 1, 1},
};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

const char* SkipSpaces(const char* p)
{
    while (IsSpace(*p))
        ++p;
    return p;
}

const char* WordEnd(const char* p)
{
    while (*p && !IsSpace(*p))
        ++p;
    return p;
}

bool IsNumber(const char* begin, const char* end)
{
    const std::string word(begin, end);
    char* stop = nullptr;
    std::strtod(word.c_str(), &stop);
    return !word.empty() && stop == word.c_str() + word.size();
}

const TextureOption* OptionAt(const char* p)
{
    const char* end = WordEnd(p);
    for (const TextureOption& option : TEXTURE_OPTIONS)
        if (std::strlen(option.name) == static_cast<size_t>(end - p) && std::strncmp(p, option.name, end - p) == 0)
            return &option;
    return nullptr;
}

// The name after the options: the rest of the line, blanks in it kept.
const char* SkipTextureOptions(const char* line)
{
    const char* p = SkipSpaces(line);
    while (const TextureOption* option = OptionAt(p)) {
        p += std::strlen(option->name);
        for (int i = 0; i < option->most; ++i) {
            const char* value = SkipSpaces(p);
            const char* end = WordEnd(value);
            if (value == end || (i >= option->least && !IsNumber(value, end)))
                break;
            p = end;
        }
        p = SkipSpaces(p);
    }
    return p;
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
    SeekTextStart();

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
        } else if (first == 'd' && !IsTextureStatement(token)) {
            double dissolve = 0.0;
            if (ReadFiniteDouble(dissolve))
                m.transparency = 1.0 - dissolve;
        } else if (IsTextureStatement(token)) {
            // Only spaces and tabs: a bare statement must not take the next line as its name.
            while (*cursor == ' ' || *cursor == '\t')
                ++cursor;
            char line[TOKEN_SIZE];
            ReadLine(line, sizeof line);
            // Only the diffuse map is drawn; the others' names are read so
            // that no part of them is taken for a statement.
            // A second map in one entry replaces the first, which is freed here
            // unless the model already shares it.
            if (StartsWithWord(token, "map_Kd"))
                m.texture = LoadTexture(*this, path, SkipTextureOptions(line));
        } else if (first != 'm' && first != 'n') {
            ReadLine(nullptr, 0);
        }
    }
    FreeBuffer();
    return true;
}
