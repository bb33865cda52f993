#pragma once

// The suite of 3D conversions through the built program, with its models
// made once a run: STL from openscad and admesh, and hand-made binaries
// for the bad-input cases. Reader and writer tests share it.

#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

#include <string>
#include <vector>

namespace modeltest {

inline const char* const MODEL_FIXTURES =
    "set -e\n"
    // Models of outside producers.
    "echo 'cube(1);' > cube.scad; openscad -q -o cube.stl cube.scad\n"
    "echo 'cube([2,1,0.5]);' > box.scad; openscad -q -o box.stl box.scad\n"
    "echo 'sphere(r=1,$fn=24);' > ball.scad; openscad -q -o ball.stl ball.scad\n"
    "echo 'sphere(r=10,$fn=300);' > big.scad; openscad -q -o big.stl big.scad\n"
    "admesh -b cubeb.stl cube.stl > /dev/null\n"
    "cp cubeb.stl solid.stl; printf solid | dd of=solid.stl conv=notrunc status=none\n"
    // Reader inputs made here.
    // (reader fixtures)
    // Writer inputs made here.
    // (writer fixtures)
    "facet() { printf 'facet normal 0 0 0\\nouter loop\\nvertex %s\\nvertex %s\\nvertex %s\\nendloop\\nendfacet\\n' \"$@\"; }\n"
    "{ echo solid p; facet '1 2 3' '1 2 3' '1 2 3'; echo endsolid p; } > point.stl\n"
    "{ echo solid z; facet '0 0 0' '1 0 0' '1 1 0'; facet '0 0 0' '1 1 0' '0 1 0'; echo endsolid z; } > flatz.stl\n"
    "{ echo solid x; facet '0 0 0' '0 1 0' '0 1 1'; facet '0 0 0' '0 1 1' '0 0 1'; echo endsolid x; } > flatx.stl\n"
    "{ echo solid n; facet 'nan 0 0' 'inf 1 0' '-inf 0 1'; facet '0 0 0' '1 0 0' '0 1 0'; echo endsolid n; } > nan.stl\n"
    "echo 'solid x' > e.stl\n"
    "";

}  // namespace modeltest

class ModelConversion : public harness::SharedFixtureSuite<ModelConversion> {
protected:
    static void SetUpTestSuite() { MakeFixtures(modeltest::MODEL_FIXTURES); }
};
