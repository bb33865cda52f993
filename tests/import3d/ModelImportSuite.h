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
    // The child's loc ahead of its rot, and a grandchild: osgconv's OBJ again.
    "printf \"AC3Db\\n${M}OBJECT group\\nloc 10 0 0\\nkids 1\\nOBJECT poly\\nloc 0 5 0\\nrot 0 1 0 -1 0 0 0 0 1\\n"
    "numvert 3\\n1 0 0\\n0 1 0\\n0 0 1\\nnumsurf 1\\nSURF 0x0\\nmat 0\\nrefs 3\\n0 0 0\\n1 0 0\\n2 0 0\\nkids 1\\n"
    "OBJECT poly\\nloc 0 0 1\\nnumvert 3\\n1 0 0\\n0 1 0\\n0 0 1\\nnumsurf 1\\nSURF 0x0\\nmat 0\\nrefs 3\\n0 0 0\\n"
    "1 0 0\\n2 0 0\\nkids 0\\n\" > xfr.ac\n"
    "osgconv xfr.ac osg/xfr.obj > /dev/null 2>&1\n"
    // osgconv's quad naming its texture by a Windows path, and by an SGI image.
    "mkdir -p acsub; cp tex.png acsub/\n"
    "sed 's|\"tex.png\"|\"acsub\\\\tex.png\"|' quad.ac > quadsub.ac\n"
    "convert -size 4x2 xc:red sgi:tex.sgi; sed 's|\"tex.png\"|\"tex.sgi\"|' quad.ac > quadsgi.ac\n"
    // (3ds fixtures)
    // (surf fixtures)
    // (gid fixtures)
    // (pls fixtures)
    // (lightwave fixtures)
    "";

}  // namespace modeltest

class ModelImport : public harness::SharedFixtureSuite<ModelImport> {
protected:
    static void SetUpTestSuite() { MakeFixtures(modeltest::IMPORT_FIXTURES); }
};
