#pragma once

// The suite of 3D imports through the built program, with its models made
// once a run: openscad's cube and ball as STL, turned into OBJ and 3DS by
// assimp and into AC3D and 3DS by osgconv, a textured quad in all three,
// and placed AC3D objects with osgconv's OBJ of them for comparison. Each
// reader adds its own inputs under its marker line.

#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace modeltest {

using Point = std::array<double, 3>;

using harness::NumberAfter;

// What admesh says of an STL file; NaN for a figure it did not give.
struct AdmeshReport {
    double facets;
    double volume;
    double reversed;   // facets it turned round
    double backwards;  // edges that ran the wrong way
    std::string text;
};

inline AdmeshReport Admesh(const harness::Sandbox& box, const std::string& path)
{
    const std::string text = box.ShellOutput("admesh '" + path + "' 2>&1");
    return {NumberAfter(text, "Number of facets"), NumberAfter(text, "Volume"), NumberAfter(text, "Facets reversed"),
            NumberAfter(text, "Backwards edges"), text};
}

// The "v" lines of an OBJ file.
inline std::vector<Point> ObjVertices(const std::string& text)
{
    std::vector<Point> points;
    for (const std::string& line : harness::LinesStarting(harness::Lines(text), "v ")) {
        std::istringstream in(line.substr(2));
        Point p{};
        in >> p[0] >> p[1] >> p[2];
        points.push_back(p);
    }
    return points;
}

using Triangle = std::array<Point, 3>;

// Whether two points agree within the tolerance in every coordinate.
inline bool Near(const Point& a, const Point& b, double tolerance)
{
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(a[k] - b[k]) <= tolerance))
            return false;
    return true;
}

inline std::string Describe(const Point& p)
{
    std::ostringstream out;
    out << "(" << p[0] << " " << p[1] << " " << p[2] << ")";
    return out.str();
}

inline std::string Describe(const Triangle& t)
{
    return Describe(t[0]) + " " + Describe(t[1]) + " " + Describe(t[2]);
}

// The facets of a text STL file, their corners in order.
inline std::vector<Triangle> StlTriangles(const std::string& text)
{
    std::vector<Point> corners;
    for (const std::string& line : harness::Lines(text)) {
        std::istringstream in(line);
        std::string word;
        Point p{};
        if (in >> word && word == "vertex" && in >> p[0] >> p[1] >> p[2])
            corners.push_back(p);
    }
    std::vector<Triangle> triangles;
    for (size_t i = 0; i + 2 < corners.size(); i += 3)
        triangles.push_back({corners[i], corners[i + 1], corners[i + 2]});
    return triangles;
}

// The triangles Coin makes of a file, in world coordinates.
inline std::vector<Triangle> CoinTriangles(const harness::Sandbox& box, const std::string& file)
{
    int status = 0;
    const std::string text = box.ShellOutput(
        "/usr/bin/python3 " + harness::SourcePath("tools/coin-triangles.py") + " " + file + " 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << "coin-triangles.py " << file;
    std::vector<Triangle> triangles;
    for (const std::string& line : harness::Lines(text)) {
        std::istringstream in(line);
        Triangle t{};
        for (Point& p : t)
            in >> p[0] >> p[1] >> p[2];
        if (in)
            triangles.push_back(t);
    }
    return triangles;
}

// The corners of the triangles, each kept once: a corner within the
// tolerance of one already kept is dropped (0 drops only repeats).
inline std::vector<Point> DistinctCorners(const std::vector<Triangle>& triangles, double tolerance)
{
    std::vector<Point> corners;
    for (const Triangle& t : triangles)
        for (const Point& p : t)
            if (std::none_of(corners.begin(), corners.end(), [&](const Point& q) { return Near(p, q, tolerance); }))
                corners.push_back(p);
    return corners;
}

// Empty when both hold the same items, each matched once; else the first
// item of got that expected lacks.
template <typename Item, typename Same>
std::string SetDifference(const std::vector<Item>& got, const std::vector<Item>& expected, Same same)
{
    if (got.size() != expected.size())
        return "counts " + std::to_string(got.size()) + " and " + std::to_string(expected.size());
    std::vector<bool> used(expected.size(), false);
    for (const Item& item : got) {
        size_t i = 0;
        while (i < expected.size() && (used[i] || !same(item, expected[i])))
            ++i;
        if (i == expected.size())
            return "unmatched " + Describe(item);
        used[i] = true;
    }
    return "";
}

// Points matched in any order, each within the tolerance of its partner.
inline std::string PointSetDifference(const std::vector<Point>& got, const std::vector<Point>& expected,
                                      double tolerance)
{
    return SetDifference(got, expected, [&](const Point& a, const Point& b) { return Near(a, b, tolerance); });
}

using TexCoord = std::array<double, 2>;

struct DumpedTriangle {
    std::array<int, 3> vertices{};  // numbers of the object's vertices
    std::array<int, 3> normals{};
    int material = -1;
};

struct DumpedLine {
    int style = -1;
    int flags = -1;
    std::vector<int> points;
};

struct DumpedObject {
    std::string line;  // the whole "object k: " line
    std::string transform;  // what follows "transform k: "
    int material = 0;
    Point translation{};
    std::vector<Point> vertices;
    std::vector<int> vertexMaterials;  // -1 for a vertex without one
    std::vector<Point> normals;
    std::vector<TexCoord> texCoords;
    std::vector<DumpedTriangle> triangles;
    std::vector<std::string> lines;  // what follows "line k: "
    std::vector<DumpedLine> polylines;  // the same lines, read
};

struct DumpedMaterial {
    std::string line;  // what follows "material k: "
    Point diffuse{};
    Point ambient{};
    Point display{};
    Point specular{};
    double shininess = 0;
    std::string texture;  // "no" or WxH
};

// The parts of modeldump's output the import tests are judged by.
struct Dumped {
    int objectCount = -1;  // as the "model:" line gives it
    std::vector<DumpedMaterial> materials;
    std::vector<std::string> styles;  // what follows "style k: "
    std::vector<DumpedObject> objects;
    std::string home;  // the "home:" line
    std::string view;  // the "view:" line
    std::string text;
};

inline Point ReadPoint(std::istream& in)
{
    Point p{};
    in >> p[0] >> p[1] >> p[2];
    return p;
}

// After "word" in the stream, the point that follows.
inline Point PointAfter(const std::string& line, const std::string& word)
{
    std::istringstream in(line.substr(line.find(" " + word + " ") + word.size() + 2));
    return ReadPoint(in);
}

inline Dumped ParseDump(const std::string& text)
{
    Dumped d;
    d.text = text;
    for (const std::string& line : harness::Lines(text)) {
        std::istringstream in(line);
        std::string kind, number;
        in >> kind >> number;
        if (kind == "info")
            break;  // the info text follows, free text
        if (kind == "model:") {
            in >> d.objectCount;
            continue;
        }
        if (kind == "style") {
            d.styles.push_back(line.substr(line.find(": ") + 2));
            continue;
        }
        if (kind == "home:") {
            d.home = line;
            continue;
        }
        if (kind == "material" && !number.empty() && number.back() == ':') {
            DumpedMaterial m;
            m.line = line.substr(line.find(": ") + 2);
            m.display = PointAfter(line, "display");
            m.ambient = PointAfter(line, "ambient");
            m.diffuse = PointAfter(line, "diffuse");
            m.specular = PointAfter(line, "specular");
            std::istringstream(line.substr(line.find(" shininess ") + 11)) >> m.shininess;
            std::istringstream(line.substr(line.find(" texture ") + 9)) >> m.texture;
            d.materials.push_back(m);
            continue;
        }
        if (kind == "object") {
            DumpedObject o;
            o.line = line;
            std::string word;
            in >> word >> o.material;
            d.objects.push_back(o);
        } else if (d.objects.empty()) {
            if (kind == "view:")
                d.view = line;
            continue;
        }
        DumpedObject& o = d.objects.back();
        if (kind == "transform") {
            o.transform = line.substr(line.find(": ") + 2);
            std::string t;
            in >> t;
            o.translation = ReadPoint(in);
        } else if (kind == "vertex") {
            o.vertices.push_back(ReadPoint(in));
            std::string word;
            int material = -1;
            if (in >> word >> material && word == "material")
                o.vertexMaterials.push_back(material);
            else
                o.vertexMaterials.push_back(-1);
        } else if (kind == "normal") {
            o.normals.push_back(ReadPoint(in));
        } else if (kind == "texcoord") {
            TexCoord t{};
            in >> t[0] >> t[1];
            o.texCoords.push_back(t);
        } else if (kind == "triangle") {
            DumpedTriangle t;
            std::string word;
            in >> t.vertices[0] >> t.vertices[1] >> t.vertices[2] >> word >> t.normals[0] >> t.normals[1] >> t.normals[2];
            while (in >> word) {
                if (word == "material")
                    in >> t.material;
            }
            o.triangles.push_back(t);
        } else if (kind == "line") {
            o.lines.push_back(line.substr(line.find(": ") + 2));
            DumpedLine l;
            std::string word;
            in >> word >> l.style >> word >> l.flags >> word;
            for (int n; in >> n;)
                l.points.push_back(n);
            o.polylines.push_back(l);
        } else if (kind == "view:") {
            d.view = line;
        }
    }
    return d;
}

// modeldump's home and view of a file: one line each, every number finite.
inline void ExpectFiniteView(const harness::Sandbox& box, const std::string& file)
{
    const harness::RunResult dump = harness::RunModelDump(box, file);
    ASSERT_EQ(dump.status, 0) << dump.out;
    for (const char* lead : {"home:", "view:"}) {
        const std::vector<std::string> lines = harness::LinesStarting(harness::Lines(dump.out), lead);
        ASSERT_EQ(lines.size(), 1u) << lead << "\n" << dump.out;
        for (const char* word : {"nan", "inf"})
            EXPECT_EQ(lines[0].find(word), std::string::npos) << lines[0];
    }
}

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
    // printf spells the specular key's e as \145.
    "M='MATERIAL \"m\" rgb 1 1 1 amb 0.2 0.2 0.2 emis 0 0 0 sp\\145c 0 0 0 shi 0 trans 0\\n'\n"
    "printf \"AC3Db\\n${M}OBJECT group\\nloc 10 0 0\\nkids 1\\nOBJECT poly\\nrot 0 1 0 -1 0 0 0 0 1\\nloc 0 5 0\\n"
    "numvert 3\\n1 0 0\\n0 1 0\\n0 0 1\\nnumsurf 1\\nSURF 0x0\\nmat 0\\nrefs 3\\n0 0 0\\n1 0 0\\n2 0 0\\nkids 0\\n\""
    " > xf.ac\n"
    "printf \"AC3Db\\n${M}OBJECT poly\\nloc 0 0 5\\ndata 4\\nCube\\ncrease 30.000000\\nnumvert 3\\n0 0 0\\n1 0 0\\n"
    "0 1 0\\nnumsurf 1\\nSURF 0x0\\nmat 0\\nrefs 3\\n0 0 0\\n1 0 0\\n2 0 0\\nkids 0\\n\" > cd.ac\n"
    "mkdir osg; osgconv xf.ac osg/xf.obj > /dev/null 2>&1; osgconv cd.ac osg/cd.obj > /dev/null 2>&1\n"
    // (obj fixtures)
    // The quad's texture named the Windows way, found in sub/ beside the
    // model (qs) or missing (qn); no tex.png beside either.
    "mkdir -p qs/sub qn; cp tex.png qs/sub/\n"
    "for d in qs qn; do cp quad.obj $d/; printf 'newmtl skin\\nKd 1 1 1\\nmap_Kd sub\\\\tex.png\\n' > $d/quad.mtl; done\n"
    // One face of 10^5 corners on the unit circle.
    "awk 'BEGIN { n = 100000; for (i = 0; i < n; i++) printf \"v %.9f %.9f 0\\n\", cos(6.283185307179586 * i / n),"
    " sin(6.283185307179586 * i / n); printf \"f\"; for (i = 1; i <= n; i++) printf \" %d\", i; print \"\" }'"
    " > circle.obj\n"
    "T='v 0 0 0\\nv 1 0 0\\nv 0 1 0\\n'\n"
    "printf 'f 1 2 3\\n' > early.obj; printf '# only\\n# comments\\n' > comments.obj\n"
    "printf \"${T}l 1 999999\\nf 0 0 0\\nf 2147483648 1 2\\nf 1 2 3\\n\" > dropped.obj\n"
    // 10^5 unknown materials; the library beside it has another.
    "{ printf \"$T\"; awk 'BEGIN { for (i = 0; i < 100000; i++) print \"usemtl nosuch\" }'; printf 'f 1 2 3\\n'; }"
    " > manymtl.obj; printf 'newmtl other\\n' > manymtl.mtl\n"
    "printf \"mtllib qs\\n${T}f 1 2 3\\n\" > libdir.obj; printf \"mtllib nosuch.mtl\\n${T}f 1 2 3\\n\" > libgone.obj\n"
    "echo 'plain words' > notes.txt\n"
    "for t in dev txt; do printf \"mtllib tex$t.mtl\\n${T}usemtl a\\nf 1 2 3\\n\" > tex$t.obj; done\n"
    "printf 'newmtl a\\nmap_Kd /dev/zero\\n' > texdev.mtl; printf 'newmtl a\\nmap_Kd notes.txt\\n' > textxt.mtl\n"
    // The quad under a texture 16000 pixels square, black above white (768 MB
    // of RGB, 47 kB of PNG), and under a bitmap too wide for a texture.
    "pbmmake -black 16000 8000 > b.pbm; pbmmake -white 16000 8000 > w.pbm\n"
    "pnmcat -tb b.pbm w.pbm | pamtopng > huge.png; rm b.pbm w.pbm; ppmmake red 4097 1 | ppmtobmp > wide.bmp\n"
    "for t in huge.png wide.bmp; do m=tex${t%.*}; sed s/quad.mtl/$m.mtl/ quad.obj > $m.obj;"
    " printf 'newmtl skin\\nKd 1 1 1\\nmap_Kd %s\\n' $t > $m.mtl; done\n"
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
    // The quad in a folder without its image.
    "mkdir -p acnone; cp quad.ac acnone/\n"
    // (3ds fixtures)
    // The quad naming its image in sub\ (found next to the model from another
    // folder), and alone (not found); cut, overlong and hostile chunk files.
    "sed s/quad.mtl/quadsub.mtl/ quad.obj > quadsub.obj\n"
    "printf 'newmtl skin\\nKd 1 1 1\\nmap_Kd sub\\\\tex.png\\n' > quadsub.mtl\n"
    "assimp export quadsub.obj quadsub.3ds > /dev/null\n"
    "mkdir -p t3ds/sub t3ds/run t3ds/none; cp tex.png t3ds/sub/; cp quadsub.3ds t3ds/; cp quad.3ds t3ds/none/\n"
    R"(/usr/bin/python3 -c '
import struct
def c(i, b): return struct.pack("<HI", i, len(b) + 6) + b
def mesh(vs, fs, more=b""):
    v = c(0x4110, struct.pack("<H", len(vs)) + b"".join(struct.pack("<3f", *p) for p in vs))
    f = c(0x4120, struct.pack("<H", len(fs)) + b"".join(struct.pack("<4H", *t, 0) for t in fs) + more)
    return c(0x4000, b"m\0" + c(0x4100, v + f))
def main(b): return c(0x4D4D, c(0x3D3D, b))
tri = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
open("five.3ds", "wb").write(b"MM\x10\0\0")
cube = open("cube.3ds", "rb").read()
editor = struct.unpack_from("<I", cube, 8)[0]
for name, length in (("len0", 0), ("len3", 3), ("lenmax", 0xFFFFFFFF), ("pastparent", editor - 6 + 1)):
    d = bytearray(cube); struct.pack_into("<I", d, 14, length); open(name + ".3ds", "wb").write(d)
open("count.3ds", "wb").write(main(c(0x4000, b"m\0" + c(0x4100, c(0x4110, struct.pack("<H3f", 65535, 0, 0, 0))))))
red = c(0xAFFF, c(0xA000, b"red\0") + c(0xA020, c(0x0010, struct.pack("<3f", 1, 0, 0))))
group = c(0x4130, b"red\0" + struct.pack("<4H", 3, 4, 65535, 3))
open("corners.3ds", "wb").write(main(red + mesh(tri, [(0, 1, 2), (0, 1, 3), (65535, 1, 2), (2, 1, 0)], group)))
open("longname.3ds", "wb").write(main(c(0xAFFF, c(0xA000, b"n" * 300)) + c(0x4000, b"o" * 300) + mesh(tri, [(0, 1, 2)])))
')" "\n"
    // (surf fixtures)
    // Digital SURF height maps by struct: a 10 x 20 grid of 16-bit samples in
    // both byte orders, a 32-bit 3 x 3 grid, a 5 x 1 profile, and the broken ones.
    "/usr/bin/python3 - <<'EOF'\n"
    "import struct\n"
    "def sur(name, order='<', fmt=0, bits=16, points=10, lines=20, samples=None, spacing=(0.5, 0.25, 0.5),\n"
    "        ratios=(1, 1, 1), comment=b'hello', kind=2, sizes=None, size=None):\n"
    "    h = bytearray(512)\n"
    "    h[0:12] = b'DIGITAL SURF'\n"
    "    struct.pack_into('<H', h, 12, fmt)\n"
    "    struct.pack_into(order + '3h', h, 14, 1, 1, kind)\n"
    "    h[20:24] = b'grid'\n"
    "    h[50:54] = b'test'\n"
    "    if samples is None:\n"
    "        samples = list(range(points * lines))\n"
    "    struct.pack_into(order + '2h', h, 86, 0, 1)\n"
    "    struct.pack_into(order + 'h5i3f', h, 98, bits, 0, 0, points, lines, len(samples), *spacing)\n"
    "    for i, text in enumerate([b'X', b'Y', b'Z'] + [b'mm'] * 6):\n"
    "        h[132 + 16 * i:132 + 16 * i + len(text)] = text\n"
    "    struct.pack_into(order + '3f3h', h, 276, *ratios, 0, 0, 0)\n"
    "    struct.pack_into(order + '7hf', h, 306, 5, 4, 3, 2, 1, 2020, 3, 1.5)\n"
    "    struct.pack_into(order + '2h', h, 334, *(sizes or (len(comment), 0)))\n"
    "    data = bytes(h) + comment + struct.pack(order + ('h' if bits == 16 else 'i') * len(samples), *samples)\n"
    "    if size is not None:\n"
    "        data = data[:size].ljust(size, b'\\0')\n"
    "    open(name, 'wb').write(data)\n"
    "sur('g.sur')\n"
    "sur('gm.sur', '>', 257)\n"
    "sur('g32.sur', bits=32, points=3, lines=3, samples=[-100000, 0, 100000, 1, 2, 3, 70000, -70000, 5])\n"
    "sur('prof.sur', points=5, lines=1, kind=1, samples=[3, -1, 4, -1, 5])\n"
    "sur('short.sur', size=511)\n"
    "sur('sig.sur')\n"
    "data = bytearray(open('sig.sur', 'rb').read())\n"
    "data[11:12] = b'X'\n"
    "open('sig.sur', 'wb').write(data)\n"
    "sur('huge.sur', points=2147483647, lines=2147483647, samples=[], size=600)\n"
    "sur('comment.sur', points=2, lines=2, sizes=(32767, 0), size=600)\n"
    "sur('minus.sur', points=-3, lines=-5, samples=[])\n"
    "sur('ratio0.sur', ratios=(0, 0, 0))\n"
    "sur('nan.sur', spacing=(float('nan'), 0.25, 0.5))\n"
    "sur('bits8.sur', bits=8, samples=[])\n"
    "sur('negsizes.sur', comment=b'', sizes=(-5, -7))\n"
    "EOF\n"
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
    // (vrml reader fixtures)
    // A VRML 2.0 quad under DEF/USE Transforms.
    "printf '#VRML V2.0 utf8\\nDEF T Transform { translation 3 0 0 children [ DEF Q Shape { geometry IndexedFaceSet {\\n"
    " coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } coordIndex [ 0 1 2 3 ] } } ] }\\n"
    "Transform { translation 0 5 0 scale 1 4 1 children [ USE Q ] }\\n' > hquad.wrl\n"
    // (vrml fixtures)
    // The cube and the ball as VRML by admesh (1.0), gmsh (1.0 without a
    // Separator) and meshlab (2.0), and gmsh's unit square of 16 quads with
    // its four edges as line sets.
    "admesh --write-vrml=a.wrl cube.stl > /dev/null; admesh --write-vrml=ab.wrl ball.stl > /dev/null\n"
    "gmsh cube.stl -0 -o g.wrl -format wrl > /dev/null; gmsh ball.stl -0 -o gb.wrl -format wrl > /dev/null\n"
    // Two xvfb-run -a started at once can pick the same display: one more try then.
    "twice() { \"$@\" || \"$@\"; }\n"
    "twice xvfb-run -a sh -c 'meshlabserver -i cube.stl -o m.wrl && meshlabserver -i ball.stl -o mb.wrl'"
    " > /dev/null 2>&1\n"
    "printf 'Point(1) = {0, 0, 0, 0.25}; Point(2) = {1, 0, 0, 0.25}; Point(3) = {1, 1, 0, 0.25};\\n"
    "Point(4) = {0, 1, 0, 0.25}; Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};\\n"
    "Curve Loop(1) = {1, 2, 3, 4}; Plane Surface(1) = {1}; Transfinite Surface{1}; Recombine Surface{1};\\n' > q.geo\n"
    "gmsh q.geo -2 -o q.wrl -format wrl > /dev/null\n"
    // The one Coin writer of the VRML fixtures: scene(name, text) reads the
    // text under its header and writes each top node by SoWriteAction.
    R"PY(cat > coinwrite.py <<'EOF'
from pivy import coin
coin.SoDB.init()
def scene(name, text, header="#VRML V2.0 utf8", grouped=False):
    source = coin.SoInput()
    source.setBuffer(header + "\n" + text)
    root = coin.SoDB.readAll(source)
    root.ref()
    nodes = [root.getChild(k) for k in range(root.getNumChildren())]
    for node in nodes:
        node.ref()
    root.removeAllChildren()
    if grouped:
        # One write, so that USE stays USE; PROTOs stay at the top level.
        group = coin.SoVRMLGroup()
        for node in nodes:
            group.addChild(node)
        nodes = [group]
    out = coin.SoOutput()
    out.openFile(name)
    out.setHeaderString(header)
    write = coin.SoWriteAction(out)
    for node in nodes:
        write.apply(node)
    out.closeFile()
EOF
)PY"
    // Coin's VRML 2.0 scenes, read from text and written by its SoWriteAction
    // (which names some nodes "_+0" and so on): a quad DEF'd under one
    // Transform and USE'd under two more (dq), the PROTO Tri used three ways
    // (trif also with float fields), and a Joint PROTO nested in its own kids.
    R"PY(/usr/bin/python3 -B - <<'EOF'
from coinwrite import scene
def ifs(points, index="0 1 2 -1"):
    return "IndexedFaceSet { coord Coordinate { point [ %s ] } coordIndex [ %s ] }" % (points, index)
scene("dq.wrl", "Transform { children [ DEF Q Shape { geometry %s } ] }\n"
      "Transform { translation 3 0 0 scale 1 4 1 children [ USE Q ] }\n"
      "Transform { translation 6 0 0 scale 1 7 1 children [ USE Q ] }\n"
      % ifs("0 0 0, 1 0 0, 1 1 0, 0 1 0", "0 1 2 3 -1"), grouped=True)
tri = ("PROTO Tri [ %s field SFVec3f s 1 1 1 field MFVec3f pts [ 0 0 0, 1 0 0, 0 1 0 ] ] {\n"
       "  Transform { scale IS s children [ Shape { geometry IndexedFaceSet { coord Coordinate { point IS pts }"
       " coordIndex [ 0 1 2 -1 ] } } ] }\n}\n"
       "Tri { %s }\nTransform { translation 5 0 0 children [ Tri { s 2 2 2 } ] }\n"
       "Tri { pts [ 0 0 1, 1 0 1, 1 1 1 ] }\n")
scene("tri.wrl", tri % ("", ""))
scene("trif.wrl", tri % ("field SFFloat w 0.5 field MFFloat ws [ 1 2 ]", "w 2 ws [ 3 4 5 ]"))
scene("joint.wrl", "PROTO Joint [ field SFVec3f t 0 0 0 field MFNode kids [ ] ] {\n"
      "  Transform { translation IS t children IS kids }\n}\n"
      "Joint { t 1 0 0 kids [ Shape { geometry %s }\n"
      "  Joint { t 0 2 0 kids [ Shape { geometry %s } ] }\n"
      "  Shape { geometry %s } ] }\n"
      % (ifs("0 0 0, 1 0 0, 0 1 0"), ifs("0 0 1, 1 0 1, 0 1 1"), ifs("0 0 2, 2 0 2, 0 2 2")))
EOF
)PY"
    // (vrml scene fixtures)
    // Coin's VRML 1.0 and 2.0 scenes of state, transforms, sets, primitives,
    // grid, extrusion, views and textures, written by its SoWriteAction; and
    // meshlab's VRML 2.0 of two triangles with vertex colours.
    R"PY(/usr/bin/python3 -B - 2>/dev/null <<'EOF'
from coinwrite import scene
scene("coin1.wrl", header="#VRML V1.0 ascii", text="""Separator {
  Info { string "made by coin" }
  MaterialBinding { value PER_FACE }
  Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] }
  Cube { }
  TransformSeparator { Translation { translation 0 5 0 } }
  MatrixTransform { matrix 1 0 0 0  0 1 0 0  0 0 1 0  5 6 7 1 }
  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }
  IndexedLineSet { coordIndex [ 0, 1, 2, -1 ] }
  PointSet { startIndex 1 numPoints 2 }
  Switch { whichChild -3 Sphere { } Cone { } }
  Texture2 { filename "tex.png" }
  Cylinder { parts TOP }
}""")
scene("coin2.wrl", """
Shape { geometry ElevationGrid { xDimension 3 zDimension 2 xSpacing 1 zSpacing 2 height [ 0 1 2 3 4 5 ] } }
Transform { translation 5 0 0 children [ Shape { geometry Extrusion { } } ] }
Viewpoint { position 0 0 20 }
Switch { whichChoice 1 choice [ Shape { geometry Sphere { radius 1 } } Shape { geometry Sphere { radius 2 } }
  Shape { geometry Sphere { radius 3 } } ] }
Shape { appearance Appearance { texture PixelTexture { image 2 1 3 0xff0000 0xff00 }
  textureTransform TextureTransform { translation 0.5 0 } } geometry Box { } }
""")
EOF
)PY"
    "printf 'ply\\nformat ascii 1.0\\nelement vertex 4\\nproperty float x\\nproperty float y\\nproperty float z\\n"
    "property uchar red\\nproperty uchar green\\nproperty uchar blue\\nelement face 2\\n"
    "property list uchar int vertex_indices\\nend_header\\n0 0 0 255 0 0\\n1 0 0 0 255 0\\n1 1 0 0 0 255\\n"
    "0 1 0 255 255 255\\n3 0 1 2\\n3 0 2 3\\n' > c.ply\n"
    "twice xvfb-run -a meshlabserver -i c.ply -o c.wrl -m vc > /dev/null 2>&1\n"
    // (vrml material fixtures)
    // A textured Box with an empty Material as Coin writes it (url as one
    // string), and by hand with the url as a list.
    R"PY(/usr/bin/python3 -B - <<'EOF'
from coinwrite import scene
scene("cbox.wrl", 'Shape { appearance Appearance { material Material { }'
      ' texture ImageTexture { url "tex.png" } } geometry Box { } }\n')
EOF
)PY"
    "printf '#VRML V2.0 utf8\\nShape { appearance Appearance { material Material { }"
    " texture ImageTexture { url [ \"tex.png\" ] } } geometry Box { } }\\n' > hbox.wrl\n"
    "convert -size 512x512 xc:red big.png; mkdir -p folder\n"
    // (vrml grid fixtures)
    // Coin's own writing of the 3 x 2 elevation grid (cgrid) and of the
    // default extrusion (cext); a bent, scaled and turned extrusion as text (bent).
    R"PY(/usr/bin/python3 -B - <<'EOF'
from coinwrite import scene
scene("cgrid.wrl", "Shape { geometry ElevationGrid { xDimension 3 zDimension 2 xSpacing 1 zSpacing 2"
      " height [ 0 1 2 3 4 5 ] } }\n")
scene("cext.wrl", "Shape { geometry Extrusion { } }\n")
open("bent.wrl", "w").write("#VRML V2.0 utf8\nShape { geometry Extrusion {\n"
    " crossSection [ 1 0, 0 1, -1 0, 0 -1, 1 0 ] spine [ 0 0 0, 1 1 0, 2 1.5 0.5, 3 1.5 1.5 ]\n"
    " scale [ 1 1, 0.5 1, 0.8 0.3, 1 1 ] orientation [ 0 1 0 0, 0 1 0 0.3, 1 0 0 0.2, 0 0 1 0 ] } }\n")
EOF
)PY"
    // (vrml primitive fixtures)
    // Each primitive alone, moved to (1, 2, 3): by a Transform in VRML 2.0
    // (prim2*.wrl), by a Translation in 1.0 (prim1*.wrl); and the degenerate
    // sizes, one a file (primbad1.wrl ...).
    "c='cone:Cone { bottomRadius 2 height 3 }' y='cyl:Cylinder { radius 2 height 3 }' p='sph:Sphere { radius 2 }'\n"
    "for s in 'box:Box { size 2 4 6 }' \"$c\" \"$y\" \"$p\"; do n=${s%%:*}; g=${s#*:};\n"
    " printf '#VRML V2.0 utf8\\nTransform { translation 1 2 3 children [ Shape { geometry %s } ] }\\n' \"$g\""
    " > prim2$n.wrl; done\n"
    "for s in 'cube:Cube { width 2 height 4 depth 6 }' \"$c\" \"$y\" \"$p\"; do n=${s%%:*}; g=${s#*:};\n"
    " printf '#VRML V1.0 ascii\\nSeparator { Translation { translation 1 2 3 } %s }\\n' \"$g\" > prim1$n.wrl; done\n"
    "i=0; for g in 'Box { size 0 0 0 }' 'Box { size -1 2 3 }' 'Sphere { radius 0 }' 'Sphere { radius -1 }'"
    " 'Sphere { radius 1e38 }' 'Cone { height 0 }' 'Cylinder { radius 1e38 }'; do i=$((i + 1));\n"
    " printf '#VRML V2.0 utf8\\nShape { geometry %s }\\n' \"$g\" > primbad$i.wrl; done\n"
    // (vrml face set fixtures)
    // Coin's VRML 2.0 face sets with colours: per face by colorIndex (a quad
    // and a triangle), per corner by point number, and per corner by
    // colorIndex over a shared Color.
    R"PY(/usr/bin/python3 -B - <<'EOF'
from coinwrite import scene
scene("colors.wrl",
  "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 0 0 ] }"
  " color Color { color [ 1 0 0, 0 0 1 ] } colorPerVertex FALSE colorIndex [ 1 0 ]"
  " coordIndex [ 0 1 2 3 -1 1 4 2 -1 ] } }\n"
  "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 1, 1 0 1, 0 1 1 ] }"
  " color DEF C Color { color [ 0 1 0, 1 1 0, 0 1 1 ] } coordIndex [ 0 1 2 -1 ] } }\n"
  "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 2, 1 0 2, 0 1 2 ] }"
  " color USE C colorIndex [ 2 2 0 ] coordIndex [ 0 1 2 -1 ] } }\n")
EOF
)PY"
    // (dxf fixtures)
    // ezdxf's drawings: the red cube of six faces (also as binary DXF), one
    // file for each entity kind alone on layer "0", and faces on layers that
    // colour, are missing and are off; admesh's ball.
    "admesh --write-dxf=ball.dxf ball.stl > /dev/null\n"
    R"PY(/usr/bin/python3 - <<'EOF'
import ezdxf
from ezdxf.render import forms
doc = ezdxf.new("R12")
doc.layers.add("RED", color=1)
forms.cube().render_3dfaces(doc.modelspace(), dxfattribs={"layer": "RED"})
doc.saveas("red.dxf")
doc.saveas("b.dxf", fmt="bin")
tri = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
def one(name, draw):
    doc = ezdxf.new("R2000")
    draw(doc, doc.modelspace())
    doc.saveas(name + ".dxf")
def lw129(d, m):
    m.add_lwpolyline([(0, 0), (1, 0), (0, 1)]).dxf.flags = 129
def skipped(d, m):
    m.add_text("hi")
    m.add_mtext("hello")
    m.add_spline([(0, 0), (1, 1), (2, 0), (3, 1)])
    m.add_hatch().paths.add_polyline_path([(0, 0), (1, 0), (1, 1)])
    d.blocks.new("B").add_3dface(tri)
    m.add_blockref("B", (0, 0))
def green(d, m):
    d.layers.add("RED", color=1)
    m.add_3dface(tri, dxfattribs={"layer": "RED", "color": 3})
def off(d, m):
    d.layers.add("OFF", color=2).off()
    m.add_3dface(tri, dxfattribs={"layer": "OFF"})
one("face4", lambda d, m: m.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]))
one("face3", lambda d, m: m.add_3dface(tri))
one("solid", lambda d, m: m.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)]))
one("line", lambda d, m: m.add_line((0, 0, 0), (1, 2, 3), dxfattribs={"thickness": 2}))
one("point", lambda d, m: m.add_point((1, 2, 3)))
one("circle", lambda d, m: m.add_circle((0, 0), 2))
one("arc", lambda d, m: m.add_arc((0, 0), 1, 0, 90))
one("arcback", lambda d, m: m.add_arc((0, 0), 1, 90, 0))
one("ellipse", lambda d, m: m.add_ellipse((0, 0), (2, 0, 0), 0.5))
one("lwclosed", lambda d, m: m.add_lwpolyline([(0, 0), (1, 0), (0, 1)], close=True))
one("lw129", lw129)
one("poly3d", lambda d, m: m.add_polyline3d([(0, 0, 0), (1, 0, 0), (0, 1, 1)], close=True))
one("polyface", lambda d, m: forms.cube().render_polyface(m))
one("skipped", skipped)
one("green", green)
one("nolayer", lambda d, m: m.add_3dface(tri, dxfattribs={"layer": "NOSUCH"}))
one("off", off)
EOF
)PY"
    // Hand-written drawings, of an ENTITIES section unless said: a LINE, a
    // 3DFACE of three corners away from the origin, layers without a colour,
    // red and off.
    "S='0\\nSECTION\\n2\\nENTITIES\\n'; E='0\\nENDSEC\\n0\\nEOF\\n'; P='10\\n0\\n20\\n0\\n30\\n0\\n11\\n1\\n21\\n1\\n31\\n0\\n'\n"
    "F='0\\n3DFACE\\n10\\n1\\n20\\n1\\n30\\n0\\n11\\n2\\n21\\n1\\n31\\n0\\n12\\n1\\n22\\n2\\n32\\n0\\n'\n"
    "T='0\\nSECTION\\n2\\nTABLES\\n0\\nTABLE\\n2\\nLAYER\\n0\\nLAYER\\n2\\nBARE\\n0\\nLAYER\\n2\\nONE\\n62\\n1\\n"
    "0\\nLAYER\\n2\\nDARK\\n62\\n-3\\n0\\nENDTAB\\n0\\nENDSEC\\n'\n"
    "printf \"999\\nmade by hand\\n${S}0\\nLINE\\n$P$E\" > comment.dxf\n"
    "printf \"0\\nsection\\n2\\nentities\\n0\\nline\\n${P}0\\nendsec\\n0\\neof\\n\" > lower.dxf\n"
    "printf \"0\\nSECTION\\n2\\nSTUFF\\n0\\nLINE\\n${P}0\\nENDSEC\\n$S$F$E\" > unknown.dxf\n"
    "printf \"$T${S}0\\nLINE\\n8\\nBARE\\n$P$E\" > bare.dxf\n"
    "printf \"$T${S}0\\nLINE\\n8\\nBARE\\n62\\n5\\n$P$E\" > blue.dxf\n"
    "printf \"$T${S}0\\nLINE\\n8\\nONE\\n62\\n256\\n$P$E\" > bylayer.dxf\n"
    "printf \"$T${S}0\\nLINE\\n8\\nDARK\\n62\\n256\\n$P$E\" > byoff.dxf\n"
    "printf \"$S$F$E\" > three.dxf\n"
    // Broken drawings: a bad number alone and after a face, code lines that
    // are no integer in a skipped and a converted entity, polylines cut short,
    // a layer colour that is a word, a file cut inside a name, a bare section.
    "echo hello > hello\n"
    "printf '0\\nSECTION\\n2\\nENTITIES\\n0\\nLINE\\n10\\nabc\\n0\\nENDSEC\\n0\\nEOF\\n' > badnum.dxf\n"
    "printf \"$S${F}0\\nLINE\\n10\\nabc\\n$E\" > facebad.dxf\n"
    "printf \"${S}0\\nTEXT\\nx\\nhi\\n$F$E\" > textx.dxf\n"
    "printf \"${S}0\\nLINE\\nx\\n1\\n$E\" > linex.dxf\n"
    "printf \"${S}0\\nPOLYLINE\\n70\\n0\\n0\\nVERTEX\\n10\\n1\\n20\\n1\\n30\\n0\\n0\\n\" > polycut.dxf\n"
    "printf \"${S}0\\nPOLYLINE\\n0\\nVERTEX\\n10\\n1\\n0\\nJUNK\\n8\\n0\\n\" > polyjunk.dxf\n"
    "printf '0\\nSECTION\\n2\\nTABLES\\n0\\nTABLE\\n2\\nLAYER\\n0\\nLAYER\\n2\\nA\\n62\\nred\\n0\\nENDTAB\\n0\\nENDSEC\\n' > layerred.dxf\n"
    "printf \"$S${F}0\\nLINE\\n${P}0\\nLIN\" > cut.dxf\n"
    "printf '0\\nSECTION\\n' > section.dxf\n"
    // Vast ones: 10^5 layers with a LINE on each, an LWPOLYLINE of 10^6
    // points, a circle of radius 1e38, an arc over 2e38 degrees and colours
    // far out of the table.
    "awk 'BEGIN { n = 100000; print \"0\\nSECTION\\n2\\nTABLES\\n0\\nTABLE\\n2\\nLAYER\";"
    " for (i = 0; i < n; i++) printf \"0\\nLAYER\\n2\\nL%d\\n62\\n%d\\n\", i, i % 255 + 1;"
    " print \"0\\nENDTAB\\n0\\nENDSEC\\n0\\nSECTION\\n2\\nENTITIES\";"
    " for (i = 0; i < n; i++) printf \"0\\nLINE\\n8\\nL%d\\n10\\n%d\\n11\\n%d\\n21\\n1\\n\", i, i, i;"
    " print \"0\\nENDSEC\\n0\\nEOF\" }' > layers.dxf\n"
    "awk 'BEGIN { print \"0\\nSECTION\\n2\\nENTITIES\\n0\\nLWPOLYLINE\";"
    " for (i = 0; i < 1000000; i++) printf \"10\\n%d\\n20\\n%d\\n\", i % 1000, int(i / 1000); print \"0\\nENDSEC\" }'"
    " > lw1m.dxf\n"
    "printf \"${S}0\\nCIRCLE\\n40\\n1e38\\n0\\nARC\\n50\\n-1e38\\n51\\n1e38\\n0\\nLINE\\n62\\n-5\\n${P}"
    "0\\nLINE\\n62\\n300\\n${P}0\\nLINE\\n62\\n2147483647\\n$P$E\" > huge.dxf\n"
    // (sat fixtures)
    // SAT models written from the record grammar, and ezdxf's cube as SAT 700.
    "/usr/bin/python3 '" VANTORIC_SOURCE_DIR "/tools/satfixture' .\n"
    "/usr/bin/python3 -c 'from ezdxf.render import forms; from ezdxf.acis import api;"
    " print(\"\\n\".join(api.export_sat([api.body_from_mesh(forms.cube())])))' > e.sat\n"
    "";

}  // namespace modeltest

class ModelImport : public harness::SharedFixtureSuite<ModelImport> {
protected:
    static void SetUpTestSuite() { MakeFixtures(modeltest::IMPORT_FIXTURES); }
};
