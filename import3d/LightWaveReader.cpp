/*
 * Loads LightWave LWOB and LWO2 files by walking the chunks of one buffer twice. The first walk
 * gathers surface names, surfaces, clips, UV maps and polygon tags; a finishing step then turns
 * the surfaces into model materials; the second walk adds the points and polygons. Two walks are
 * needed because a polygon's tags and surface may stand after it in the file. The second walk
 * finds the gathered tag tables and UV maps by counting chunks in file order, so both walks must
 * accept the same ones. Failed reads leave by exception.
 */
#include "import3d/LightWaveReader.h"

#include "import3d/LightWaveSurface.h"
#include "raster/TextureLoader.h"
#include "shell/PrimeHashTable.h"
#include "shell/RasterImage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Packs four letters with the first in the top byte, the order in which Id() reads them: "FORM"
// gives 0x464F524D. Being constexpr, it can serve as a case label, and the array of 5 lets nothing
// but four-letter literals compile.
constexpr uint32_t ChunkId(const char (&text)[5])
{
    return (uint32_t{static_cast<uint8_t>(text[0])} << 24) | (uint32_t{static_cast<uint8_t>(text[1])} << 16) |
           (uint32_t{static_cast<uint8_t>(text[2])} << 8) | uint32_t{static_cast<uint8_t>(text[3])};
}

constexpr int MAX_CORNERS = 1024;  // the corner count keeps 10 bits
constexpr size_t MAX_IMAGE_NAME = 255;
// Each of the two walks reports its own half of the progress, 0 to 50 and then 50 to 100.
constexpr int PERCENT_PER_PASS = 50;

// A point's or polygon's number and the value a map or tag table keeps for it.
template <class Value>
class NumberEntry : public PrimeHashEntry {
public:
    NumberEntry(uint32_t number, Value value) : PrimeHashEntry(number), value(value) {}
    Value value;
};

// Values by number without room for the numbers between: a number may be
// anything up to 2^24, whatever the file holds.
template <class Value>
class NumberTable {
public:
    // The predicate accepts any entry, so the number alone decides. Null means the file gave no
    // value for that number.
    const Value* Find(uint32_t number) const
    {
        const NumberEntry<Value>* entry = table_.Find(number, [](const NumberEntry<Value>&) { return true; });
        return entry ? &entry->value : nullptr;
    }
    // The slot of number, added with value when there is none yet.
    Value& FindOrInsert(uint32_t number, Value value)
    {
        // A value already there is returned unchanged and the argument is dropped. A caller that
        // wants the last value to win must assign through the returned reference, as ReadUvMap
        // does.
        if (NumberEntry<Value>* entry = table_.Find(number, [](const NumberEntry<Value>&) { return true; }))
            return entry->value;
        return table_.Insert(std::make_unique<NumberEntry<Value>>(number, value))->value;
    }

private:
    PrimeHashTable<NumberEntry<Value>> table_;
};

struct LightWaveClip {
    std::string name;  // the still image; empty without STIL
    int index = 0;     // the clip number the file gives
};

}  // namespace

// A "TXUV" map of dimension 2.
struct LightWaveUvMap {
    std::string name;
    NumberTable<Vec2f> uvs;  // by point number within its layer; (0, 0) where none was written
    // The first map of this name, which surfaces point at; on that one, the
    // latest map of the name that the geometry pass has passed.
    LightWaveUvMap* firstOfName = nullptr;
    // Null until the second walk reaches a map of this name; TexCoordOf then falls back to the
    // first map.
    LightWaveUvMap* latestPassed = nullptr;
};

namespace {

// Polygon number within its POLS chunk -> surface number (the tag + 1).
using LightWavePolygonTags = NumberTable<uint16_t>;

// The declared size may run past the data, while the end is clamped and is where the walks seek
// to.
struct ChunkHeader {
    uint32_t id = 0;
    int64_t size = 0;  // raised to even
    int64_t end = 0;   // bounded by the file's end
};

// The LWOB texture settings a SURF chunk still takes after CTEX.
struct TextureFlags {
    bool size = false;
    bool centre = false;
    bool falloff = false;
    bool velocity = false;
    bool axis = false;

    // Each flag falls once its value is taken: after a CTEX the first TSIZ counts, and a second
    // one is read but dropped until the next CTEX raises the flags again.
    void Set(bool on) { size = centre = falloff = velocity = axis = on; }
};

// Holds the state of a single load. Run does not reset the counters and totals, so an object is
// used once, and it keeps references to the reader and the path, which must outlive it.
class LightWaveLoad {
public:
    LightWaveLoad(LightWaveReader& reader, const std::string& path)
        : reader_(reader), model_(reader.model), path_(path)
    {
    }

    // The order is fixed. Finish needs the complete clip list, since a CLIP may follow the surface
    // that uses it, and it must precede the second walk, which hands the material numbers it
    // stores to the polygons.
    void Run()
    {
        Walk(0);
        Finish();
        Walk(1);
    }

private:
    // ---- reads: a failed one has reported "Unexpected end of file!" ----
    [[noreturn]] static void Failed() { throw ParserException("Unexpected end of file!"); }
    uint32_t Id()
    {
        int32_t value;
        if (!reader_.ReadInt32BE(value))
            Failed();
        return static_cast<uint32_t>(value);
    }
    int32_t I32()
    {
        int32_t value;
        if (!reader_.ReadInt32BE(value))
            Failed();
        return value;
    }
    uint16_t U16()
    {
        uint16_t value;
        if (!reader_.ReadU16BE(value))
            Failed();
        return value;
    }
    // Reads the same two bytes as signed: 0xFFFE becomes -2, which ReadPolygons relies on for its
    // surface numbers.
    int16_t S16() { return static_cast<int16_t>(U16()); }
    float F32()
    {
        float value;
        if (!reader_.ReadFloatBE(value))
            Failed();
        return value;
    }
    // One statement for each part keeps the file order x, y, z; as arguments of one call the reads
    // would have no fixed order.
    Vec3f Floats3()
    {
        Vec3f v;
        v.x = F32();
        v.y = F32();
        v.z = F32();
        return v;
    }
    // Takes two or four bytes, depending on the first one; see ReadIndex.
    int Index()
    {
        int value;
        if (!reader_.ReadIndex(value))
            Failed();
        return value;
    }
    // The offset is not checked here. Callers pass zero, an offset saved earlier or an end already
    // clamped to the file's length.
    void SeekTo(int64_t offset) { reader_.cursor = reader_.buffer.get() + offset; }

    // A zero-terminated name and its pad byte. A CR or LF ends it too, and
    // so does a 0xFF byte, which is stepped over so that walks move on.
    void ReadName(std::string& name)
    {
        const uint8_t* start = reader_.cursor;
        const uint8_t* limit = reader_.buffer.get() + reader_.length;
        const uint8_t* stop = start;
        while (stop < limit && *stop != 0 && *stop != '\n' && *stop != '\r' && *stop != 0xFF)
            ++stop;
        name.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(stop - start));
        reader_.ReadLine(nullptr, 0);
        if (reader_.cursor == stop && stop < limit && *stop == 0xFF)
            ++reader_.cursor;
        // The parity is that of the bytes passed since the name's start, not of the file offset.
        // "ab" and its zero make 3 bytes, so a pad byte is passed; "abc" and its zero make 4 and
        // have none.
        if (((reader_.cursor - start) & 1) != 0 && reader_.Offset() < reader_.length)
            ++reader_.cursor;
    }

    // The load ends here whatever the reader's throw flag says.
    [[noreturn]] void Corrupted()
    {
        reader_.Error("Corrupted file!");
        throw ParserException("Corrupted file!");
    }

    // Reads the 8-byte header and leaves the cursor at the chunk's data. A stored size of 5
    // becomes 6, and the end is 6 bytes on or the file's end if that comes first. The division by
    // the length is possible because Walk calls this only while the offset is below it. In the
    // second walk a chunk starting halfway through the file reports 50 + 25 = 75.
    ChunkHeader ReadChunk(int pass)
    {
        ChunkHeader chunk;
        chunk.id = Id();
        const int32_t size = I32();
        const int64_t start = reader_.Offset();
        reader_.ReportPercent(pass * PERCENT_PER_PASS + static_cast<int>(start * PERCENT_PER_PASS / reader_.length),
                              false);
        // A negative size would walk backwards.
        if (size < 0)
            Corrupted();
        chunk.size = int64_t{size} + (size & 1);  // 0x7FFFFFFF rises past 31 bits
        chunk.end = std::min(start + chunk.size, reader_.length);
        return chunk;
    }

    // Sub-chunks carry 16-bit sizes; each ends within its bound.
    ChunkHeader ReadSubChunk(int64_t bound)
    {
        // If the 6-byte header itself crosses the bound, the end becomes the bound, and the
        // caller's seek back to it ends the caller's loop.
        ChunkHeader sub;
        sub.id = Id();
        const uint16_t size = U16();
        // The sum is made as an int, so a size of 65535 rises to 65536 instead of wrapping to 0.
        sub.size = size + (size & 1);
        sub.end = std::min(reader_.Offset() + sub.size, bound);
        return sub;
    }

    void Walk(int pass)
    {
        SeekTo(0);
        while (reader_.Offset() < reader_.length) {
            const ChunkHeader chunk = ReadChunk(pass);
            if (chunk.id == ChunkId("FORM")) {
                // Entered whatever its type; its size is not used.
                if (Id() == ChunkId("LWO2") && pass == 0)
                    isLwo2_ = true;
                continue;
            }
            if (pass == 0)
                CollectChunk(chunk);
            else
                BuildChunk(chunk);
            // Handlers may stop anywhere, short of the chunk's end or beyond it; this seek puts
            // the walk back in step. The end is not before the chunk's data, so every round moves
            // on by at least the header.
            SeekTo(chunk.end);
        }
    }

    // ---- pass 1 ----

    void CollectChunk(const ChunkHeader& chunk)
    {
        // Points and polygons fall through to the default here and wait for the second walk. File
        // order matters among the rest: a SURF before any name chunk is skipped, and a texture
        // block finds just the clips and UV maps read before it.
        switch (chunk.id) {
        case ChunkId("TAGS"):
        case ChunkId("SRFS"):
            ReadSurfaceNames(chunk.end);
            break;
        case ChunkId("SURF"):
            ReadSurface(chunk.end);
            break;
        case ChunkId("CLIP"):
            ReadClip(chunk.end);
            break;
        case ChunkId("VMAP"):
            ReadUvMap(chunk.end);
            break;
        case ChunkId("PTAG"):
            ReadPolygonTags(chunk.end);
            break;
        default:
            break;
        }
    }

    // Passes over the names twice, first to count them and find the longest, then to store them. A
    // later name chunk discards the surfaces of the earlier one, with whatever their SURF chunks
    // had set. For "Red" and "Blue" the count is 2 and the longest is 5, the zero byte included.
    void ReadSurfaceNames(int64_t end)
    {
        const int64_t first = reader_.Offset();
        std::string name;
        int count = 0;
        size_t longest = 0;
        while (reader_.Offset() < end) {
            ReadName(name);
            ++count;
            longest = std::max(longest, name.size() + 1);
        }
        // The counts of every such chunk add up; the names are this chunk's.
        surfaceCount_ += count;
        if (surfaceCount_ == 0)
            return;
        // Records past this chunk's names are default surfaces without a
        // name: they are not stored, so a run of such chunks stays linear.
        surfaces_.clear();
        // Record 0 stands for no surface, so surface numbers, which start at 1, index the vector
        // directly.
        surfaces_.resize(static_cast<size_t>(count) + 1);
        surfaceByName_.clear();
        nameBufferLength_ = static_cast<int64_t>(longest);
        SeekTo(first);
        for (int k = 1; k <= count; ++k) {
            ReadName(name);
            surfaces_[static_cast<size_t>(k)].name = name.c_str();
            // A nameless surface keeps its number, so the ones after it do not shift, but
            // FindSurface gives 0 for an empty name.
            if (!name.empty())
                surfaceByName_.emplace(name, k);  // the first of equal names is found
        }
    }

    // The surface of a name as the name buffer holds it (cut to the longest
    // name of the last TAGS or SRFS chunk); 0 when there is none.
    int FindSurface(const std::string& name) const
    {
        // With "Blue" as the longest name the length is 5 and 4 characters are kept, so a search
        // for "Blueish" finds "Blue". The floor at 0 keeps an empty table from turning -1 into a
        // huge unsigned count.
        const size_t kept = static_cast<size_t>(std::max<int64_t>(0, nameBufferLength_ - 1));
        const auto found = surfaceByName_.find(name.substr(0, std::min(kept, name.size())));
        return found == surfaceByName_.end() ? 0 : found->second;
    }

    void ReadSurface(int64_t end)
    {
        // Without a name chunk so far there is no record to fill, and the chunk is passed over
        // instead of failing the load.
        if (surfaces_.empty())
            return;
        std::string name;
        ReadName(name);
        const int k = FindSurface(name);
        if (k == 0)
            Corrupted();
        LightWaveSurface& surface = surfaces_[static_cast<size_t>(k)];
        // Texture values that come before this surface's own CTEX are then ignored, whatever the
        // previous surface left raised.
        flags_.Set(false);
        surface.material.flag = 1;
        if (isLwo2_) {
            ReadName(name);
            // The source is copied as it stands now: if its own SURF chunk comes later in the
            // file, the values copied are the ones it had before that chunk. An empty or unknown
            // source name gives 0 and copies nothing.
            const int source = FindSurface(name);
            if (source != 0 && source != k) {
                // Everything but the name, which keeps the record findable.
                const OwnedString own = surface.name;
                surface = surfaces_[static_cast<size_t>(source)];
                surface.name = own;
            }
        }
        while (reader_.Offset() < end) {
            // The bound is the file, not the SURF chunk, so a sub-chunk may pass the chunk's end.
            // The loop then stops, and Walk seeks back to where the chunk ends.
            const ChunkHeader sub = ReadSubChunk(reader_.length);
            if (isLwo2_)
                ReadLwo2SurfaceValue(surface, sub);
            else
                ReadLwobSurfaceValue(surface, sub);
            SeekTo(sub.end);
        }
    }

    void ReadLwo2SurfaceValue(LightWaveSurface& surface, const ChunkHeader& sub)
    {
        // DIFF, LUMI and SPEC scale the display colour as it stands, so COLR has to come first: a
        // colour of (1, 0.5, 0) and a DIFF of 0.8 give a diffuse colour of (0.8, 0.4, 0). A COLR
        // after DIFF sets the diffuse colour back to the full colour. The index after each value
        // is read and dropped.
        Material& m = surface.material;
        switch (sub.id) {
        case ChunkId("COLR"): {
            const Vec3f c = Floats3();
            Index();
            m.display = Vec3d(c.x, c.y, c.z);
            m.diffuse = m.display;
            break;
        }
        case ChunkId("DIFF"):
            m.display.Scaled(m.diffuse, F32());
            Index();
            break;
        case ChunkId("LUMI"):
            m.display.Scaled(m.ambient, F32());
            Index();
            break;
        case ChunkId("SPEC"):
            m.display.Scaled(m.specular, F32());
            Index();
            break;
        case ChunkId("GLOS"):
            m.shininess = F32();
            Index();
            break;
        case ChunkId("TRAN"):
            m.transparency = F32();
            Index();
            break;
        case ChunkId("SIDE"):
            // Other values leave the flag as it was, 1 from ReadSurface or the one copied from the
            // source surface.
            if (U16() == 1)
                m.flag = 0;
            break;
        case ChunkId("TIMG"):
            surface.materialIndex = Index();  // a clip number until the finish
            break;
        case ChunkId("BLOK"):
            ReadTextureBlock(surface, sub.end);
            break;
        // None of the values from here to RIMG is kept. Since ReadSurface seeks to the sub-chunk's
        // end anyway, these reads merely make a file that stops inside them fail.
        case ChunkId("BUMP"):
        case ChunkId("ADTR"):
        case ChunkId("CLRF"):
        case ChunkId("CLRH"):
        case ChunkId("REFL"):
        case ChunkId("RBLR"):
        case ChunkId("RIND"):
        case ChunkId("RSAN"):
        case ChunkId("SHRP"):
        case ChunkId("TBLR"):
        case ChunkId("TRNL"):
            F32();
            Index();
            break;
        case ChunkId("GLOW"):
            U16();
            F32();
            Index();
            F32();
            Index();
            break;
        case ChunkId("SMAN"):
            F32();
            break;
        case ChunkId("RFOP"):
        case ChunkId("TROP"):
            U16();
            break;
        case ChunkId("RIMG"):
            Index();
            break;
        default:
            break;
        }
    }

    void ReadTextureBlock(LightWaveSurface& surface, int64_t blockEnd)
    {
        // Raised by IMAP, so an IMAG before it, or in a block of another kind, loads nothing. The
        // other settings are stored for any kind of block, and a later block of the same surface
        // overwrites them.
        bool imageBlock = false;
        while (reader_.Offset() < blockEnd) {
            const ChunkHeader sub = ReadSubChunk(blockEnd);
            switch (sub.id) {
            case ChunkId("IMAP"):
                imageBlock = true;
                break;
            case ChunkId("IMAG"): {
                const int clip = Index();
                // Looks among the clips read so far, so a CLIP chunk further on is not found from
                // here. TIMG differs: its number waits for Finish.
                if (imageBlock)
                    LoadClipTexture(surface, clip);
                break;
            }
            case ChunkId("PROJ"): {
                const uint16_t projection = U16();
                // Values 1 to 5 are kept as they are; 0, 6 or anything larger falls back to
                // planar.
                surface.projection = projection >= 1 && projection <= 5 ? int{projection} : int{LIGHTWAVE_PLANAR};
                break;
            }
            case ChunkId("AXIS"): {
                const uint16_t axis = U16();
                surface.axis = axis == 1 ? LIGHTWAVE_AXIS_Y : axis == 2 ? LIGHTWAVE_AXIS_Z : LIGHTWAVE_AXIS_X;
                break;
            }
            case ChunkId("TMAP"):
                while (reader_.Offset() < sub.end) {
                    const ChunkHeader inner = ReadSubChunk(sub.end);
                    if (inner.id == ChunkId("CNTR")) {
                        const Vec3f c = Floats3();
                        Index();
                        // The centre is a position, so its z changes sign just as the points' does
                        // in ReadPoints. The size is an extent and keeps its signs.
                        surface.centre.Set(c.x, c.y, -c.z);
                    } else if (inner.id == ChunkId("SIZE")) {
                        surface.size = Floats3();
                        Index();
                    }
                    SeekTo(inner.end);
                }
                break;
            case ChunkId("VMAP"): {
                std::string name;
                ReadName(name);
                // This gives the first map of the name, and TexCoordOf picks the right one of that
                // name later. A name not met yet leaves the surface's map unchanged.
                const auto found = firstUvMap_.find(name);
                if (found != firstUvMap_.end())
                    surface.uvMap = found->second;
                break;
            }
            default:
                break;
            }
            SeekTo(sub.end);
        }
    }

    void ReadLwobSurfaceValue(LightWaveSurface& surface, const ChunkHeader& sub)
    {
        Material& m = surface.material;
        // SPEC and GLOS hold 32 bits in a sub-chunk of 4 bytes.
        auto integer = [&] { return sub.size == 4 ? static_cast<int>(I32()) : static_cast<int>(S16()); };
        switch (sub.id) {
        case ChunkId("COLR"): {
            uint8_t bytes[4];
            for (uint8_t& b : bytes)
                if (!reader_.ReadU8(b))
                    Failed();
            // Bytes of 0 to 255 become 0.0 to 1.0; the fourth one is the transparency, not a
            // colour part.
            m.display = Vec3d(bytes[0] / 255.0, bytes[1] / 255.0, bytes[2] / 255.0);
            m.transparency = bytes[3] / 255.0;
            break;
        }
        case ChunkId("DIFF"): {
            const int v = S16();
            // An x part of 0 counts as not set yet. A DIFF of 192 then gives 192 / 256 = 0.75 of
            // the display colour, while a nonzero value from an earlier VDIF or DIFF stays. LUMI
            // and SPEC follow the same rule; VDIF, VLUM and VSPC write without this test.
            if (m.diffuse.x == 0.0)
                m.display.Scaled(m.diffuse, v / 256.0);
            break;
        }
        case ChunkId("LUMI"): {
            const int v = S16();
            if (m.ambient.x == 0.0)
                m.display.Scaled(m.ambient, v / 256.0);
            break;
        }
        case ChunkId("SPEC"): {
            const int v = integer();
            if (m.specular.x == 0.0)
                m.display.Scaled(m.specular, v / 256.0);
            break;
        }
        case ChunkId("GLOS"):
            // Whichever width it is read in, the scale is the same: 256 gives 0.25.
            m.shininess = integer() / 1024.0;
            break;
        case ChunkId("VDIF"):
            m.display.Scaled(m.diffuse, F32());
            break;
        case ChunkId("VLUM"):
            m.display.Scaled(m.ambient, F32());
            break;
        case ChunkId("VSPC"):
            m.display.Scaled(m.specular, F32());
            break;
        case ChunkId("CTEX"): {
            std::string name;
            ReadName(name);
            // Four letters decide, so "Cylindrical" matches as "Cyli". Any other name, a shorter
            // one included, is planar.
            const std::string kind = name.substr(0, 4);
            surface.projection = kind == "Cyli"   ? LIGHTWAVE_CYLINDRICAL
                                 : kind == "Sphe" ? LIGHTWAVE_SPHERICAL
                                 : kind == "Cubi" ? LIGHTWAVE_CUBIC
                                                  : LIGHTWAVE_PLANAR;
            flags_.Set(true);
            break;
        }
        case ChunkId("TSIZ"): {
            const Vec3f v = Floats3();
            // The vector is read before the flag is asked, so a dropped value still has to be
            // complete in the file.
            if (flags_.size)
                surface.size = v;
            flags_.size = false;
            break;
        }
        case ChunkId("TCTR"): {
            const Vec3f v = Floats3();
            if (flags_.centre)
                surface.centre.Set(v.x, v.y, -v.z);
            flags_.centre = false;
            break;
        }
        case ChunkId("TFAL"): {
            const Vec3f v = Floats3();
            if (flags_.falloff)
                surface.falloff = v;
            flags_.falloff = false;
            break;
        }
        case ChunkId("TVEL"): {
            const Vec3f v = Floats3();
            if (flags_.velocity)
                surface.velocity = v;
            flags_.velocity = false;
            break;
        }
        case ChunkId("TFLG"): {
            const uint16_t v = U16();
            if (flags_.axis)
                surface.axis = v;
            flags_.axis = false;
            break;
        }
        case ChunkId("TIMG"):
            ReadLwobImage(surface);
            break;
        default:
            break;
        }
    }

    void ReadLwobImage(LightWaveSurface& surface)
    {
        std::string name;
        ReadName(name);
        // The cut comes before the endings are looked for, so a mark beyond 255 characters is lost
        // and the name is used as it was cut.
        if (name.size() > MAX_IMAGE_NAME)
            name.resize(MAX_IMAGE_NAME);
        static constexpr const char SEQUENCE[] = " (sequence)";
        static constexpr const char CLIP[] = " (clip)";
        constexpr size_t MARK = sizeof SEQUENCE - 1;  // names no longer than it are taken as they are
        if (name.size() > MARK && name.ends_with(SEQUENCE)) {
            // An image sequence shows its first frame.
            name.replace(name.size() - MARK, MARK, "001");
        } else if (name.size() > MARK && name.ends_with(CLIP)) {
            // A name such as "abcde (clip)" of 12 characters loads nothing and leaves the
            // surface's texture as it was. "a (clip)" has 8, is below the length tested above and
            // is tried as an image name.
            return;
        }
        LoadImage(surface, name);
    }

    // Every load replaces the image, a failed one included.
    void LoadImage(LightWaveSurface& surface, const std::string& name)
    {
        surface.material.texture = std::shared_ptr<RasterImage>(LoadTexture(reader_, path_, name));
        // AddPolygon asks this flag, not the image pointer, when it decides whether to make
        // texture coordinates.
        if (surface.material.texture)
            surface.hasTexture = 1;
    }

    // The clip of that number found last in the file, when it names an image.
    void LoadClipTexture(LightWaveSurface& surface, int number)
    {
        // The search ends at the first match from the back even if that clip has no name, so a
        // nameless clip hides an earlier one of the same number. With no match the surface keeps
        // what it had.
        for (auto clip = clips_.rbegin(); clip != clips_.rend(); ++clip) {
            if (clip->index != number)
                continue;
            if (!clip->name.empty())
                LoadImage(surface, clip->name);
            return;
        }
    }

    void ReadClip(int64_t end)
    {
        LightWaveClip& clip = clips_.emplace_back();
        clip.index = I32();
        while (reader_.Offset() < end) {
            const ChunkHeader sub = ReadSubChunk(reader_.length);
            if (sub.id == ChunkId("STIL")) {
                const char* text = reinterpret_cast<const char*>(reader_.cursor);
                const int64_t room = std::max<int64_t>(0, sub.end - reader_.Offset());
                // The name may fill its sub-chunk without a zero byte, so the length is bounded by
                // the room left as well.
                clip.name.assign(text, strnlen(text, static_cast<size_t>(room)));
            }
            SeekTo(sub.end);
        }
    }

    void ReadUvMap(int64_t end)
    {
        // These two tests must stay the same as those for VMAP in BuildChunk, or the counter there
        // would pick the wrong map.
        if (Id() != ChunkId("TXUV"))
            return;
        if (U16() != 2)
            return;
        // Held by pointer so that the map stays put while the vector grows: surfaces, the name
        // table and other maps keep its address.
        LightWaveUvMap& map = *uvMaps_.emplace_back(std::make_unique<LightWaveUvMap>());
        ReadName(map.name);
        // The insertion leaves an existing entry alone and returns it, so a repeated name gets the
        // first map's address and a new name gets its own.
        map.firstOfName = firstUvMap_.emplace(map.name, &map).first->second;
        while (reader_.Offset() < end) {
            const int point = Index();
            Vec2f uv;
            uv.u = F32();
            uv.v = F32();
            // The assignment makes the last value win when a point is listed twice.
            map.uvs.FindOrInsert(static_cast<uint32_t>(point), uv) = uv;
        }
    }

    void ReadPolygonTags(int64_t end)
    {
        // Tables are kept for surface tags alone, by the same test with which the second walk
        // counts PTAG chunks.
        if (Id() != ChunkId("SURF"))
            return;
        LightWavePolygonTags& tags = *polygonTags_.emplace_back(std::make_unique<LightWavePolygonTags>());
        while (reader_.Offset() < end) {
            const int polygon = Index();
            const uint16_t tag = U16();
            // Tag 0 is stored as surface 1, which leaves 0 for no surface; the largest tag, 65535,
            // wraps to 0 as well. Without an assignment here, the first tag given for a polygon
            // stays.
            tags.FindOrInsert(static_cast<uint32_t>(polygon), static_cast<uint16_t>(tag + 1));
        }
    }

    // ---- the finish: a material for every named surface ----

    void Finish()
    {
        for (size_t k = 1; k < surfaces_.size(); ++k) {
            LightWaveSurface& surface = surfaces_[k];
            // Up to here the field holds the clip number from TIMG; the line after this step
            // replaces it with the model's material number. LWOB surfaces get their images while
            // they are read, so they are left out.
            if (isLwo2_ && surface.materialIndex > 0)
                LoadClipTexture(surface, surface.materialIndex);
            surface.materialIndex = model_.FindOrAddMaterial(surface.material);
        }
        // The unnamed records past the names would all find this one.
        const int64_t named = surfaces_.empty() ? 0 : static_cast<int64_t>(surfaces_.size()) - 1;
        // Happens when several name chunks add up: 3 names and then 2 give a count of 5 but just 2
        // named records, so surface numbers 3 to 5 share this material.
        if (surfaceCount_ > named)
            unnamedMaterial_ = model_.FindOrAddMaterial(LightWaveSurface().material);
    }

    // ---- pass 2 ----

    void BuildChunk(const ChunkHeader& chunk)
    {
        switch (chunk.id) {
        case ChunkId("PNTS"):
            ReadPoints(chunk.size);
            break;
        case ChunkId("PTAG"):
            // Counts the surface tag chunks passed, so during a POLS chunk the counter is the
            // index of the next one in the file, the table that follows those polygons.
            if (Id() == ChunkId("SURF"))
                ++surfaceTagCounter_;
            break;
        case ChunkId("VMAP"):
            if (Id() == ChunkId("TXUV") && U16() == 2) {
                // The same maps in the same order as the first pass kept.
                if (uvMapCounter_ < uvMaps_.size()) {
                    LightWaveUvMap& map = *uvMaps_[uvMapCounter_];
                    // Stored on the first map of the name because surfaces point at that one; this
                    // way they follow along without being touched.
                    map.firstOfName->latestPassed = &map;
                }
                ++uvMapCounter_;
            }
            break;
        case ChunkId("POLS"):
            ReadPolygons(chunk.end);
            break;
        default:
            break;
        }
    }

    void ReadPoints(int64_t size)
    {
        // A point takes 12 bytes, and a remainder is ignored: 30 bytes hold 2 points. The declared
        // size is used rather than the clamped end, so a cut-off file fails in Floats3 instead of
        // yielding a shorter list.
        const int64_t n = size / 12;
        // Indices start again at 0 with each PNTS chunk. After a first chunk of 8 points the base
        // is 8, so index 2 of the second chunk means vertex 10.
        pointBase_ = pointTotal_;
        pointTotal_ += n;
        points_.clear();
        // Reserved for no more than the file can still hold.
        points_.reserve(static_cast<size_t>(std::min(n, reader_.Remaining() / 12)));
        for (int64_t i = 0; i < n; ++i) {
            Vec3f p = Floats3();
            p.z = -p.z;
            model_.AddVertex(p.x, p.y, p.z, -1);
            points_.push_back(p);
        }
    }

    // A number without a record gives a default surface instead of an access outside the vector.
    const LightWaveSurface& SurfaceAt(int s) const
    {
        static const LightWaveSurface unnamed;
        return s >= 1 && s < static_cast<int>(surfaces_.size()) ? surfaces_[static_cast<size_t>(s)] : unnamed;
    }

    // Numbers with a record use its material, those past the records up to surfaceCount_ the
    // unnamed one, and 0 or anything larger gives -1.
    int MaterialOf(int s) const
    {
        if (s <= 0 || s > surfaceCount_)
            return -1;
        const int index = s < static_cast<int>(surfaces_.size()) ? SurfaceAt(s).materialIndex : unnamedMaterial_;
        return static_cast<int16_t>(index);
    }

    // An index outside the latest PNTS chunk gives a default point, so a texture projection does
    // not read past the vector.
    Vec3f PointAt(int index) const
    {
        return index >= 0 && static_cast<size_t>(index) < points_.size() ? points_[static_cast<size_t>(index)]
                                                                         : Vec3f();
    }

    void ReadPolygons(int64_t end)
    {
        // The type is read for LWO2 alone; in LWOB the first polygon starts right here, and
        // reading four bytes would shift everything after it.
        if (isLwo2_ && Id() != ChunkId("FACE"))
            return;  // curves, patches, metaballs and bones
        const LightWavePolygonTags* tags = nullptr;
        // When no surface tags follow, the table stays null and the polygons get surface 0, hence
        // material -1.
        if (isLwo2_ && surfaceTagCounter_ < polygonTags_.size())
            tags = polygonTags_[surfaceTagCounter_].get();
        for (int polygon = 0; reader_.Offset() < end; ++polygon) {
            // Just the low 10 bits are the count: 0x0404 means 4 corners. The mask also limits it
            // to 1023, which is what keeps the loops inside the fixed corner arrays.
            const int count = U16() & (MAX_CORNERS - 1);
            for (int i = 0; i < count; ++i) {
                // LWOB indices are plain 16-bit words.
                indices_[static_cast<size_t>(i)] = isLwo2_ ? Index() : U16();
                corners_[static_cast<size_t>(i)] = static_cast<int>(pointBase_ + indices_[static_cast<size_t>(i)]);
            }
            int s = 0;
            if (isLwo2_) {
                if (tags) {
                    const uint16_t* tag = tags->Find(static_cast<uint32_t>(polygon));
                    // A polygon the table does not list has surface 0.
                    s = tag ? *tag : 0;
                }
            } else {
                // A surface of -3 is followed by one more word and then counts as 3. That word
                // must be passed, or it would be taken for the next polygon's corner count.
                s = S16();
                if (s <= 0) {
                    U16();  // the detail polygons' count; they follow as ordinary polygons
                    s = -s;
                }
            }
            AddPolygon(count, SurfaceAt(s), MaterialOf(s));
        }
    }

    void TexCoordOf(const LightWaveSurface& surface, int index, float& u, float& v) const
    {
        if (surface.uvMap && surface.projection == LIGHTWAVE_UV) {
            // The latest map of the surface's name passed so far.
            const LightWaveUvMap* map = surface.uvMap->firstOfName;
            // Point numbers restart with each layer, so maps of one name in two layers must not be
            // mixed. As the second walk passes each map, polygons that come after it use its
            // values; polygons before the first such map use the first one.
            if (map->latestPassed)
                map = map->latestPassed;
            const Vec2f* uv = map->uvs.Find(static_cast<uint32_t>(index));
            u = uv ? uv->u : 0.0f;
            v = uv ? uv->v : 0.0f;
            return;
        }
        // Without a map, or with another projection, the coordinates come from the point's
        // position, with z already negated.
        surface.ProjectTexCoord(PointAt(index), u, v);
    }

    void AddPolygon(int count, const LightWaveSurface& surface, int material)
    {
        const bool textured = surface.hasTexture != 0;
        if (textured) {
            // Coordinates are added from the last corner to the first, so the model numbers them
            // in that order, but each number lands in its own corner's slot.
            for (int i = count - 1; i >= 0; --i) {
                float u, v;
                TexCoordOf(surface, indices_[static_cast<size_t>(i)], u, v);
                texCoords_[static_cast<size_t>(i)] = model_.AddTexCoord(u, v);
            }
        }
        const int* c = corners_.data();
        // The array is reused from polygon to polygon and still holds old numbers when this one
        // has no texture, so the calls below pass -1 or an empty span then.
        const int* t = texCoords_.data();
        if (count == 3) {
            model_.AddTriangle(c[0], c[1], c[2], -1, -1, -1, material, textured ? t[0] : -1, textured ? t[1] : -1,
                               textured ? t[2] : -1);
        } else if (count == 4) {
            // Always split along the first corner's diagonal, concave or not.
            model_.AddTriangle(c[0], c[1], c[2], -1, -1, -1, material, textured ? t[0] : -1, textured ? t[1] : -1,
                               textured ? t[2] : -1);
            model_.AddTriangle(c[0], c[2], c[3], -1, -1, -1, material, textured ? t[0] : -1, textured ? t[2] : -1,
                               textured ? t[3] : -1);
        } else {
            // Takes the remaining counts, 0 to 2 as well as 5 and more; the corners go to the
            // model in file order.
            const size_t n = static_cast<size_t>(count);
            model_.AddPolygon(std::span<const int>(c, n), {}, material,
                              textured ? std::span<const int>(t, n) : std::span<const int>());
        }
    }

    LightWaveReader& reader_;
    PolygonData& model_;
    const std::string& path_;

    // Record k (1 .. names of the last TAGS or SRFS chunk) is the k-th name's;
    // record 0 and the numbers up to surfaceCount_ past them are default.
    std::vector<LightWaveSurface> surfaces_;
    int64_t surfaceCount_ = 0;
    int64_t nameBufferLength_ = 0;  // the longest name of the last TAGS or SRFS chunk, its zero byte included
    std::unordered_map<std::string, int> surfaceByName_;
    // Stays -1 unless Finish finds surface numbers beyond the named records.
    int unnamedMaterial_ = -1;
    TextureFlags flags_;
    std::vector<LightWaveClip> clips_;
    std::vector<std::unique_ptr<LightWaveUvMap>> uvMaps_;
    std::unordered_map<std::string, LightWaveUvMap*> firstUvMap_;
    // In file order, one table for each surface PTAG chunk; surfaceTagCounter_ indexes it in the
    // second walk.
    std::vector<std::unique_ptr<LightWavePolygonTags>> polygonTags_;
    bool isLwo2_ = false;

    std::vector<Vec3f> points_;  // the latest PNTS chunk's, z negated
    int64_t pointBase_ = 0;
    int64_t pointTotal_ = 0;
    size_t surfaceTagCounter_ = 0;
    size_t uvMapCounter_ = 0;
    // One polygon's corners: indices in its layer, model vertex numbers, texture numbers.
    std::array<int, MAX_CORNERS> indices_{};
    std::array<int, MAX_CORNERS> corners_{};
    std::array<int, MAX_CORNERS> texCoords_{};
};

}  // namespace

// The first byte is looked at without being consumed. Below 0xFF the index is two bytes: 00 2A is
// 42. With 0xFF it is four, and the mask removes the marker: FF 01 00 00 is 65536. On failure the
// output is left untouched.
bool LightWaveReader::ReadIndex(int& out)
{
    if (Offset() < length && *cursor == 0xFF) {
        int32_t wide;
        if (!ReadInt32BE(wide))
            return false;
        out = static_cast<int>(static_cast<uint32_t>(wide) & 0xFFFFFF);
        return true;
    }
    uint16_t narrow;
    if (!ReadU16BE(narrow))
        return false;
    out = narrow;
    return true;
}

bool LightWaveReader::Load(const std::string& path)
{
    return LoadModel(path, LoadPlan{}, [this, &path] {
        AppendInfo("\r\nFormat: LightWave 3D\r\n");
        model.BeginLoad();
        model.weldVertices = 1;
        model.binNormals = 1;
        model.weldTexCoords = 1;
        // Begun once, before the walks, so the points and polygons of every layer end up in this
        // one object.
        model.BeginObject();
        LightWaveLoad(*this, path).Run();
        return true;
    });
}
