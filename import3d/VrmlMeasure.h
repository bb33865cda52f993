#pragma once

// The bookkeeping of a VRML build's measuring pass, which counts what every
// application would hand the builder before anything is built. An
// application whose count holds wherever its node is reached again is
// kept, so that reaching it again costs one step and a file that shares
// its nodes exponentially is measured in time linear in its nodes. A kept
// count depends only on the node's subtree, on the nodes around it that a
// self-use skipped (they must be being applied again) and on the
// coordinates current on its entry (they must be current again). An
// application that read what an instance gives its body's fields, or an
// instance that skipped itself, binds the applications around it up to
// that instance: they are measured each time they are reached. Where
// self-uses make a cycle, a kept count can exceed what applying gives, and
// a file whose measure so passes a limit is refused, though its build
// would have stayed within it.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

class VrmlCoordinate;
class VrmlNode;

// The builder items one build may hand to the model, each counted apart,
// and the field values instances copy into their bodies.
enum class VrmlItem { Vertices, Triangles, PolylinePoints, Materials, CopiedValues, Count };

constexpr int VRML_ITEM_KINDS = static_cast<int>(VrmlItem::Count);

// What a build has counted against the limits, or what one application added.
struct VrmlWork {
    int64_t applications = 0;
    int64_t objects = 0;  // begun
    int64_t kept = 0;     // objects with a vertex: those a Transform composes
    int64_t items[VRML_ITEM_KINDS] = {};
};

// after - before, kind by kind.
VrmlWork WorkBetween(const VrmlWork& before, const VrmlWork& after);

class VrmlMeasure {
public:
    // The most nodes around an application its count may wait on; beyond
    // them it is bound to the shallowest.
    static constexpr int MAX_KEYS = 4;

    // One application's count and the context it holds in.
    struct Record {
        VrmlWork work;
        VrmlNode* keys[MAX_KEYS] = {};  // skipped as being applied around it
        int keyCount = 0;
        bool readsEntry = false;  // entryCoordinates must be current
        VrmlCoordinate* entryCoordinates = nullptr;
        bool setsCoordinates = false;  // it leaves exitCoordinates current
        VrmlCoordinate* exitCoordinates = nullptr;
        bool known = false;
    };

    // What Enter saved of the application around.
    struct Frame {
        size_t keyStart = 0;
        int bound = INT_MAX;
        int reads = INT_MAX;
    };

    // A fresh pass: records for nodeCount nodes are kept when keep is set.
    void Start(size_t nodeCount, bool keep);
    // Drops the records and every open application.
    void Clear() { Start(0, false); }

    // Applications begun in this pass; the step of the newest.
    int64_t Step() const { return step_; }
    // An application begins...
    Frame Enter();
    // ...and ends: node's, at nesting depth depth, which added work. Its
    // record is kept when its count holds elsewhere.
    void Leave(const Frame& frame, const VrmlNode& node, int depth, const VrmlWork& work, VrmlCoordinate* entry,
               VrmlCoordinate* exit, int64_t exitStep);
    // The current application's count depends on the application at that
    // depth (0: on the whole pass).
    void DependOn(int depth);
    // The node was skipped: it is being applied at its activeDepth.
    void Skipped(VrmlNode& node);
    // The current application read the coordinates made current at that step.
    void ReadCoordinates(int64_t madeCurrent);

    // The node's record when it holds here: its keys are being applied in
    // epoch, and its entry coordinates are current.
    const Record* Reusable(const VrmlNode& node, uint64_t epoch, const VrmlCoordinate* current) const;
    // A record reused: its keys become the current application's.
    void Reused(const Record& record);

private:
    struct Key {
        VrmlNode* node;
        int depth;
    };
    void AddKey(const Key& key);

    std::vector<Record> records_;  // by node index; empty when not kept
    std::vector<int64_t> frameSteps_;  // the step of each open application, outermost first
    std::vector<Key> keys_;            // the keys of the open applications, innermost last
    size_t keyStart_ = 0;              // where the current application's keys begin
    int64_t step_ = 0;
    // Of the current application: the shallowest depth its count depends
    // on, and the depth of the shallowest application whose coordinates it
    // read (those below it read what was current on their entry).
    int bound_ = INT_MAX;
    int reads_ = INT_MAX;
};
