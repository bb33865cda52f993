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
    // (pls fixtures)
    // (lightwave fixtures)
    // LightWave objects: an LWO2 and an LWOB cube of two surfaces, a quad with a UV map and an image.
    "/usr/bin/python3 - <<'EOF'\n"
    "import struct as s\n"
    "def ch(i,d): return i+s.pack('>I',len(d))+d+bytes(len(d)%2)\n"
    "def sub(i,d): return i+s.pack('>H',len(d))+d+bytes(len(d)%2)\n"
    "def nm(t): b=t.encode()+bytes(1); return b+bytes(len(b)%2)\n"
    "def f(*v): return s.pack('>%df'%len(v),*v)\n"
    "def h(*v): return s.pack('>%dH'%len(v),*v)\n"
    "def form(t,cs): return ch(b'FORM',t+b''.join(cs))\n"
    "def pnts(P): return ch(b'PNTS',b''.join(f(*p) for p in P))\n"
    "layr=ch(b'LAYR',h(0,0)+f(0,0,0)+nm(''))\n"
    "P=[(0,0,0),(1,0,0),(1,1,0),(0,1,0),(0,0,1),(1,0,1),(1,1,1),(0,1,1)]\n"
    "Q=[(1,2,3,0),(7,6,5,4),(4,5,1,0),(2,6,7,3),(3,7,4,0),(5,6,2,1)]\n"
    "def surf2(n,c): return ch(b'SURF',nm(n)+nm('')+sub(b'COLR',f(*c)+h(0))+sub(b'DIFF',f(1)+h(0)))\n"
    "def surfb(n,c): return ch(b'SURF',nm(n)+sub(b'COLR',bytes(c)+bytes(1))+sub(b'DIFF',h(256)))\n"
    "open('cube2.lwo','wb').write(form(b'LWO2',[ch(b'TAGS',nm('red')+nm('blue')),layr,pnts(P),\n"
    "  ch(b'POLS',b'FACE'+b''.join(h(4,*q) for q in Q)),ch(b'PTAG',b'SURF'+b''.join(h(i,i//3) for i in range(6))),\n"
    "  surf2('red',(1,0,0)),surf2('blue',(0,0,1))]))\n"
    "open('cubeb.lwo','wb').write(form(b'LWOB',[pnts(P),ch(b'SRFS',nm('red')+nm('blue')),\n"
    "  ch(b'POLS',b''.join(h(4,*q)+h(1+i//3) for i,q in enumerate(Q))),surfb('red',(255,0,0)),surfb('blue',(0,0,255))]))\n"
    "UV=[(.1,.9),(.2,.8),(.3,.7),(.4,.6)]\n"
    "blok=sub(b'IMAP',bytes([128,0])+sub(b'CHAN',b'COLR'))+sub(b'PROJ',h(5))+sub(b'IMAG',h(1))+sub(b'VMAP',nm('uv'))\n"
    "open('quadtex.lwo','wb').write(form(b'LWO2',[ch(b'TAGS',nm('skin')),layr,pnts(P[:4]),\n"
    "  ch(b'VMAP',b'TXUV'+h(2)+nm('uv')+b''.join(h(i)+f(*UV[i]) for i in range(4))),ch(b'POLS',b'FACE'+h(4,0,3,2,1)),\n"
    "  ch(b'PTAG',b'SURF'+h(0,0)),ch(b'CLIP',s.pack('>I',1)+sub(b'STIL',nm('tex.png'))),\n"
    "  ch(b'SURF',nm('skin')+nm('')+sub(b'COLR',f(1,1,1)+h(0))+sub(b'DIFF',f(1)+h(0))+sub(b'BLOK',blok))]))\n"
    "EOF\n"
    "assimp export cube2.lwo lwa.obj > /dev/null; osgconv cubeb.lwo lwb.obj > /dev/null 2>&1\n"
    "";

}  // namespace modeltest

class ModelImport : public harness::SharedFixtureSuite<ModelImport> {
protected:
    static void SetUpTestSuite() { MakeFixtures(modeltest::IMPORT_FIXTURES); }
};
