#pragma once

// The suite of 3D imports through the built program, with its models made
// once a run: openscad's cube and ball as STL, turned into OBJ and 3DS by
// assimp and into AC3D and 3DS by osgconv, a textured quad in all three,
// and placed AC3D objects with osgconv's OBJ of them for comparison. Each
// reader adds its own inputs under its marker line.

#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

namespace modeltest {

inline const char* const IMPORT_FIXTURES =
    "set -e\n"
    "echo 'cube(1);' > cube.scad; openscad -q -o cube.stl cube.scad\n"
    "echo 'sphere(r=1,$fn=24);' > ball.scad; openscad -q -o ball.stl ball.scad\n"
    "for m in cube ball; do\n"
    "  assimp export $m.stl $m.obj > /dev/null\n"
    "  assimp export $m.obj $m.3ds > /dev/null\n"
    "  osgconv $m.obj $m.ac > /dev/null 2>&1\n"
    "  osgconv $m.obj ${m}o.3ds > /dev/null 2>&1\n"
    "done\n"
    // A textured quad: OBJ and MTL written here, the others converted from them.
    "printf 'mtllib quad.mtl\\nv 0 0 0\\nv 1 0 0\\nv 1 1 0\\nv 0 1 0\\nvt 0 0\\nvt 1 0\\nvt 1 1\\nvt 0 1\\n"
    "usemtl skin\\nf 1/1 2/2 3/3 4/4\\n' > quad.obj\n"
    "printf 'newmtl skin\\nKd 1 1 1\\nmap_Kd tex.png\\n' > quad.mtl\n"
    "convert -size 4x2 xc:red tex.png\n"
    "assimp export quad.obj quad.3ds > /dev/null\n"
    "osgconv quad.obj quad.ac > /dev/null 2>&1\n"
    // A child placed by its rotation, its loc and its group's loc; an object
    // with a mesh name in data and a crease before its vertices.
    "M='MATERIAL \"m\" rgb 1 1 1 amb 0.2 0.2 0.2 emis 0 0 0 spec 0 0 0 shi 0 trans 0\\n'\n"
    "printf \"AC3Db\\n${M}OBJECT group\\nloc 10 0 0\\nkids 1\\nOBJECT poly\\nrot 0 1 0 -1 0 0 0 0 1\\nloc 0 5 0\\n"
    "numvert 3\\n1 0 0\\n0 1 0\\n0 0 1\\nnumsurf 1\\nSURF 0x0\\nmat 0\\nrefs 3\\n0 0 0\\n1 0 0\\n2 0 0\\nkids 0\\n\""
    " > xf.ac\n"
    "printf \"AC3Db\\n${M}OBJECT poly\\nloc 0 0 5\\ndata 4\\nCube\\ncrease 30.000000\\nnumvert 3\\n0 0 0\\n1 0 0\\n"
    "0 1 0\\nnumsurf 1\\nSURF 0x0\\nmat 0\\nrefs 3\\n0 0 0\\n1 0 0\\n2 0 0\\nkids 0\\n\" > cd.ac\n"
    "mkdir osg; osgconv xf.ac osg/xf.obj > /dev/null 2>&1; osgconv cd.ac osg/cd.obj > /dev/null 2>&1\n"
    // (obj fixtures)
    // (ac3d fixtures)
    // (3ds fixtures)
    // (surf fixtures)
    // (gid fixtures)
    // Headers of 300-character words: a mesh name (taken) and a dimension word (refused).
    "gidword=$(printf '%0300d' 0 | tr 0 w)\n"
    "gidsquare='Coordinates\\n1 0 0 0\\n2 1 0 0\\n3 0 1 0\\nEnd Coordinates\\nElements\\n1 1 2 3\\nEnd Elements\\n'\n"
    "printf \"MESH $gidword dimension 3 ElemType Triangle Nnode 3 %0150d\\n$gidsquare\" 0 > longname.gid\n"
    "printf \"MESH dimension$gidword 3 ElemType Triangle Nnode 3 %0150d\\n$gidsquare\" 0 > longword.gid\n"
    // Six nodes an element, but elements of three numbers.
    "printf 'MESH dimension 3 ElemType Hexagon Nnode 6\\nCoordinates\\n1 0 0 0\\n2 1 0 0\\n3 0 1 0\\n"
    "End Coordinates\\nElements\\n1 1 2 3\\n2 3 2 1\\nEnd Elements\\n' > nnode6.gid\n"
    "awk 'BEGIN { for (i = 0; i < 100000; i++) printf \"MESH dimension 3 ElemType Triangle Nnode 3\\n"
    "Coordinates\\n1 %d 0 0\\n2 %d 1 0\\n3 %d 0 1\\nEnd Coordinates\\nElements\\n1 1 2 3\\nEnd Elements\\n\", i, i, i }'"
    " > blocks.gid\n"
    // (pls fixtures)
    // openscad's cube: its 8 distinct vertices listed from 8 down to 1, and its 12 triangles.
    "awk '$1 == \"vertex\" { k = $2 \" \" $3 \" \" $4; if (!(k in id)) { id[k] = ++n; p[n] = k } c[++m] = id[k] }"
    " END { print m / 3, n, 0, 0, 0, 0; for (i = n; i >= 1; i--) print i, p[i];"
    " for (j = 1; j <= m / 3; j++) print j, c[3 * j - 2], c[3 * j - 1], c[3 * j], 0, 0 }' cube.stl > cube.pls\n"
    "printf '1 2147483647 0 0 0 0\\n1 0 0 0\\n2 1 0 0\\n3 0' > bignodes.pls\n"
    "printf '2147483647 3 0 0 0 0\\n1 0 0 0\\n2 1 0 0\\n3 0 1 0\\n1 1 2 3 0 0\\n2 3 2 1 0 0\\n' > bigtris.pls\n"
    "printf '1 3 0 0 0 0\\n0 0 0 0\\n2 1 0 0\\n3 0 1 0\\n1 1 2 3 0 0\\n' > node0.pls\n"
    "printf '1 4 0 0 0 0\\n1 0 0 0\\n2 1 0 0\\n5 0 1 0\\n4 0 0 1\\n1 1 2 4 0 0\\n' > node5.pls\n"
    // (lightwave fixtures)
    "";

}  // namespace modeltest

class ModelImport : public harness::SharedFixtureSuite<ModelImport> {
protected:
    static void SetUpTestSuite() { MakeFixtures(modeltest::IMPORT_FIXTURES); }
};
