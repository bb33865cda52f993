#include "import3d/StlBinaryReader.h"

#include <cstdint>

namespace {

constexpr int HEADER_SIZE = 80;
constexpr int64_t FACET_SIZE = 50;

}  // namespace

bool StlBinaryReader::Load(const std::string& path)
{
    return LoadModel(path, LoadPlan{}, [this] {
        char header[HEADER_SIZE + 1] = {};
        if (ReadBytes(header, HEADER_SIZE) != HEADER_SIZE)
            return Error("Uncorrect file size!");
        uint32_t count = 0;
        if (!Read32LE(count))
            return false;
        // 64 bits and unsigned: a count near 2^31 must not wrap into a match.
        if (length != HEADER_SIZE + 4 + FACET_SIZE * int64_t{count})
            return Error("Uncorrect file size!");

        AppendInfo(std::string("Format: STL binary\r\nComments: ") + header +
                   "\r\nNumber of facets in file: " + std::to_string(count) + "\r\n");

        model.BeginLoad();
        model.weldVertices = 1;
        model.binNormals = 1;
        model.BeginObject()->material = 0;

        for (uint32_t i = 0; i < count; ++i) {
            float values[12];
            for (float& value : values)
                Read32LE(value);
            int corners[3];
            for (int k = 0; k < 3; ++k)
                corners[k] = model.AddVertex(values[3 + 3 * k], values[4 + 3 * k], values[5 + 3 * k], -1);
            model.AddTriangle(corners[0], corners[1], corners[2]);
            cursor += 2;  // the attribute byte count, which nothing uses
            ReportReadProgress();
        }
        return true;
    });
}
