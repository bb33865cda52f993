#pragma once

#include "model/ModelReader.h"

#include <cstdint>

// The fixed header of a Digital SURF file, as read. Texts end at their NUL or
// their field's size; the sizes of the comment and the private zone are never
// negative once read.
struct SurfHeader {
    int format = 0;  // 257: Macintosh (big-endian); any other: PC
    int objectCount = 0;
    int version = 0;
    int studiableType = 0;  // 2: a surface; any other: a profile
    char objectName[31] = {};
    char operatorName[31] = {};
    int minMaxFlag = 0;
    int absoluteZ = 0;
    int bitsPerPoint = 0;
    int32_t minimumPoint = 0;
    int32_t maximumPoint = 0;
    int32_t pointsPerLine = 0;
    int32_t lineCount = 0;
    int32_t totalPoints = 0;
    float spacing[3] = {};
    char axisNames[3][17] = {};
    char spacingUnits[3][17] = {};
    char lengthUnits[3][17] = {};
    float unitRatio[3] = {};
    int replica = 0;
    int inverted = 0;
    int levelled = 0;
    int seconds = 0, minutes = 0, hours = 0, day = 0, month = 0, year = 0, dayOfWeek = 0;
    float duration = 0.0f;
    int commentSize = 0;
    int privateSize = 0;
};

// Digital SURF: a 512-byte header, an optional comment and a private zone,
// then a grid of 16- or 32-bit height samples in the PC or the Macintosh
// byte order. The header goes into the info text field by field; the samples
// become one unwelded object of material 0, two triangles a grid cell, with
// the lines running towards negative Y.
class SurfReader : public ModelReader {
public:
    SurfReader() : ModelReader(FILE_TYPE_SURF) {}

    bool Load(const std::string& path) override;

    SurfHeader header;

private:
    bool Parse();
    void ReadHeader();
    // The header lines and the comment, which follows the header.
    void AppendHeaderInfo();
    // Adds the samples as vertices and the grid's triangles.
    void BuildGrid(int64_t samples);
};
