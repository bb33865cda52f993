#include "import3d/StlTextReader.h"

#include <cstring>

namespace {

constexpr int TOKEN_SIZE = 512;

// The text passes through the model window, refilled before a token when
// less than the margin is left; a scan longer than the margin makes the load
// start over on the whole file.
constexpr int64_t WINDOW_MARGIN = int64_t{1} << 16;

// The first six characters decide, so "normals" and "vertexes" count too.
bool IsKeyword(const char* token, const char* keyword)
{
    return token[0] == keyword[0] && std::strncmp(token, keyword, 6) == 0;
}

}  // namespace

bool StlTextReader::Load(const std::string& path)
{
    LoadPlan plan;
    plan.windowBytes = MODEL_WINDOW_BYTES;
    plan.restartAtWindowEnd = true;
    return LoadModel(path, plan, [this] {
        char line[TOKEN_SIZE];
        ReadLine(line, sizeof line);  // the "solid" line, whatever it says
        CheckWindowEnd();
        AppendInfo(std::string("Format: STL ASCII\r\nComments: ") + line + "\r\n");

        model.BeginLoad();
        model.weldVertices = 1;
        model.binNormals = 1;
        model.BeginObject()->material = 0;

        const auto readNumber = [this](double& value) {
            ReadDouble(value);
            CheckWindowEnd();
        };
        // Vertices make triangles in threes, whatever the facets say.
        int corners[3];
        int corner = 0;
        char token[TOKEN_SIZE];
        for (;;) {
            if (Remaining() < WINDOW_MARGIN && !RefillWindow())
                return false;
            const bool read = ReadToken(token, sizeof token, nullptr) != nullptr;
            CheckWindowEnd();
            if (!read)
                break;
            ReportReadProgress();
            double x, y, z;
            const bool vertex = IsKeyword(token, "vertex");
            if (vertex || IsKeyword(token, "normal")) {
                readNumber(x);
                readNumber(y);
                readNumber(z);
                if (vertex)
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
