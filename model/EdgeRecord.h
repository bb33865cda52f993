#pragma once

// One edge that a hidden-line drawing draws, with the parts of it that
// triangles nearer to the viewer hide, on its parameter t from 0 at vertex a
// to 1 at vertex b (P(a) + t (P(b) - P(a))), and the clipping of such an edge
// against one projected triangle.

#include <cstdint>
#include <vector>

#include "model/Geometry.h"
#include "model/ProjectedObject.h"
#include "shell/DynArray.h"

// A closed interval of an edge's parameter.
struct ParameterRange {
    double lo = 0.0;
    double hi = 0.0;
};

// The hidden parts of one edge, merged with a tolerance of 1e-6: a new
// interval that starts within 1e-6 after a run's end, or ends within 1e-6
// before a run's start, joins that run. The runs are kept disjoint and in
// order in a treap, so that an edge hidden by many triangles costs
// O(log n) an interval instead of a scan of every interval before it.
class HiddenIntervals {
public:
    // Records [lo, hi] as hidden; true when the edge is now hidden entirely.
    // The first interval is stored as it is and gives false; one that
    // changes nothing gives false too. An empty or NaN range hides nothing.
    bool Add(double lo, double hi);
    // The next visible piece after piece (start with {0, 0}): true with the
    // piece, at least 1e-6 long, in increasing t; false when none is left.
    bool NextVisible(ParameterRange& piece) const;

    void Clear();
    // Room for capacity runs, so a record reused for every edge does not
    // grow while it works.
    void Reserve(int capacity);

    // The runs in increasing order.
    int Count() const { return static_cast<int>(nodes.size() - freed.size()); }
    std::vector<ParameterRange> Runs() const;

private:
    struct Node {
        ParameterRange run;
        uint32_t priority = 0;
        int left = -1;
        int right = -1;
    };
    struct Halves {
        int left = -1;
        int right = -1;
    };

    int NewNode(const ParameterRange& run);
    Halves SplitBefore(int tree, double key, bool keepEqualLeft);
    int Join(int left, int right);
    int Leftmost(int tree) const;
    int Rightmost(int tree) const;
    // The last run whose start is at most t, -1 none.
    int LastStartingBy(double t) const;
    // The first run with keep(run) true; keep must hold for a run and all
    // runs after it.
    template <class Keep>
    int FirstWhere(Keep keep) const;
    // The runs starting in the middle of the split are replaced by run.
    void Replace(int left, int middle, int right, const ParameterRange& run);
    // 1 when the walk from {0, 0} would report the gap between two
    // neighbouring runs (their ends, 0 and 1 at the edge's ends) as a piece.
    static int VisibleGap(double end, double start);
    void ReleaseTree(int tree, double& before);

    std::vector<Node> nodes;
    std::vector<int> freed;
    int root = -1;
    // Gaps that the walk reports; the edge is hidden entirely when none.
    int visibleGaps = 1;
    bool started = false;
    uint32_t serial = 0;
};

struct EdgeRecord {
    int a = -1;  // vertex indices into the projected vertex array
    int b = -1;
    // The edge's own triangles, which never hide it (either may be null).
    const TriangleLink* first = nullptr;
    const TriangleLink* second = nullptr;
    const DynArray<Vec3d>* vertices = nullptr;
    HiddenIntervals hidden;
    Box3f box;  // of the part of the edge still considered visible

    // No hidden intervals; the box of vertices a and b.
    void Set(int newA, int newB, const TriangleLink* firstLink, const TriangleLink* secondLink,
             const DynArray<Vec3d>& projected);

    // Range-checked: vertex 0 for an index outside the array, the origin
    // when there is none.
    const Vec3d& Vertex(int index) const;
};

// Intersection of the segments AB and CD in x and y: t along AB, stored
// before it is tested (even when |det| < 1e-9 gives false). Accepts
// -1e-6 <= t <= 1.000001 and -1e-6 < s < 1.000001 along CD.
bool IntersectSegments2d(double& t, const Vec2d& a, const Vec2d& b, const Vec2d& c, const Vec2d& d);
// The same accepting range.lo <= t <= range.hi and -1e-6 <= s <= 1.000001.
bool IntersectSegmentsInRange(double& t, const ParameterRange& range, const Vec2d& a, const Vec2d& b,
                              const Vec2d& c, const Vec2d& d);

// Hide the part of the edge that the projected triangle covers in x and y
// (triangleBox: the triangle's box, whose x and y bounds are used); true when
// the edge is now hidden entirely. No depth comparison.
bool ClipEdgeByTriangle(EdgeRecord& edge, const ProjectedObject& object, const TriangleLink& link,
                        const Box3f& triangleBox);
// The same only where the triangle's plane lies nearer than the edge (an end
// within 1e-6 behind it counts as in front), and never for the edge's own
// triangles.
bool ClipEdgeByTriangleDepth(EdgeRecord& edge, const ProjectedObject& object, const TriangleLink& link,
                             const Box3f& triangleBox);
