/*
 * Loads a binary STL into one object, settling from the file size how many facets to read before
 * it reads any. The header and that count go to the info text, then the loop takes one record at a
 * time through the shared cursor, refilling the window as it runs low.
 */
#include "import3d/StlBinaryReader.h"

#include "shell/StlLayout.h"

#include <cstdint>

bool StlBinaryReader::Load(const std::string& path)
{
    LoadPlan plan;
    // The records pass through the model window, not the whole file.
    plan.windowBytes = MODEL_WINDOW_BYTES;
    return LoadModel(path, plan, [this] {
        // One byte more than the header and all zero, so the text ends even if the header fills
        // its 80 bytes.
        char header[STL_HEADER_SIZE + 1] = {};
        if (ReadBytes(header, STL_HEADER_SIZE) != STL_HEADER_SIZE)
            return Error("Uncorrect file size!");
        uint32_t count = 0;
        if (!Read32LE(count))
            return false;
        const StlLayout layout = MeasureStl(count, fileSize);
        if (layout.fit == StlLayout::Fit::TooLong)
            return Error("Uncorrect file size!");
        // Known from the size alone: no record need be read to find the cut.
        if (layout.fit == StlLayout::Fit::Cut)
            return Error("Unexpected end of file!");

        AppendInfo(std::string("Format: STL binary\r\nComments: ") + header +
                   "\r\nNumber of facets in file: " + std::to_string(layout.records) + "\r\n");
        if (layout.fit != StlLayout::Fit::Exact)
            Warning("The header counts " + std::to_string(count) + " facets, the file holds " +
                    std::to_string(layout.records));

        model.BeginLoad();
        model.weldVertices = 1;
        model.binNormals = 1;
        model.BeginObject()->material = 0;
        model.ReserveTriangles(layout.records);

        for (int64_t i = 0; i < layout.records; ++i) {
            // Refilling before a record keeps all 50 of its bytes in the window, so the reads
            // below need no check.
            if (Remaining() < STL_RECORD_SIZE && !RefillWindow())
                return false;
            float values[12];
            for (float& value : values)
                Read32LE(value);
            int corners[3];
            // Values 0 to 2 are the normal; corner 1 takes values 6, 7 and 8.
            for (int k = 0; k < 3; ++k)
                corners[k] = model.AddVertex(values[3 + 3 * k], values[4 + 3 * k], values[5 + 3 * k], -1);
            cursor += 2;  // the attribute byte count, which nothing uses
            model.AddTriangle(corners[0], corners[1], corners[2]);
            ReportReadProgress();
        }
        return true;
    });
}
