#pragma once

// The fixture of the VRML reader tests on tiny files: a reader, a file
// written and loaded in the sandbox, the nodes it made by class, and the
// texts most of those files are built from (VrmlTestTexts.h).

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "import3d/VrmlReader.h"
#include "import3d/VrmlTestTexts.h"

class VrmlFileTest : public harness::SandboxFilesTest {
protected:
    bool Load(const std::string& text) { return reader.Load(WriteFile("m.wrl", text)); }

    // The nodes of one class, in creation order.
    template <class Node>
    std::vector<Node*> NodesOf(VrmlNodeType type)
    {
        std::vector<Node*> found;
        for (const auto& node : reader.Nodes())
            if (node->type == type)
                found.push_back(static_cast<Node*>(node.get()));
        return found;
    }

    // The one node of a class; throws when there is none, which fails the
    // one test where a null reference would end them all.
    template <class Node>
    Node& Only(VrmlNodeType type)
    {
        auto nodes = NodesOf<Node>(type);
        EXPECT_EQ(nodes.size(), 1u);
        if (nodes.empty())
            throw std::runtime_error("no node of the type");
        return *nodes.front();
    }

    VrmlReader reader;
};
