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

bool HasNaNInXY(const BoxTreeXY& box)
{
    return std::isnan(box.xmin) || std::isnan(box.xmax) || std::isnan(box.ymin) || std::isnan(box.ymax);
}

constexpr float FLOAT_INFINITY = std::numeric_limits<float>::infinity();

// No test yet: every box passes.
constexpr float OPEN_BOUNDS[8] = {-FLOAT_INFINITY, FLOAT_INFINITY, -FLOAT_INFINITY, FLOAT_INFINITY,
                                  FLOAT_INFINITY,  -FLOAT_INFINITY, FLOAT_INFINITY, -FLOAT_INFINITY};

// Adds the test of a descent through node box b with child code `code`, as
// running limits: a later box leaves the way where one of them fails for it.
void Tighten(float (&bound)[8], const BoxTreeXY& b, int code)
{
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
}

// Whether the box passes every test of the limits.
bool PassesBounds(const float* bound, const BoxTreeXY& box)
{
    return !(bound[0] > box.xmin || bound[1] <= box.xmin || bound[2] > box.ymin || bound[3] <= box.ymin ||
             bound[4] < box.xmax || bound[5] >= box.xmax || bound[6] < box.ymax || bound[7] >= box.ymax);
}

// Element i, the array doubled when it is too short: a small tree's
// scratch stays small.
template <class T>
T& GrowTo(DynArray<T>& array, int i)
{
    if (i >= array.Count())
        array.Resize(std::max(i + 1, 2 * array.Count()));
    return array[i];
}

} // namespace

BoxTree& BoxTree::operator=(BoxTree&& other) noexcept
{
    if (this == &other)
        return *this;
    nodes = std::move(other.nodes);
    depths = std::move(other.depths);
    items = std::move(other.items);
    keeps_ = other.keeps_;
    insert_ = std::move(other.insert_);
    index_ = std::move(other.index_);
    stack = std::move(other.stack);
    shortcuts = std::exchange(other.shortcuts, false);
    current = std::exchange(other.current, -1);
    query_ = other.query_;
    queryZmin_ = other.queryZmin_;
    queryZmax_ = other.queryZmax_;
    resultBox = other.resultBox;
    resultNode = std::exchange(other.resultNode, -1);
    count = std::exchange(other.count, 0);
    depth = std::exchange(other.depth, 0);
    useDepth = other.useDepth;
    depthOverlap = other.depthOverlap;
    walking = std::exchange(other.walking, false);
    indexed = std::exchange(other.indexed, false);
    return *this;
}

void BoxTree::Clear(int capacity, uint8_t keeps)
{
    // An array keeps its block when its size stays.
    const auto sizeTo = [](auto& array, int n) {
        if (array.Count() != std::max(n, 0))
            array.SetSize(n);
    };
    sizeTo(nodes, capacity);
    sizeTo(depths, (keeps & BOX_TREE_DEPTH) ? capacity : 0);
    sizeTo(items, (keeps & BOX_TREE_ITEMS) ? capacity : 0);
    keeps_ = keeps;
    count = 0;
    current = -1;
    resultNode = -1;
    depth = 0;
    walking = false;
    indexed = false;
    if (index_) {
        index_->hits.clear();
        index_->hitAt = 0;
    }
    shortcuts = capacity > WALKED_TREE;
    if (!shortcuts) {
        insert_.reset();
        index_.reset();
        return;
    }
    if (!insert_)
        insert_ = std::make_unique<InsertScratch>();
    insert_->pathLength = 0;
    insert_->pathFirstNaN = INT_MAX;
    if (insert_->trails.Count() != capacity) {
        insert_->trails.SetSize(capacity);
        insert_->rungs.SetSize(capacity);
    }
    insert_->lastWithBox.Reset(capacity);
    insert_->lastWithX.Reset(capacity);
    insert_->lastWithY.Reset(capacity);
    insert_->lastInserted = -1;
}

size_t BoxTree::BoxKeyHash::operator()(const BoxKey& key) const
{
    const RangeKeyHash hash;
    return hash(key.x) * 31 + hash(key.y);
}

size_t BoxTree::RangeKeyHash::operator()(const RangeKey& key) const
{
    const uint64_t h = ((uint64_t{key.low} << 32) | key.high) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 31));
}

void BoxTree::Insert(const Box3f& box, void* item)
{
    // The descent reads the low halves, which a running query has cleared.
    if (QueryOpen())
        ResetQuery();
    if (count >= nodes.Count())
        return;
    const int n = count++;
    BoxTreeNode& node = nodes[n];
    node = BoxTreeNode{};
    node.box = BoxTreeXY{box.xmin, box.xmax, box.ymin, box.ymax};
    if (keeps_ & BOX_TREE_DEPTH)
        depths[n] = BoxTreeDepth{box.zmin, box.zmax};
    if (keeps_ & BOX_TREE_ITEMS)
        items[n] = item;
    InsertNode(n);
    // Full: no box can follow, so the descent's shortcuts go.
    if (count == nodes.Count())
        insert_.reset();
}

void BoxTree::InsertNode(int n)
{
    indexed = false;
    BoxTreeNode& node = nodes[n];
    const BoxTreeXY box = node.box;
    if (!shortcuts) {
        InsertByPlainDescent(n);
        return;
    }
    const bool finite = !HasNaNInXY(box);
    BoxTreeTrail& trail = TrailOf(n);
    trail = BoxTreeTrail{};
    if (n == 0) {
        insert_->pathFirstNaN = INT_MAX;
        SetPathStep(0, n, 0);
        insert_->pathLength = 1;
        std::copy(std::begin(OPEN_BOUNDS), std::end(OPEN_BOUNDS), trail.entry);
        trail.jump = n;
        insert_->rungs[n] = 0;
        Remember(n, finite);
        return;
    }

    // Start at the deepest node known to lie on this box's own descent: on
    // the last insertion's path, or a node of the same x or y range whose
    // entry tests the box passes. Links never change once made, so the tree
    // comes out as with a plain descent from the root. The nodes a box
    // reaches lie on its own way down, where the deeper came later.
    int k = SharedPathLength(box);
    if (insert_->pathFirstNaN >= k)
        insert_->pathFirstNaN = INT_MAX;
    int p = insert_->path[k].node;
    bool onPath = true;
    if (finite) {
        const BoxTreeNode* base = nodes.Data();
        const int candidates[4] = {insert_->lastInserted, insert_->lastWithBox.Find(XYRange(node), base),
                                   insert_->lastWithX.Find(XRange(node), base),
                                   insert_->lastWithY.Find(YRange(node), base)};
        for (const int c : candidates) {
            const int reached = DeepestReached(c, box);
            if (reached > p) {
                p = reached;
                onPath = false;
            }
        }
    }
    float bound[8];
    std::copy(std::begin(TrailOf(p).entry), std::end(TrailOf(p).entry), bound);
    bool known = true;
    for (;;) {
        CountWork();
        BoxTreeNode& parent = nodes[p];
        const int code = BoxChildCode(box, parent.box);
        int32_t* link = ChildLink(parent, code);
        if (onPath)
            SetPathStep(k++, p, code);
        Tighten(bound, parent.box, code);
        known = known && !HasNaNInXY(parent.box);
        if (parent.slots & BoxChildBit(code)) {
            p = *link;
            continue;
        }
        parent.slots |= 0x80008000u >> code;
        node.next = *link;
        *link = n;
        trail.parent = p;
        // Jumps of 1, 1, 3, 1, 1, 3, 7, ...: a skew-binary ladder up the tree.
        // Two equal jumps in a row make one of twice their span and one.
        const int up = TrailOf(p).jump;
        const uint8_t rung = insert_->rungs[p];
        if (rung == insert_->rungs[up]) {
            trail.jump = TrailOf(up).jump;
            insert_->rungs[n] = static_cast<uint8_t>(rung + 1);
        } else {
            trail.jump = p;
            insert_->rungs[n] = 1;
        }
        std::copy(std::begin(bound), std::end(bound), trail.entry);
        if (!known)
            trail.entry[1] = -FLOAT_INFINITY;
        if (onPath) {
            SetPathStep(k, n, 0);
            insert_->pathLength = k + 1;
        } else {
            // The path to the node is not kept: the next box may start at the root.
            insert_->pathLength = 0;
            insert_->pathFirstNaN = INT_MAX;
        }
        Remember(n, finite);
        return;
    }
}

void BoxTree::Remember(int node, bool finite)
{
    insert_->lastInserted = node;
    if (!finite)
        return;
    const BoxTreeNode* base = nodes.Data();
    insert_->lastWithBox.Set(XYRange(nodes[node]), node, base);
    insert_->lastWithX.Set(XRange(nodes[node]), node, base);
    insert_->lastWithY.Set(YRange(nodes[node]), node, base);
}

int BoxTree::DeepestReached(int node, const BoxTreeXY& box) const
{
    // Reaching a node is monotone along its way up: every ancestor of a
    // reached node is reached.
    const auto reaches = [this, &box](int n) {
        CountWork();
        const BoxTreeTrail& t = TrailOf(n);
        return PassesBounds(t.entry, box);
    };
    if (node < 0)
        return -1;
    while (!reaches(node)) {
        const BoxTreeTrail& t = TrailOf(node);
        if (t.parent < 0)
            return -1;
        node = reaches(t.jump) ? t.parent : t.jump;
    }
    return node;
}

int32_t* BoxTree::ChildLink(BoxTreeNode& parent, int code)
{
    int32_t* link = &parent.firstChild;
    for (int c = 0; c < code; ++c)
        if (parent.slots & BoxChildBit(c))
            link = &nodes[*link].next;
    return link;
}

void BoxTree::InsertByPlainDescent(int n)
{
    if (n == 0)
        return;
    BoxTreeNode& node = nodes[n];
    int p = 0;
    for (;;) {
        CountWork();
        BoxTreeNode& parent = nodes[p];
        const int code = BoxChildCode(node.box, parent.box);
        int32_t* link = ChildLink(parent, code);
        if (parent.slots & BoxChildBit(code)) {
            p = *link;
            continue;
        }
        parent.slots |= 0x80008000u >> code;
        node.next = *link;
        *link = n;
        return;
    }
}

void BoxTree::SetPathStep(int index, int node, int code)
{
    BoxTreePathStep& step = GrowTo(insert_->path, index);
    step.node = node;
    step.code = code;
    float bound[8];
    std::copy(std::begin(OPEN_BOUNDS), std::end(OPEN_BOUNDS), bound);
    if (index > 0)
        std::copy(std::begin(insert_->path[index - 1].bound), std::end(insert_->path[index - 1].bound), bound);
    const BoxTreeXY& b = nodes[node].box;
    Tighten(bound, b, code);
    std::copy(std::begin(bound), std::end(bound), step.bound);
    if (HasNaNInXY(b) && index < insert_->pathFirstNaN)
        insert_->pathFirstNaN = index;
}

int BoxTree::SharedPathLength(const BoxTreeXY& box) const
{
    if (insert_->pathLength <= 1 || HasNaNInXY(box))
        return 0;
    // Whether the box's code differs from the path's somewhere at nodes 0 .. i;
    // once true it stays true for every later i.
    const auto leaves = [this, &box](int i) { return !PassesBounds(insert_->path[i].bound, box); };
    int lo = 0;
    int hi = std::min(insert_->pathLength - 1, insert_->pathFirstNaN);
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

int BoxTree::BeginWalkNodes(const Box3f& box, bool withDepth)
{
    if (QueryOpen())
        ResetQuery();
    SetQuery(box, withDepth);
    walking = true;
    current = count > 0 ? 0 : -1;
    depth = 0;
    return NextWalkNode();
}

void BoxTree::SetQuery(const Box3f& box, bool withDepth)
{
    query_ = BoxTreeXY{box.xmin, box.xmax, box.ymin, box.ymax};
    queryZmin_ = box.zmin;
    queryZmax_ = box.zmax;
    useDepth = withDepth && (keeps_ & BOX_TREE_DEPTH) ? 1 : 0;
    // Without depths every box counts as overlapping the query in z.
    depthOverlap = 1;
}

Box3f BoxTree::Rounded(const Box3d& box)
{
    return Box3f{static_cast<float>(box.xmin), static_cast<float>(box.xmax), static_cast<float>(box.ymin),
                 static_cast<float>(box.ymax), static_cast<float>(box.zmin), static_cast<float>(box.zmax)};
}

void* BoxTree::BeginQuery3d(const Box3d& box, bool withDepth)
{
    return BeginQuery(Rounded(box), withDepth);
}

void BoxTree::Push(int node, uint32_t remaining)
{
    GrowTo(stack, depth) = BoxTreeStackEntry{node, remaining};
    ++depth;
}

int BoxTree::Resume(int finished)
{
    while (depth > 0) {
        CountWork();
        const BoxTreeStackEntry entry = stack[--depth];
        BoxTreeNode& parent = nodes[entry.node];
        int child = nodes[finished].next;
        for (int c = 0; c < 16 && child >= 0; ++c) {
            const uint32_t low = BoxChildBit(c);
            if (!(entry.remaining & low))
                continue;
            if (parent.slots & low) {
                parent.slots &= ~low;
                Push(entry.node, low - 1);
                return child;
            }
            if (parent.slots & (low << 16))
                child = nodes[child].next;
        }
        parent.slots = Restored(parent.slots);
        finished = entry.node;
    }
    return -1;
}

void BoxTree::SetResult(int node)
{
    resultNode = node;
    const BoxTreeXY& b = nodes[node].box;
    const BoxTreeDepth z = (keeps_ & BOX_TREE_DEPTH) ? depths[node] : BoxTreeDepth{};
    resultBox = Box3f{b.xmin, b.xmax, b.ymin, b.ymax, z.zmin, z.zmax};
}

int BoxTree::NextWalkNode()
{
    while (current >= 0) {
        CountWork();
        const int n = current;
        BoxTreeNode& p = nodes[n];
        bool overlaps = false;
        const uint32_t m = p.slots & (HIGH_HALF | BoxChildPruneMask(query_, p.box, overlaps));

        // Pre-order: the first child still to visit, else back up the stack.
        int next = -1;
        int child = p.firstChild;
        for (int c = 0; c < 16 && child >= 0; ++c) {
            const uint32_t low = BoxChildBit(c);
            if (m & low) {
                p.slots = m & ~low;
                Push(n, low - 1);
                next = child;
                break;
            }
            if (m & (low << 16))
                child = nodes[child].next;
        }
        if (next < 0) {
            p.slots = Restored(m);
            next = Resume(n);
        }
        current = next;

        if (!overlaps)
            continue;
        if (useDepth) {
            const BoxTreeDepth& z = depths[n];
            if (queryZmax_ < z.zmin)
                depthOverlap = 0;
            else if (queryZmin_ < z.zmax)
                depthOverlap = 1;
            else
                continue;  // wholly at or behind the query's zmin
        }
        SetResult(n);
        return n;
    }
    resultNode = -1;
    return -1;
}

void BoxTree::ResetQuery()
{
    // Only a walk leaves cleared bits on its stack.
    if (walking) {
        while (depth > 0) {
            CountWork();
            BoxTreeNode& node = nodes[stack[--depth].node];
            node.slots = Restored(node.slots);
        }
    }
    depth = 0;
    walking = false;
    current = -1;
    resultNode = -1;
    if (index_) {
        index_->hits.clear();
        index_->hitAt = 0;
    }
}

// ---- The index of the queries ----

namespace {

// A box spread over more cells than this is tried by every query instead,
// which bounds the grid's entries by this many per box.
constexpr int64_t MOST_CELLS_OF_A_BOX = 16;

bool FiniteInXY(const BoxTreeXY& box)
{
    return std::isfinite(box.xmin) && std::isfinite(box.xmax) && std::isfinite(box.ymin) && std::isfinite(box.ymax);
}

// The cell of a coordinate, clamped to the grid; NaN goes to the given end.
int Cell(double value, double origin, double perUnit, int cells, int nanCell)
{
    if (std::isnan(value))
        return nanCell;
    const double c = std::floor((value - origin) * perUnit);
    if (!(c >= 0.0))
        return 0;
    if (c >= static_cast<double>(cells))
        return cells - 1;
    return static_cast<int>(c);
}

// Cells and cells per unit for an extent: about wanted cells over it.
void Divide(double extent, int wanted, int& cells, double& perUnit)
{
    cells = 1;
    perUnit = 0.0;
    if (!(extent > 0.0) || wanted <= 1)
        return;
    perUnit = wanted / extent;
    if (std::isfinite(perUnit))
        cells = wanted;
    else
        perUnit = 0.0;
}

// The cells a query's range lo..hi covers along one axis. A box passes an
// inverted query only when it holds the range between the bounds, so those
// cells serve; a NaN bound leaves the query open on that side, as the
// walk's test does.
void QueryCells(float lo, float hi, double origin, double perUnit, int cells, int& first, int& last)
{
    if (!std::isnan(lo) && !std::isnan(hi) && lo > hi)
        std::swap(lo, hi);
    first = Cell(lo, origin, perUnit, cells, 0);
    last = Cell(hi, origin, perUnit, cells, cells - 1);
}

} // namespace

int BoxTree::CellX(double x) const
{
    return Cell(x, index_->gridX, index_->cellsPerX, index_->cellsX, 0);
}

int BoxTree::CellY(double y) const
{
    return Cell(y, index_->gridY, index_->cellsPerY, index_->cellsY, 0);
}

void BoxTree::BuildIndex()
{
    // Pre-order numbers: a node, then its children's subtrees in code order.
    // The stack holds per level the next sibling to number.
    if (!index_)
        index_ = std::make_unique<QueryIndex>();
    index_->preorder.assign(static_cast<size_t>(count), 0);
    index_->inPreorder.assign(static_cast<size_t>(count), 0);
    int number = 0;
    depth = 0;
    if (count > 0)
        Push(0, 0);
    while (depth > 0) {
        CountWork();
        const int p = stack[depth - 1].node;
        if (p < 0) {
            --depth;
            continue;
        }
        stack[depth - 1].node = nodes[p].next;
        index_->preorder[static_cast<size_t>(p)] = number;
        index_->inPreorder[static_cast<size_t>(number++)] = p;
        if (nodes[p].firstChild >= 0)
            Push(nodes[p].firstChild, 0);
    }

    // The grid spans the finite boxes with cells of their median size, so
    // that a typical box meets a few cells, but no more than a few cells a box.
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    std::vector<float> widths, heights;
    for (int i = 0; i < count; ++i) {
        const BoxTreeXY& b = nodes[i].box;
        if (!FiniteInXY(b) || b.xmin > b.xmax || b.ymin > b.ymax)
            continue;
        x0 = std::min<double>(x0, b.xmin);
        x1 = std::max<double>(x1, b.xmax);
        y0 = std::min<double>(y0, b.ymin);
        y1 = std::max<double>(y1, b.ymax);
        widths.push_back(b.xmax - b.xmin);
        heights.push_back(b.ymax - b.ymin);
    }
    const int finite = static_cast<int>(widths.size());
    index_->gridX = finite ? x0 : 0.0;
    index_->gridY = finite ? y0 : 0.0;
    const double w = finite ? x1 - x0 : 0.0;
    const double h = finite ? y1 - y0 : 0.0;
    const auto median = [](std::vector<float>& v) {
        if (v.empty())
            return 0.0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return static_cast<double>(v[v.size() / 2]);
    };
    const double most = 4.0 * std::max(finite, 1);
    // Along an axis without extent one cell; a median of 0 leaves the count to the other axis.
    double across = w > 0.0 ? std::min(w / std::max(median(widths), w / most), most) : 1.0;
    double down = h > 0.0 ? std::min(h / std::max(median(heights), h / most), most) : 1.0;
    if (across * down > most) {
        const double shrink = std::sqrt(most / (across * down));
        across = std::max(1.0, across * shrink);
        down = std::max(1.0, down * shrink);
    }
    Divide(w, static_cast<int>(std::ceil(across)), index_->cellsX, index_->cellsPerX);
    Divide(h, static_cast<int>(std::ceil(down)), index_->cellsY, index_->cellsPerY);

    // Counting sort of the boxes into their cells; an inverted box spans
    // its bounds' range the other way round.
    const size_t cells = static_cast<size_t>(index_->cellsX) * static_cast<size_t>(index_->cellsY);
    index_->cellStart.assign(cells + 1, 0);
    index_->wideNodes.clear();
    const auto spread = [this](const BoxTreeXY& b, int (&range)[4]) {
        range[0] = CellX(std::min(b.xmin, b.xmax));
        range[1] = CellX(std::max(b.xmin, b.xmax));
        range[2] = CellY(std::min(b.ymin, b.ymax));
        range[3] = CellY(std::max(b.ymin, b.ymax));
        return int64_t{range[1] - range[0] + 1} * (range[3] - range[2] + 1);
    };
    std::vector<uint8_t> wide(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        CountWork();
        const BoxTreeXY& b = nodes[i].box;
        int range[4];
        if (!FiniteInXY(b) || spread(b, range) > MOST_CELLS_OF_A_BOX) {
            wide[static_cast<size_t>(i)] = 1;
            index_->wideNodes.push_back(i);
            continue;
        }
        for (int y = range[2]; y <= range[3]; ++y)
            for (int x = range[0]; x <= range[1]; ++x)
                ++index_->cellStart[static_cast<size_t>(y) * index_->cellsX + x + 1];
    }
    for (size_t c = 0; c < cells; ++c)
        index_->cellStart[c + 1] += index_->cellStart[c];
    index_->cellNodes.assign(static_cast<size_t>(index_->cellStart[cells]), 0);
    std::vector<int> fill(index_->cellStart.begin(), index_->cellStart.end() - 1);
    for (int i = 0; i < count; ++i) {
        if (wide[static_cast<size_t>(i)])
            continue;
        int range[4];
        spread(nodes[i].box, range);
        for (int y = range[2]; y <= range[3]; ++y)
            for (int x = range[0]; x <= range[1]; ++x)
                index_->cellNodes[static_cast<size_t>(fill[static_cast<size_t>(y) * index_->cellsX + x]++)] = i;
    }
    indexed = true;
}

bool BoxTree::Passes(int node, Hit& hit) const
{
    CountWork();
    const BoxTreeXY& b = nodes[node].box;
    const BoxTreeXY& q = query_;
    // The walk's own overlap test, NaN comparisons included.
    if (q.xmax < b.xmin || q.xmin > b.xmax || q.ymax < b.ymin || q.ymin > b.ymax)
        return false;
    uint8_t overlap = 1;
    if (useDepth) {
        const BoxTreeDepth& z = depths[node];
        if (queryZmax_ < z.zmin)
            overlap = 0;
        else if (!(queryZmin_ < z.zmax))
            return false;  // wholly at or behind the query's zmin
    }
    hit = MakeHit(index_->preorder[static_cast<size_t>(node)], overlap);
    return true;
}

void* BoxTree::BeginQuery(const Box3f& box, bool withDepth)
{
    if (QueryOpen())
        ResetQuery();
    // A tree this small is walked faster than an index is made.
    if (count <= WALKED_TREE)
        return BeginWalk(box, withDepth);
    walking = false;
    SetQuery(box, withDepth);
    if (!indexed)
        BuildIndex();
    if (index_) {
        index_->hits.clear();
        index_->hitAt = 0;
    }
    // A box passes an inverted query only when it holds the range between
    // the query's bounds, so the cells of that range serve either way. A NaN
    // bound leaves the query open on that side, as in the walk's test.
    int qx0, qx1, qy0, qy1;
    QueryCells(box.xmin, box.xmax, index_->gridX, index_->cellsPerX, index_->cellsX, qx0, qx1);
    QueryCells(box.ymin, box.ymax, index_->gridY, index_->cellsPerY, index_->cellsY, qy0, qy1);
    Hit hit = 0;
    if (qx0 == 0 && qy0 == 0 && qx1 == index_->cellsX - 1 && qy1 == index_->cellsY - 1) {
        // Every cell: every node is a candidate, and taking them in pre-order
        // spares the sort.
        for (int node : index_->inPreorder)
            if (Passes(node, hit))
                index_->hits.push_back(hit);
        return Next();
    }
    for (int node : index_->wideNodes)
        if (Passes(node, hit))
            index_->hits.push_back(hit);
    for (int y = qy0; y <= qy1; ++y) {
        for (int x = qx0; x <= qx1; ++x) {
            CountWork();
            const size_t cell = static_cast<size_t>(y) * index_->cellsX + x;
            for (int e = index_->cellStart[cell]; e < index_->cellStart[cell + 1]; ++e) {
                const int node = index_->cellNodes[static_cast<size_t>(e)];
                const BoxTreeXY& b = nodes[node].box;
                // A box spread over several cells counts in the first the query shares.
                if (std::max(CellX(std::min(b.xmin, b.xmax)), qx0) != x ||
                    std::max(CellY(std::min(b.ymin, b.ymax)), qy0) != y)
                    continue;
                if (Passes(node, hit))
                    index_->hits.push_back(hit);
            }
        }
    }
    std::sort(index_->hits.begin(), index_->hits.end());
    return Next();
}

void* BoxTree::Next()
{
    if (walking)
        return NextWalk();
    if (!index_ || index_->hitAt >= index_->hits.size()) {
        if (index_) {
            index_->hits.clear();
            index_->hitAt = 0;
        }
        resultNode = -1;
        return nullptr;
    }
    const Hit hit = index_->hits[index_->hitAt++];
    if (useDepth)
        depthOverlap = hit & 1;
    const int node = index_->inPreorder[hit >> 1];
    SetResult(node);
    return ItemAt(node);
}
