#include "model/BoxTree.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "model/BoxChildCode.h"
#include "model/WorkCounter.h"

namespace {

constexpr uint32_t HIGH_HALF = 0xffff0000u;

// Every child of a finished node is to be visited again by the next query.
uint32_t Restored(uint32_t slots)
{
    return (slots & HIGH_HALF) | (slots >> 16);
}

bool HasNaNInXY(const Box3f& box)
{
    return std::isnan(box.xmin) || std::isnan(box.xmax) || std::isnan(box.ymin) || std::isnan(box.ymax);
}

constexpr float FLOAT_INFINITY = std::numeric_limits<float>::infinity();

} // namespace

BoxTree& BoxTree::operator=(BoxTree&& other) noexcept
{
    if (this == &other)
        return *this;
    nodes = std::move(other.nodes);
    stack = std::move(other.stack);
    path = std::move(other.path);
    current = std::exchange(other.current, nullptr);
    queryBox = other.queryBox;
    resultBox = std::exchange(other.resultBox, nullptr);
    count = std::exchange(other.count, 0);
    root = std::exchange(other.root, nullptr);
    depth = std::exchange(other.depth, 0);
    useDepth = other.useDepth;
    depthOverlap = other.depthOverlap;
    pathLength = std::exchange(other.pathLength, 0);
    pathFirstNaN = std::exchange(other.pathFirstNaN, INT_MAX);
    return *this;
}

void BoxTree::Clear(int capacity)
{
    if (capacity != nodes.Count())
        nodes.SetSize(capacity);
    root = nullptr;
    count = 0;
    current = nullptr;
    resultBox = nullptr;
    depth = 0;
    pathLength = 0;
    pathFirstNaN = INT_MAX;
}

void BoxTree::Insert(const Box3f& box, void* item)
{
    // The descent reads the low halves, which a running query has cleared.
    if (QueryOpen())
        ResetQuery();
    if (count >= nodes.Count())
        return;
    BoxTreeNode& node = nodes[count++];
    node = BoxTreeNode{};
    node.box = box;
    node.item = item;
    if (!root) {
        root = &node;
        pathFirstNaN = INT_MAX;
        SetPathStep(0, &node, 0);
        pathLength = 1;
        return;
    }

    int k = SharedPathLength(box);
    if (pathFirstNaN >= k)
        pathFirstNaN = INT_MAX;
    BoxTreeNode* p = path[k].node;
    for (;;) {
        CountWork();
        const int code = BoxChildCode(box, p->box);
        BoxTreeNode** link = &p->firstChild;
        for (int c = 0; c < code; ++c)
            if (p->slots & BoxChildBit(c))
                link = &(*link)->next;
        SetPathStep(k++, p, code);
        if (p->slots & BoxChildBit(code)) {
            p = *link;
            continue;
        }
        p->slots |= 0x80008000u >> code;
        node.next = *link;
        *link = &node;
        SetPathStep(k, &node, 0);
        pathLength = k + 1;
        return;
    }
}

void BoxTree::SetPathStep(int index, BoxTreeNode* node, int code)
{
    BoxTreePathStep& step = path.GrowToIndex(index);
    step.node = node;
    step.code = code;
    float bound[8] = {-FLOAT_INFINITY, FLOAT_INFINITY, -FLOAT_INFINITY, FLOAT_INFINITY, FLOAT_INFINITY, -FLOAT_INFINITY, FLOAT_INFINITY, -FLOAT_INFINITY};
    if (index > 0)
        std::copy(std::begin(path[index - 1].bound), std::end(path[index - 1].bound), bound);
    const Box3f& b = node->box;
    // The tests the path's boxes passed at this node, as running limits:
    // a later box leaves the path where one of them fails for it.
    if (code & 8)
        bound[0] = std::max(bound[0], b.xmin);
    else
        bound[1] = std::min(bound[1], b.xmin);
    if (code & 4)
        bound[2] = std::max(bound[2], b.ymin);
    else
        bound[3] = std::min(bound[3], b.ymin);
    if (code & 2)
        bound[4] = std::min(bound[4], b.xmax);
    else
        bound[5] = std::max(bound[5], b.xmax);
    if (code & 1)
        bound[6] = std::min(bound[6], b.ymax);
    else
        bound[7] = std::max(bound[7], b.ymax);
    std::copy(std::begin(bound), std::end(bound), step.bound);
    if (HasNaNInXY(b) && index < pathFirstNaN)
        pathFirstNaN = index;
}

int BoxTree::SharedPathLength(const Box3f& box) const
{
    if (pathLength <= 1 || HasNaNInXY(box))
        return 0;
    // Whether the box's code differs from the path's somewhere at nodes 0 .. i;
    // once true it stays true for every later i.
    const auto leaves = [this, &box](int i) {
        const float* bound = path[i].bound;
        return bound[0] > box.xmin || bound[1] <= box.xmin || bound[2] > box.ymin || bound[3] <= box.ymin ||
               bound[4] < box.xmax || bound[5] >= box.xmax || bound[6] < box.ymax || bound[7] >= box.ymax;
    };
    int lo = 0;
    int hi = std::min(pathLength - 1, pathFirstNaN);
    while (lo < hi) {
        CountWork();
        const int mid = lo + (hi - lo) / 2;
        if (leaves(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

void* BoxTree::BeginQuery(const Box3f& box, bool withDepth)
{
    if (QueryOpen())
        ResetQuery();
    queryBox = box;
    useDepth = withDepth ? 1 : 0;
    current = root;
    depth = 0;
    return Next();
}

void* BoxTree::BeginQuery3d(const Box3d& box, bool withDepth)
{
    Box3f rounded;
    rounded.xmin = static_cast<float>(box.xmin);
    rounded.xmax = static_cast<float>(box.xmax);
    rounded.ymin = static_cast<float>(box.ymin);
    rounded.ymax = static_cast<float>(box.ymax);
    rounded.zmin = static_cast<float>(box.zmin);
    rounded.zmax = static_cast<float>(box.zmax);
    return BeginQuery(rounded, withDepth);
}

void BoxTree::Push(BoxTreeNode* node, uint32_t remaining)
{
    stack.GrowToIndex(depth) = BoxTreeStackEntry{node, remaining};
    ++depth;
}

BoxTreeNode* BoxTree::Resume(BoxTreeNode* finished)
{
    while (depth > 0) {
        CountWork();
        const BoxTreeStackEntry entry = stack[--depth];
        BoxTreeNode* parent = entry.node;
        BoxTreeNode* child = finished->next;
        for (int c = 0; c < 16 && child; ++c) {
            const uint32_t low = BoxChildBit(c);
            if (!(entry.remaining & low))
                continue;
            if (parent->slots & low) {
                parent->slots &= ~low;
                Push(parent, low - 1);
                return child;
            }
            if (parent->slots & (low << 16))
                child = child->next;
        }
        parent->slots = Restored(parent->slots);
        finished = parent;
    }
    return nullptr;
}

void* BoxTree::Next()
{
    while (current) {
        CountWork();
        BoxTreeNode* p = current;
        bool overlaps = false;
        const uint32_t m = p->slots & (HIGH_HALF | BoxChildPruneMask(queryBox, p->box, overlaps));

        // Pre-order: the first child still to visit, else back up the stack.
        BoxTreeNode* next = nullptr;
        BoxTreeNode* child = p->firstChild;
        for (int c = 0; c < 16 && child; ++c) {
            const uint32_t low = BoxChildBit(c);
            if (m & low) {
                p->slots = m & ~low;
                Push(p, low - 1);
                next = child;
                break;
            }
            if (m & (low << 16))
                child = child->next;
        }
        if (!next) {
            p->slots = Restored(m);
            next = Resume(p);
        }
        current = next;

        if (!overlaps)
            continue;
        if (useDepth) {
            if (queryBox.zmax < p->box.zmin)
                depthOverlap = 0;
            else if (queryBox.zmin < p->box.zmax)
                depthOverlap = 1;
            else
                continue;  // wholly at or behind the query's zmin
        }
        resultBox = &p->box;
        return p->item;
    }
    resultBox = nullptr;
    return nullptr;
}

void BoxTree::ResetQuery()
{
    while (depth > 0) {
        CountWork();
        BoxTreeNode* node = stack[--depth].node;
        node->slots = Restored(node->slots);
    }
    current = nullptr;
    resultBox = nullptr;
}
