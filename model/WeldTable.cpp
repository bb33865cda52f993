#include "model/WeldTable.h"

#include <cmath>

#include "model/CodedTree.h"
#include "model/ModelObject.h"
#include "model/WorkCounter.h"

namespace {

// Children worth visiting when the query lies beyond the node's point by more
// than the tolerance on one side of an axis (bit 128 >> code per code).
constexpr uint8_t KEEP_X_NOT_GREATER = 0xF0;
constexpr uint8_t KEEP_X_GREATER = 0x0F;
constexpr uint8_t KEEP_Y_NOT_GREATER = 0xCC;
constexpr uint8_t KEEP_Y_GREATER = 0x33;
constexpr uint8_t KEEP_Z_NOT_GREATER = 0xAA;
constexpr uint8_t KEEP_Z_GREATER = 0x55;

constexpr uint8_t CodeBit(int code)
{
    return static_cast<uint8_t>(0x80u >> code);
}

// The lowest code present in mask.
int LowestCode(uint8_t mask)
{
    int code = 0;
    while (!(mask & CodeBit(code)))
        ++code;
    return code;
}

} // namespace

WeldTable::Point WeldTable::PointOf(int pointIndex) const
{
    // Out-of-range indices read point 0, or a zero point when there is none.
    if (source && kind == KIND_VERTICES) {
        const DynArray<Vec3d>& vertices = source->vertices;
        if (vertices.IsEmpty())
            return {0.0, 0.0, 0.0};
        const Vec3d& v = vertices.Data()[pointIndex >= 0 && pointIndex < vertices.Count() ? pointIndex : 0];
        return {v.x, v.y, v.z};
    }
    if (source) {
        const DynArray<Vec2f>& texCoords = source->texCoords;
        if (texCoords.IsEmpty())
            return {0.0, 0.0, 0.0};
        const Vec2f& t = texCoords.Data()[pointIndex >= 0 && pointIndex < texCoords.Count() ? pointIndex : 0];
        return {t.u, t.v, 0.0};
    }
    return {0.0, 0.0, 0.0};
}

int WeldTable::ChildCode(const Point& p, const Point& q) const
{
    int code = (p.x > q.x ? 4 : 0) | (p.y > q.y ? 2 : 0);
    if (kind == KIND_VERTICES && p.z > q.z)
        code |= 1;
    return code;
}

void WeldTable::Insert(int pointIndex)
{
    WeldNode fresh;
    fresh.pointIndex = pointIndex;
    if (nodes.empty()) {
        nodes.push_back(fresh);
        return;
    }
    const Point p = PointOf(pointIndex);
    const int parent =
        InsertCodedChild(nodes, fresh, [&](const WeldNode& node) { return ChildCode(p, PointOf(node.pointIndex)); });
    nodes[parent].childMask |= CodeBit(nodes.back().code);
}

int WeldTable::Find(double x, double y, double z) const
{
    if (nodes.empty())
        return -1;
    const bool threeD = kind == KIND_VERTICES;
    int depth = 0;
    int node = 0;
    for (;;) {
        CountWork();
        const WeldNode& n = nodes[node];
        const Point p = PointOf(n.pointIndex);
        if (std::fabs(x - p.x) <= tolerance && std::fabs(y - p.y) <= tolerance &&
            (!threeD || std::fabs(z - p.z) <= tolerance))
            return n.pointIndex;

        uint8_t mask = n.childMask;
        if (x < p.x - tolerance)
            mask &= KEEP_X_NOT_GREATER;
        else if (x > p.x + tolerance)
            mask &= KEEP_X_GREATER;
        if (y < p.y - tolerance)
            mask &= KEEP_Y_NOT_GREATER;
        else if (y > p.y + tolerance)
            mask &= KEEP_Y_GREATER;
        if (threeD) {
            if (z < p.z - tolerance)
                mask &= KEEP_Z_NOT_GREATER;
            else if (z > p.z + tolerance)
                mask &= KEEP_Z_GREATER;
        }
        stack.GrowToIndex(depth) = WeldStackEntry{node, mask};
        ++depth;

        // Next node: the lowest remaining child of the deepest node that has one.
        node = -1;
        while (depth > 0) {
            WeldStackEntry& top = stack[depth - 1];
            if (top.remaining == 0) {
                --depth;
                continue;
            }
            const int code = LowestCode(top.remaining);
            top.remaining = static_cast<uint8_t>(top.remaining & ~CodeBit(code));
            int child = nodes[top.node].firstChild;
            while (nodes[child].code != code)
                child = nodes[child].next;
            node = child;
            break;
        }
        if (node < 0)
            return -1;
    }
}

void WeldTable::Clear()
{
    std::vector<WeldNode>().swap(nodes);
    stack.Free();
}
