#pragma once

// Intrusive circular doubly linked lists. Every element derives from ListNode;
// a list is a head node in the same circle. A node in no list points to itself
// both ways, so unlinking it again or deleting it is always safe.

#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>

class ListNode {
public:
    ListNode() : prev(this), next(this) {}
    // Deleting a node always takes it out of its circle first.
    virtual ~ListNode() { Unlink(); }

    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    ListNode* Prev() const { return prev; }
    ListNode* Next() const { return next; }
    bool IsLinked() const { return next != this; }

    // Joins the neighbours and leaves this node self-linked.
    void Unlink();

    // Moves node (out of whatever circle holds it) to just before this one;
    // called on a list head it appends node as the last element. Returns node.
    ListNode* InsertBefore(ListNode* node);

    // The neighbours of this node in its list, skipping the head, so that the
    // elements form a ring: the last element's next is the first.
    ListNode* PrevCyclic(const ListNode* head) const;
    ListNode* NextCyclic(const ListNode* head) const;

private:
    friend class OwningList;  // splices whole runs in AppendList

    ListNode* prev;
    ListNode* next;
};

// A list head that owns its elements: they are heap objects deleted through
// their virtual destructors when the list is emptied or destroyed.
class OwningList : public ListNode {
public:
    OwningList() = default;
    ~OwningList() override;

    bool IsEmpty() const { return !IsLinked(); }
    ListNode* First() const { return IsEmpty() ? nullptr : Next(); }
    ListNode* Last() const { return IsEmpty() ? nullptr : Prev(); }
    int Count() const;

    // Takes ownership of node and makes it the last element.
    ListNode* Append(std::unique_ptr<ListNode> node) { return InsertBefore(node.release()); }

    // Deletes every element, first to last; the list ends empty.
    void DeleteAll();

    // Moves every element of other, in order, to the end of this list in
    // constant time; other ends empty. Returns other.
    OwningList& AppendList(OwningList& other);

    // The element n steps after the first (0 gives the first). Callers stay
    // below the element count: debug builds assert it, others give null.
    ListNode* Nth(int n) const;

    // Position of node counted from 0 at the first element; -1 when node is
    // not an element of this list (the head itself included).
    int IndexOf(const ListNode* node) const;
};

// An owning list whose elements are all of type T, for typed walking:
//   for (PlotPage& page : pages) ...
template <class T>
class OwningListOf : public OwningList {
    static_assert(std::is_base_of_v<ListNode, T>, "elements must derive from ListNode");

public:
    T* First() const { return static_cast<T*>(OwningList::First()); }
    T* Last() const { return static_cast<T*>(OwningList::Last()); }
    T* Nth(int n) const { return static_cast<T*>(OwningList::Nth(n)); }
    T* Append(std::unique_ptr<T> node) { return static_cast<T*>(InsertBefore(node.release())); }

    // The element after or before node, null at the end of the list.
    T* After(const T* node) const { return node->Next() == this ? nullptr : static_cast<T*>(node->Next()); }
    T* Before(const T* node) const { return node->Prev() == this ? nullptr : static_cast<T*>(node->Prev()); }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;

        Iterator() = default;
        explicit Iterator(ListNode* node) : node(node) {}
        T& operator*() const { return *static_cast<T*>(node); }
        T* operator->() const { return static_cast<T*>(node); }
        Iterator& operator++()
        {
            node = node->Next();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            node = node->Next();
            return old;
        }
        bool operator==(const Iterator& other) const = default;

    private:
        ListNode* node = nullptr;
    };

    Iterator begin() const { return Iterator(Next()); }
    Iterator end() const { return Iterator(const_cast<OwningListOf*>(this)); }
};
