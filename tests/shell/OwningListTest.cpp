/*
 * Exercises a circular, doubly linked list whose head is itself a node and which deletes the
 * elements still linked when it is cleared or destroyed. An empty list is a head linked to itself.
 * The test elements carry an id and write it to an optional log on destruction, so the order of
 * deletion can be compared. Helpers append elements, collect the ids in list order and check the
 * links, and the tests apply them after nodes have been moved, taken out or deleted. The raw
 * pointers kept by the tests are borrowed and hold only as long as the element lives.
 */
#include "shell/OwningList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An element that records its own destruction.
struct Tracked : ListNode {
    Tracked(int id, std::vector<int>* log) : id(id), log(log) {}
    ~Tracked() override
    {
        if (log)
            log->push_back(id);
    }
    int id;
    // Not owned and may be null. A log must be declared before its list, because destroying the
    // list still writes to it.
    std::vector<int>* log;
};

using TrackedList = OwningListOf<Tracked>;

// The list takes ownership; the returned pointer is borrowed, for moving, finding or deleting the
// node later.
Tracked* Add(TrackedList& list, int id, std::vector<int>* log = nullptr)
{
    return list.Append(std::make_unique<Tracked>(id, log));
}

std::vector<int> Ids(const TrackedList& list)
{
    std::vector<int> ids;
    for (const Tracked& t : list)
        ids.push_back(t.id);
    return ids;
}

// Both directions of the circle agree and close through the head.
void ExpectConsistent(const ListNode& head)
{
    // Checking at each node, the head included, that its successor points back covers both
    // directions in one pass.
    const ListNode* node = &head;
    int steps = 0;
    do {
        // A failed ASSERT returns from this helper only, so the calling test carries on after it.
        ASSERT_EQ(node->Next()->Prev(), node);
        node = node->Next();
        // Links that never lead back to the head would loop forever. The bound limits the circle
        // to 999 nodes, counting the head.
        ASSERT_LT(++steps, 1000) << "circle does not close";
    } while (node != &head);
}

void ExpectSelfLinked(const ListNode& node)
{
    EXPECT_EQ(node.Next(), &node);
    EXPECT_EQ(node.Prev(), &node);
}

TEST(OwningListDelete, DeleteAllThroughOwnDestructors)
{
    std::vector<int> log;
    TrackedList list;
    list.DeleteAll();
    ExpectSelfLinked(list);

    Add(list, 1, &log);
    Add(list, 2, &log);
    Add(list, 3, &log);
    EXPECT_EQ(list.Count(), 3);
    list.DeleteAll();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    ExpectSelfLinked(list);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.First(), nullptr);
}

TEST(OwningListDelete, DestroyingHeadDeletesElements)
{
    std::vector<int> log;
    {
        TrackedList list;
        Add(list, 7, &log);
        Add(list, 8, &log);
    }
    EXPECT_EQ(log, (std::vector<int>{7, 8}));
}

TEST(OwningListDelete, DeletingOneElementKeepsListWhole)
{
    std::vector<int> log;
    TrackedList list;
    Add(list, 1, &log);
    Tracked* middle = Add(list, 2, &log);
    Add(list, 3, &log);
    // An element may be deleted directly while it is in the list; it has to leave the circle as it
    // goes, so that 1 and 3 become neighbours.
    delete middle;
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 3}));
    ExpectConsistent(list);
    // First() is asked again for the second delete because the first one destroyed its element. 1
    // goes, then 3, which after the middle element gives the log 2, 1, 3.
    delete list.First();
    delete list.First();
    ExpectSelfLinked(list);
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));
}

TEST(OwningListLinks, InsertBeforeMovesNodeAlreadyInList)
{
    TrackedList list;
    Tracked* a = Add(list, 1);
    Add(list, 2);
    Add(list, 3);
    // The first element inserted before the head becomes the last.
    EXPECT_EQ(list.InsertBefore(a), a);
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 3, 1}));
    ExpectConsistent(list);

    // Inserting before an element moves the node in front of it.
    Tracked* three = list.Nth(1);
    list.First()->InsertBefore(three);
    EXPECT_EQ(Ids(list), (std::vector<int>{3, 2, 1}));
    ExpectConsistent(list);

    // A node inserted before itself stays where it is.
    three->InsertBefore(three);
    EXPECT_EQ(Ids(list), (std::vector<int>{3, 2, 1}));
    ExpectConsistent(list);
}

TEST(OwningListLinks, InsertBeforeTakesNodeFromOtherList)
{
    TrackedList from, to;
    Add(from, 1);
    Tracked* two = Add(from, 2);
    Add(to, 9);
    // No Unlink is needed first: the node leaves `from`, which then no longer deletes it.
    to.InsertBefore(two);
    EXPECT_EQ(Ids(from), (std::vector<int>{1}));
    EXPECT_EQ(Ids(to), (std::vector<int>{9, 2}));
    ExpectConsistent(from);
    ExpectConsistent(to);
}

TEST(OwningListLinks, UnlinkedNodeIsSelfLinkedAndReusable)
{
    TrackedList list;
    Add(list, 1);
    Tracked* two = Add(list, 2);
    // Once unlinked, the node belongs to no list and would leak if the test did not give it back
    // through Append below.
    two->Unlink();
    ExpectSelfLinked(*two);
    EXPECT_FALSE(two->IsLinked());
    EXPECT_EQ(Ids(list), (std::vector<int>{1}));
    two->Unlink();  // a second time changes nothing
    ExpectConsistent(list);
    list.Append(std::unique_ptr<Tracked>(two));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2}));
}

TEST(OwningListLinks, AppendListKeepsOrderAndEmptiesOther)
{
    TrackedList list, other;
    for (int id : {1, 2, 3})
        Add(list, id);
    for (int id : {4, 5})
        Add(other, id);
    // The call returns the list that was emptied, not the one that grew.
    EXPECT_EQ(&list.AppendList(other), &other);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 4, 5}));
    ExpectSelfLinked(other);
    ExpectConsistent(list);

    // An empty other changes nothing; appending to an empty list moves all.
    list.AppendList(other);
    EXPECT_EQ(list.Count(), 5);
    TrackedList empty;
    empty.AppendList(list);
    EXPECT_EQ(Ids(empty), (std::vector<int>{1, 2, 3, 4, 5}));
    ExpectSelfLinked(list);
    ExpectConsistent(empty);

    // A list appended to itself stays as it is.
    empty.AppendList(empty);
    EXPECT_EQ(empty.Count(), 5);
    ExpectConsistent(empty);
}

TEST(OwningListLinks, CyclicNeighboursSkipHead)
{
    TrackedList list;
    Tracked* a = Add(list, 1);
    Tracked* b = Add(list, 2);
    Tracked* c = Add(list, 3);
    struct Case {
        Tracked* node;
        Tracked* prev;
        Tracked* next;
    };
    // Stepping past either end passes over the head: after 3 comes 1, and before 1 comes 3. The
    // head is given as an argument so the step can tell it from an element.
    const Case cases[] = {{a, c, b}, {b, a, c}, {c, b, a}};
    for (const Case& k : cases) {
        EXPECT_EQ(k.node->PrevCyclic(&list), k.prev) << k.node->id;
        EXPECT_EQ(k.node->NextCyclic(&list), k.next) << k.node->id;
    }

    TrackedList single;
    // With one element both steps pass the head and arrive at the same node again.
    Tracked* only = Add(single, 1);
    EXPECT_EQ(only->NextCyclic(&single), only);
    EXPECT_EQ(only->PrevCyclic(&single), only);
}

TEST(OwningListFind, NthAndIndexOf)
{
    TrackedList list, other;
    Tracked* nodes[3];
    for (int i = 0; i < 3; ++i)
        nodes[i] = Add(list, i);
    Tracked* stranger = Add(other, 9);

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.Nth(i), nodes[i]) << i;
        EXPECT_EQ(list.IndexOf(nodes[i]), i) << i;
    }
    // The head, a node of another list and null count as not found, not as misuse.
    EXPECT_EQ(list.IndexOf(&list), -1);
    EXPECT_EQ(list.IndexOf(stranger), -1);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    EXPECT_EQ(list.Last(), nodes[2]);
    // Unlike the cyclic steps, After and Before stop at the ends with null.
    EXPECT_EQ(list.After(nodes[2]), nullptr);
    EXPECT_EQ(list.Before(nodes[0]), nullptr);
    EXPECT_EQ(list.After(nodes[0]), nodes[1]);
}

TEST(OwningListFindDeathTest, NthPastEndAsserts)
{
    TrackedList list;
    Add(list, 1);
    Add(list, 2);
#ifdef NDEBUG
    // Release builds never hand out the head as an element.
    EXPECT_EQ(list.Nth(2), nullptr);
    EXPECT_EQ(list.Nth(50), nullptr);
    EXPECT_EQ(list.Nth(-1), nullptr);
#else
    // In a build with assertions an index outside 0 to Count() - 1 ends the process, so gtest runs
    // these calls in a child process.
    EXPECT_DEATH(list.Nth(2), "");
    EXPECT_DEATH(list.Nth(-1), "");
#endif
}

}  // namespace
