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

// What a run on nanb.stl shows: its facets with a NaN or infinite corner go.
inline const char* const NANB_SKIPPED = "8 points with invalid coordinates were skipped.\n";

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
    "head -c 79 cubeb.stl > short79.stl; head -c 83 cubeb.stl > short83.stl\n"
    "head -c 683 cubeb.stl > minus1.stl; cp cubeb.stl plus1.stl; printf x >> plus1.stl\n"
    "/usr/bin/python3 -c 'import struct,sys; sys.stdout.buffer.write(b\"zero\".ljust(80) + bytes(4))' > zero.stl\n"
    // NaN and infinite corners among ordinary facets.
    "/usr/bin/python3 -c 'import struct,sys; n = float(\"nan\"); i = float(\"inf\");"
    " f = [(0,0,0, 1,0,0, 0,1,0), (n,0,0, 0,0,0, 1,n,0), (i,0,0, -i,1,0, 0,0,i), (n,n,n, i,i,i, -i,-i,-i),"
    " (0,0,1, 1,0,1, 0,1,1)];"
    " sys.stdout.buffer.write(b\"odd\".ljust(80) + struct.pack(\"<I\", len(f))"
    " + b\"\".join(struct.pack(\"<12fH\", n, i, 0, *c, 0) for c in f))' > nanb.stl\n"
    // Every coordinate NaN.
    "/usr/bin/python3 -c 'import struct,sys; n = float(\"nan\");"
    " sys.stdout.buffer.write(b\"nan\".ljust(80) + struct.pack(\"<I\", 3) + struct.pack(\"<12fH\", *[n] * 12, 0) * 3)'"
    " > allnanb.stl\n"
    // Corners of 1e38 (squares and cross products past a float's range) among NaN and infinite ones.
    "/usr/bin/python3 -c 'import struct,sys; n = float(\"nan\"); i = float(\"inf\"); h = 1e38;"
    " f = [(0,0,0, 1,0,0, 0,1,0), (h,0,0, 0,h,0, 0,0,h), (n,0,0, 0,0,0, 1,n,0), (-h,-h,-h, h,-h,-h, -h,h,-h),"
    " (i,0,0, -i,1,0, 0,0,i), (0,0,1, 1,0,1, 0,1,1), (h,h,h, -h,h,h, h,-h,h)];"
    " sys.stdout.buffer.write(b\"big\".ljust(80) + struct.pack(\"<I\", len(f))"
    " + b\"\".join(struct.pack(\"<12fH\", n, i, 0, *c, 0) for c in f))' > wildb.stl\n"
    "printf 'solid x\\nfacet normal 0 0 1\\n outer loop\\n  vertex 1 2 x\\n endloop\\nendfacet\\n' > badnum.stl\n"
    "printf 'solid x' > onlysolid.stl\n"
    // A facet of four vertices shifts the rest; one, then two vertices left over.
    "printf 'solid four\\nfacet normal 0 0 1\\nouter loop\\nvertex 0 0 0\\nvertex 1 0 0\\nvertex 1 1 0\\n"
    "vertex 0 1 0\\nendloop\\nendfacet\\nfacet normal 0 0 1\\nouter loop\\nvertex 0 0 1\\nvertex 1 0 1\\n"
    "vertex 1 1 1\\nendloop\\nendfacet\\nendsolid four\\n' > four.stl\n"
    "printf 'solid two\\nvertex 0 0 0 vertex 1 0 0 vertex 0 1 0\\nvertex 5 5 5\\nvertex 6 6 6\\nendsolid\\n'"
    " > left2.stl\n"
    // Writer inputs made here.
    // (writer fixtures)
    "facet() { printf 'facet normal 0 0 0\\nouter loop\\nvertex %s\\nvertex %s\\nvertex %s\\nendloop\\nendfacet\\n' \"$@\"; }\n"
    "{ echo solid p; facet '1 2 3' '1 2 3' '1 2 3'; echo endsolid p; } > point.stl\n"
    "{ echo solid z; facet '0 0 0' '1 0 0' '1 1 0'; facet '0 0 0' '1 1 0' '0 1 0'; echo endsolid z; } > flatz.stl\n"
    "{ echo solid x; facet '0 0 0' '0 1 0' '0 1 1'; facet '0 0 0' '0 1 1' '0 0 1'; echo endsolid x; } > flatx.stl\n"
    "{ echo solid n; facet 'nan 0 0' 'inf 1 0' '-inf 0 1'; facet '0 0 0' '1 0 0' '0 1 0'; echo endsolid n; } > nan.stl\n"
    "echo 'solid x' > e.stl\n"
    // Materials and a texture for the writers of material lists.
    "printf 'newmtl red\\nKd 1 0 0\\nnewmtl blue\\nKd 0 0 1\\n' > mats.mtl\n"
    "printf 'mtllib mats.mtl\\nv 0 0 0\\nv 1 0 0\\nv 0 1 0\\nv 1 1 0\\nv 0 0 1\\nv 1 0 1\\n"
    "usemtl red\\nf 1 2 3\\nusemtl blue\\nf 2 4 3\\nusemtl red\\nf 1 5 6\\n' > mats.obj\n"
    "convert -size 2x2 xc:red -fill blue -draw 'point 1,0' tex.png\n"
    "printf 'newmtl tex\\nKd 1 1 1\\nmap_Kd tex.png\\nnewmtl plain\\nKd 0 1 0\\n' > tex.mtl\n"
    "printf 'mtllib tex.mtl\\nv 0 0 0\\nv 1 0 0\\nv 0 1 0\\nv 1 1 0\\nv 0 0 1\\nv 1 0 1\\n"
    "vt 0 0\\nvt 1 0\\nvt 0 1\\nvt 1 1\\n"
    "usemtl tex\\nf 1/1 2/2 3/3\\nusemtl plain\\nf 2 4 3\\nusemtl tex\\nf 2/2 4/4 3/3\\n' > tex.obj\n"
    "printf '#VRML V1.0 ascii\\nSeparator {\\n Scale { scaleFactor 2 1 1 }\\n"
    " Coordinate3 { point [ 1 0 0, 0 1 0, 0 0 1 ] }\\n IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\\n}\\n'"
    " > scaled.wrl\n"
    // (iges writer fixtures)
    // OpenCASCADE's Draw loads its plugins by their unversioned names, which
    // only the development package links: links of our own, on LD_LIBRARY_PATH.
    "mkdir -p occtlib; for f in /usr/lib/x86_64-linux-gnu/libTK*.so.7; do"
    " ln -sf \"$f\" \"occtlib/$(basename \"$f\" .7)\"; done\n"
    // The cube with one more facet whose corners lie on a line.
    "{ sed '$d' cube.stl; facet '0 0 0' '0.5 0.5 0.5' '1 1 1'; echo endsolid; } > cubeline.stl\n"
    // (vrml2 writer fixtures)
    "\n"
    // (lwo writer fixtures)
    "\n"
    // (swf writer fixtures)
    "\n"
    // (gl source writer fixtures)
    "";

}  // namespace modeltest

class ModelConversion : public harness::SharedFixtureSuite<ModelConversion> {
protected:
    static void SetUpTestSuite() { MakeFixtures(modeltest::MODEL_FIXTURES); }
};
