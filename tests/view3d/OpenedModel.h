#pragma once

// Small STL models written by the tests, and a model document in
// command-line mode that opens them the way the host window does: the
// document makes its view, then opens the file.

#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "model/ModelReader.h"
#include "model/Geometry.h"
#include "platform/ZafWindow.h"
#include "view3d/ModelDocument.h"
#include "view3d/ModelView.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace modeltest {

struct Facet {
    Vec3d a, b, c;
};

inline std::string TextStl(const std::vector<Facet>& facets)
{
    std::string text = "solid test\n";
    char line[160];
    for (const Facet& f : facets) {
        text += " facet normal 0 0 1\n  outer loop\n";
        for (const Vec3d* v : {&f.a, &f.b, &f.c}) {
            std::snprintf(line, sizeof line, "   vertex %.17g %.17g %.17g\n", v->x, v->y, v->z);
            text += line;
        }
        text += "  endloop\n endfacet\n";
    }
    return text + "endsolid test\n";
}

inline std::string BinaryStl(const std::vector<Facet>& facets)
{
    std::string bytes(80, ' ');
    auto put32 = [&bytes](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    auto putFloat = [&put32](double value) { put32(std::bit_cast<uint32_t>(static_cast<float>(value))); };
    put32(static_cast<uint32_t>(facets.size()));
    for (const Facet& f : facets) {
        for (double n : {0.0, 0.0, 1.0})
            putFloat(n);
        for (const Vec3d* v : {&f.a, &f.b, &f.c}) {
            putFloat(v->x);
            putFloat(v->y);
            putFloat(v->z);
        }
        bytes += std::string(2, '\0');
    }
    return bytes;
}

// One triangle whose vertex box is x -1..3, y -2..1, z 0..5.
inline const std::vector<Facet> TRIANGLE = {{{-1, -2, 0}, {3, 1, 0}, {0, 0, 5}}};
// Three equal corners: one vertex, a model without extent.
inline const std::vector<Facet> ONE_POINT = {{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}};

// A model document with its view, in command-line mode with standard output
// captured (Shown gives what ShowError wrote).
class OpenedModelTest : public harness::ShownMessagesTest {
protected:
    void SetUp() override
    {
        ShownMessagesTest::SetUp();
        document.CreateView();
        view = document.View();
        ASSERT_NE(view, nullptr);
    }

    // Writes the file into the sandbox and opens it.
    void Open(const std::string& name, const std::string& bytes, FileType type)
    {
        box.Write(name, bytes);
        document.Open(Path(name), type);
    }
    std::string Path(const std::string& name) const { return box.Path(name).string(); }

    harness::Sandbox box;
    ZafWindow host{0, 0, 640, 480};
    ModelDocument document{&host};
    ModelView* view = nullptr;
};

}  // namespace modeltest
