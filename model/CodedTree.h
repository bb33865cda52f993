#pragma once

// The insertion that the point and box search trees kept in one node array
// share: nodes[0] is the root, and a node's children hang in one sibling
// chain (firstChild, next; -1 ends it) ordered by their code below it.

#include <cstdint>
#include <vector>

#include "model/WorkCounter.h"

// Walks down from the root while the node has a child of the code that
// codeOf gives for it (the new item's code below that node), then links
// fresh in as that node's child of the code. Returns the parent, or -1 when
// fresh became the root.
template <class Node, class CodeOf>
int InsertCodedChild(std::vector<Node>& nodes, Node fresh, CodeOf codeOf)
{
    if (nodes.empty()) {
        nodes.push_back(fresh);
        return -1;
    }
    int node = 0;
    for (;;) {
        CountWork();
        const int code = codeOf(nodes[node]);
        int previous = -1;
        int child = nodes[node].firstChild;
        while (child >= 0 && nodes[child].code < code) {
            previous = child;
            child = nodes[child].next;
        }
        if (child >= 0 && nodes[child].code == code) {
            node = child;
            continue;
        }
        fresh.code = static_cast<uint8_t>(code);
        fresh.next = child;
        const int added = static_cast<int>(nodes.size());
        nodes.push_back(fresh);
        if (previous >= 0)
            nodes[previous].next = added;
        else
            nodes[node].firstChild = added;
        return node;
    }
}
