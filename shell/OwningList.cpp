/*
 * Links, walks and deletes elements of circular lists whose head is itself a node, so no operation
 * has to test for a null neighbour. A walk starts at the head's next and stops on meeting the head
 * again. Deletion relies on the node's destructor to unlink it.
 */
#include "shell/OwningList.h"

#include <cassert>

void ListNode::Unlink()
{
    prev->next = next;
    next->prev = prev;
    prev = this;
    next = this;
}

ListNode* ListNode::InsertBefore(ListNode* node)
{
    if (node == this)
        return node;
    // Unlinking comes before prev is read: if node is already this one's predecessor, that changes
    // prev, and the old value would link node to itself.
    node->Unlink();
    node->prev = prev;
    node->next = this;
    prev->next = node;
    prev = node;
    return node;
}

ListNode* ListNode::PrevCyclic(const ListNode* head) const
{
    return prev == head ? head->prev : prev;
}

ListNode* ListNode::NextCyclic(const ListNode* head) const
{
    return next == head ? head->next : next;
}

OwningList::~OwningList()
{
    // The base destructor would only unlink the head and leave the elements undeleted.
    DeleteAll();
}

int OwningList::Count() const
{
    int n = 0;
    for (const ListNode* node = Next(); node != this; node = node->Next())
        ++n;
    return n;
}

void OwningList::DeleteAll()
{
    ListNode* node = Next();
    while (node != this) {
        ListNode* following = node->Next();
        delete node;
        node = following;
    }
}

OwningList& OwningList::AppendList(OwningList& other)
{
    if (&other == this || other.IsEmpty())
        return other;
    ListNode* first = other.Next();
    ListNode* last = other.Prev();
    // Cut the run out of other, then splice it in before this head.
    other.Unlink();
    // The cut run is now a closed ring, last to first; four links open it into this circle.
    ListNode* oldLast = Prev();
    oldLast->next = first;
    first->prev = oldLast;
    last->next = this;
    prev = last;
    return other;
}

ListNode* OwningList::Nth(int n) const
{
    assert(n >= 0);
    if (n < 0)
        return nullptr;
    const ListNode* node = Next();
    for (int i = 0; i < n && node != this; ++i)
        node = node->Next();
    assert(node != this && "Nth past the end of the list");
    return node == this ? nullptr : const_cast<ListNode*>(node);
}

int OwningList::IndexOf(const ListNode* node) const
{
    int index = 0;
    for (const ListNode* walk = Next(); walk != this; walk = walk->Next(), ++index) {
        if (walk == node)
            return index;
    }
    return -1;
}
