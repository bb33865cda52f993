/*
 * Tracks nested applications on a stack and decides, as each one ends, whether its count can be
 * recorded for reuse. Enter and Leave must pair in nesting order: the caller holds the outer
 * application's state in between, and Leave restores it, merged with what the inner one found.
 */
#include "import3d/VrmlMeasure.h"

#include "import3d/VrmlNode.h"

#include <algorithm>

VrmlWork WorkBetween(const VrmlWork& before, const VrmlWork& after)
{
    VrmlWork work;
    work.applications = after.applications - before.applications;
    work.objects = after.objects - before.objects;
    work.kept = after.kept - before.kept;
    for (int k = 0; k < VRML_ITEM_KINDS; ++k)
        work.items[k] = after.items[k] - before.items[k];
    return work;
}

void VrmlMeasure::Start(size_t nodeCount, bool keep)
{
    // Clearing before the resize resets every record, so none is known yet.
    records_.clear();
    if (keep)
        records_.resize(nodeCount);
    else
        records_.shrink_to_fit();
    frameSteps_.clear();
    keys_.clear();
    keyStart_ = 0;
    step_ = 0;
    bound_ = INT_MAX;
    reads_ = INT_MAX;
}

VrmlMeasure::Frame VrmlMeasure::Enter()
{
    const Frame outer{keyStart_, bound_, reads_};
    // Steps only rise, so frameSteps_ stays sorted for the search in ReadCoordinates.
    frameSteps_.push_back(++step_);
    keyStart_ = keys_.size();
    bound_ = INT_MAX;
    reads_ = INT_MAX;
    return outer;
}

void VrmlMeasure::Leave(const Frame& frame, const VrmlNode& node, int depth, const VrmlWork& work,
                        VrmlCoordinate* entry, VrmlCoordinate* exit, int64_t exitStep)
{
    const int64_t step = frameSteps_.back();
    frameSteps_.pop_back();
    // Nodes skipped at this depth or deeper were applied inside this application.
    Key outer[MAX_KEYS];
    // AddKey caps an application's keys at MAX_KEYS, so outer cannot overflow.
    int count = 0;
    for (size_t i = keyStart_; i < keys_.size(); ++i)
        if (keys_[i].depth < depth)
            outer[count++] = keys_[i];
    keys_.resize(keyStart_);
    if (!records_.empty() && bound_ >= depth) {
        Record& r = records_[node.index];
        r.work = work;
        r.keyCount = count;
        for (int k = 0; k < count; ++k)
            r.keys[k] = outer[k].node;
        r.readsEntry = reads_ < depth;
        r.entryCoordinates = entry;
        r.setsCoordinates = exitStep >= step;
        r.exitCoordinates = exit;
        r.known = true;
    }
    // The outer key start must be back before AddKey runs, so that surviving keys join the outer
    // range.
    keyStart_ = frame.keyStart;
    bound_ = std::min(frame.bound, bound_);
    reads_ = std::min(frame.reads, reads_);
    for (int k = 0; k < count; ++k)
        AddKey(outer[k]);
}

void VrmlMeasure::DependOn(int depth)
{
    bound_ = std::min(bound_, depth);
}

void VrmlMeasure::Skipped(VrmlNode& node)
{
    AddKey({&node, node.activeDepth});
}

void VrmlMeasure::AddKey(const Key& key)
{
    for (size_t i = keyStart_; i < keys_.size(); ++i)
        if (keys_[i].node == key.node)
            return;
    if (keys_.size() - keyStart_ < MAX_KEYS) {
        keys_.push_back(key);
        return;
    }
    // A fifth key trades them all for a bound: keys at depths 2, 3, 5 and 6 and a new one at 4
    // bind to 2, so this application gets no record if it is deeper than 2.
    int shallowest = key.depth;
    for (size_t i = keyStart_; i < keys_.size(); ++i)
        shallowest = std::min(shallowest, keys_[i].depth);
    keys_.resize(keyStart_);
    DependOn(shallowest);
}

void VrmlMeasure::ReadCoordinates(int64_t madeCurrent)
{
    // The open applications that began no later contain the step that made them current.
    const auto containing = std::upper_bound(frameSteps_.begin(), frameSteps_.end(), madeCurrent);
    // With steps 1, 4 and 6 open, coordinates made current at 5 give 2: depth 3 read its entry
    // state, depth 2 its own.
    reads_ = std::min(reads_, static_cast<int>(containing - frameSteps_.begin()));
}

const VrmlMeasure::Record* VrmlMeasure::Reusable(const VrmlNode& node, uint64_t epoch,
                                                 const VrmlCoordinate* current) const
{
    if (records_.empty())
        return nullptr;
    const Record& r = records_[node.index];
    if (!r.known || (r.readsEntry && current != r.entryCoordinates))
        return nullptr;
    for (int k = 0; k < r.keyCount; ++k)
        if (r.keys[k]->activeEpoch != epoch)
            return nullptr;
    return &r;
}

void VrmlMeasure::Reused(const Record& record)
{
    // Skipped takes each node's present activeDepth, which may differ from the recorded pass over
    // it.
    for (int k = 0; k < record.keyCount; ++k)
        Skipped(*record.keys[k]);
}
