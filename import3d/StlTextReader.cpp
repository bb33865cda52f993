#include "import3d/StlTextReader.h"

#include <cstring>

namespace {

constexpr int TOKEN_SIZE = 512;

// The first six characters decide, so "normals" and "vertexes" count too.
bool IsKeyword(const char* token, const char* keyword)
{
    return token[0] == keyword[0] && std::strncmp(token, keyword, 6) == 0;
}

}  // namespace

bool StlTextReader::Load(const std::string& path)
{
    return LoadModel(path, LoadPlan{}, [this] {
        char line[TOKEN_SIZE];
        ReadLine(line, sizeof line);  // the "solid" line, whatever it says
        AppendInfo(std::string("Format: STL ASCII\r\nComments: ") + line + "\r\n");

        model.BeginLoad();
        model.weldVertices = 1;
        model.binNormals = 1;
        model.BeginObject()->material = 0;

        // Vertices make triangles in threes, whatever the facets say.
        int corners[3];
        int corner = 0;
        char token[TOKEN_SIZE];
        while (ReadToken(token, sizeof token, nullptr)) {
            ReportReadProgress();
            double x, y, z;
            if (IsKeyword(token, "normal")) {
                ReadDouble(x);
                ReadDouble(y);
                ReadDouble(z);
            } else if (IsKeyword(token, "vertex")) {
                ReadDouble(x);
                ReadDouble(y);
                ReadDouble(z);
                corners[corner++] = model.AddVertex(x, y, z, -1);
            }
            if (corner == 3) {
                model.AddTriangle(corners[0], corners[1], corners[2]);
                corner = 0;
            }
        }
        return true;
    });
}
