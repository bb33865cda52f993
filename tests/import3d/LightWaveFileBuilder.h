#pragma once

// Small LightWave objects written byte by byte for the reader's tests: IFF
// chunks with 32-bit sizes, sub-chunks with 16-bit sizes, padded names and
// big-endian numbers.

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace lightwavetest {

inline std::string U16(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) {
        out += static_cast<char>((v >> 8) & 0xFF);
        out += static_cast<char>(v & 0xFF);
    }
    return out;
}

inline std::string U32(uint32_t v)
{
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
    return out;
}

inline std::string F32(std::initializer_list<float> values)
{
    std::string out;
    for (float f : values) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        out += U32(bits);
    }
    return out;
}

// A name with its zero byte, padded to an even length.
inline std::string Name(const std::string& text)
{
    std::string out = text;
    out += '\0';
    if (out.size() % 2)
        out += '\0';
    return out;
}

inline std::string Pad(const std::string& body)
{
    return body.size() % 2 ? body + '\0' : body;
}

inline std::string ChunkSized(const std::string& id, uint32_t size, const std::string& body)
{
    return id + U32(size) + body;
}

inline std::string Chunk(const std::string& id, const std::string& body)
{
    return id + U32(static_cast<uint32_t>(body.size())) + Pad(body);
}

inline std::string Sub(const std::string& id, const std::string& body)
{
    return id + U16({static_cast<int>(body.size())}) + Pad(body);
}

inline std::string Form(const std::string& type, const std::string& chunks)
{
    return Chunk("FORM", type + chunks);
}

inline std::string Points(const std::vector<std::array<float, 3>>& points)
{
    std::string body;
    for (const auto& p : points)
        body += F32({p[0], p[1], p[2]});
    return Chunk("PNTS", body);
}

// LWO2 faces, 2-byte indices.
inline std::string Faces(const std::vector<std::vector<int>>& polygons)
{
    std::string body = "FACE";
    for (const auto& polygon : polygons) {
        body += U16({static_cast<int>(polygon.size())});
        for (int index : polygon)
            body += U16({index});
    }
    return Chunk("POLS", body);
}

// PTAG SURF pairs of polygon number and tag.
inline std::string SurfaceTags(const std::vector<std::array<int, 2>>& pairs)
{
    std::string body = "SURF";
    for (const auto& pair : pairs)
        body += U16({pair[0], pair[1]});
    return Chunk("PTAG", body);
}

inline std::string Tags(const std::vector<std::string>& names)
{
    std::string body;
    for (const std::string& name : names)
        body += Name(name);
    return Chunk("TAGS", body);
}

// An LWO2 surface without a source, with its sub-chunks.
inline std::string Surface2(const std::string& name, const std::string& subChunks)
{
    return Chunk("SURF", Name(name) + Name("") + subChunks);
}

inline std::string Colour2(float r, float g, float b)
{
    return Sub("COLR", F32({r, g, b}) + U16({0}));
}

inline std::string UvMap(const std::string& name, const std::vector<std::array<float, 3>>& entries)
{
    std::string body = "TXUV" + U16({2}) + Name(name);
    for (const auto& e : entries)
        body += U16({static_cast<int>(e[0])}) + F32({e[1], e[2]});
    return Chunk("VMAP", body);
}

inline std::string Clip(uint32_t number, const std::string& still)
{
    return Chunk("CLIP", U32(number) + (still.empty() ? std::string() : Sub("STIL", Name(still))));
}

// An image block of the colour channel on a clip, with more sub-chunks.
inline std::string ImageBlock(int clip, const std::string& more)
{
    return Sub("BLOK", Sub("IMAP", Name("\x80") + Sub("CHAN", "COLR")) + Sub("IMAG", U16({clip})) + more);
}

}  // namespace lightwavetest
