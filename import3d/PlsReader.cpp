#include "import3d/PlsReader.h"

#include <vector>

namespace {

// The shortest node record, "1 0 0 0", bounds the node count by the bytes left.
constexpr int64_t MIN_NODE_BYTES = 7;
constexpr int PROGRESS_EVERY = 1000;

// A node number read and in 1..count, as an index.
bool ReadNodeNumber(PlsReader& reader, int count, int& index)
{
    int number = 0;
    if (!reader.ReadInt(number) || number < 1 || number > count)
        return false;
    index = number - 1;
    return true;
}

bool ParsePls(PlsReader& reader)
{
    reader.AppendInfo("\r\nFormat: PLS\r\n");
    reader.model.BeginLoad();
    reader.model.weldVertices = 1;

    int header[6];
    for (int& value : header)
        if (!reader.ReadInt(value))
            return false;
    const int triangleCount = header[0];
    const int nodeCount = header[1];
    if (triangleCount <= 0 || nodeCount <= 0)
        return false;
    if (int64_t{nodeCount} * MIN_NODE_BYTES > reader.Remaining())
        return false;

    // Listed in any order; a node no record gives stays at the origin.
    std::vector<Vec3d> nodes(static_cast<size_t>(nodeCount));
    for (int left = nodeCount; left > 0; --left) {
        int index = 0;
        Vec3d point;
        if (!ReadNodeNumber(reader, nodeCount, index) || !reader.ReadDouble(point.x) ||
            !reader.ReadDouble(point.y) || !reader.ReadDouble(point.z))
            return false;
        nodes[static_cast<size_t>(index)] = point;
        if (left % PROGRESS_EVERY == 0)
            reader.ReportReadProgress();
    }

    // Vertex numbers are node numbers less one.
    reader.model.BeginObject();
    for (const Vec3d& point : nodes)
        reader.model.AddVertexFrom(point, -1);

    for (int left = triangleCount; left > 0; --left) {
        int number = 0, unused = 0;
        int corners[3];
        if (!reader.ReadInt(number))
            return false;
        for (int& corner : corners)
            if (!ReadNodeNumber(reader, nodeCount, corner))
                return false;
        if (!reader.ReadInt(unused) || !reader.ReadInt(unused))
            return false;
        reader.model.AddTriangle(corners[0], corners[1], corners[2]);
        if (left % PROGRESS_EVERY == 0)
            reader.ReportReadProgress();
    }
    return true;
}

}  // namespace

bool PlsReader::Load(const std::string& path)
{
    // Errors are reported and the parse decides; a fault fails the load and keeps the model.
    LoadPlan plan;
    plan.pattern = LoadFailurePattern::FailKeepingModel;
    plan.throwOnError = false;
    plan.statisticsLead = "\r\n";
    plan.forceFinalReport = true;
    return LoadModel(path, plan, [this] { return ParsePls(*this); });
}
