// Models written as LightWave LWO2 through the built program: the chunks
// listed by a Python reader of the IFF layout, the faces, materials and
// points as assimp reads them back, awkward inputs and the failures.
#include "view3d/ModelConversionSuite.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Lists an LWO2 file a chunk a line: ID, size and what the chunk holds
// (tag names; layer number and name; point count; polygon or tag kind and
// record count; surface name, source name and every sub-chunk's floats).
const char* const LWO_CHUNKS = R"(import struct, sys
d = open(sys.argv[1], 'rb').read()
size, = struct.unpack('>I', d[4:8])
print(d[0:4].decode(), size, d[8:12].decode(), 'length-8' if size == len(d) - 8 else 'bad size')
def vx(b, at):
    return 4 if b[at] == 0xFF else 2
at = 12
while at < len(d):
    cid = d[at:at+4].decode()
    n, = struct.unpack('>I', d[at+4:at+8])
    b = d[at+8:at+8+n]
    at += 8 + n + n % 2
    words = [cid, str(n)]
    if cid == 'TAGS':
        words += [t.decode() for t in b.split(b'\0') if t]
    elif cid == 'LAYR':
        words += [str(struct.unpack('>H', b[0:2])[0]), b[16:].rstrip(b'\0').decode()]
    elif cid == 'PNTS':
        words += [str(n // 12)]
    elif cid in ('POLS', 'PTAG'):
        i, count = 4, 0
        while i < n:
            if cid == 'POLS':
                corners = struct.unpack('>H', b[i:i+2])[0] & 0x3FF
                i += 2
                for k in range(corners):
                    i += vx(b, i)
            else:
                i += vx(b, i) + 2
            count += 1
        words += [b[:4].decode(), str(count)]
    elif cid == 'SURF':
        name = b[:b.index(b'\0')]
        i = len(name) + 1 + (len(name) + 1) % 2
        source = b[i:b.index(b'\0', i)]
        i += len(source) + 1 + (len(source) + 1) % 2
        words += [name.decode(), repr(source.decode())]
        while i < n:
            sid = b[i:i+4].decode()
            m, = struct.unpack('>H', b[i+4:i+6])
            words += [sid] + ['%g' % f for f in struct.unpack('>%df' % ((m - 2) // 4), b[i+6:i+4+m])]
            words += ['env', str(struct.unpack('>H', b[i+4+m:i+6+m])[0])]
            i += 6 + m
    print(' '.join(words))
)";

std::string Chunks(const harness::Sandbox& box, const std::string& path)
{
    box.Write("lwochunks.py", LWO_CHUNKS);
    int status = 0;
    const std::string listing = box.ShellOutput("/usr/bin/python3 lwochunks.py '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << listing;
    return listing;
}

std::string Assimp(const harness::Sandbox& box, const std::string& arguments)
{
    return box.ShellOutput("timeout 60 assimp " + arguments + " 2>&1");
}

long long Faces(const harness::Sandbox& box, const std::string& path)
{
    std::smatch match;
    const std::string info = Assimp(box, "info '" + path + "'");
    return std::regex_search(info, match, std::regex(R"(\nFaces:\s+([0-9]+))")) ? std::stoll(match[1]) : -1;
}

// The distinct points of the lines that begin with the word: "vertex" in an
// STL, "v" in an OBJ.
std::set<std::array<double, 3>> Points(const std::string& text, const std::string& word)
{
    std::set<std::array<double, 3>> points;
    const std::string format = " " + word + " %lf %lf %lf";
    for (const std::string& line : harness::Lines(text)) {
        std::array<double, 3> p;
        if (std::sscanf(line.c_str(), format.c_str(), &p[0], &p[1], &p[2]) == 3)
            points.insert(p);
    }
    return points;
}

}  // namespace

TEST_F(ModelConversion, LwoOfACube)
{
    harness::ExpectCleanConversion(*box_, {"cube.stl", "o.lwo,lwo"});
    EXPECT_EQ(box_->Read("o.lwo").size(), 430u);
    EXPECT_EQ(Chunks(*box_, "o.lwo"),
              "FORM 422 LWO2 length-8\n"
              "TAGS 8 c000000\n"
              "LAYR 24 0 0000000\n"
              "PNTS 96 8\n"
              "POLS 100 FACE 12\n"
              "PTAG 52 SURF 12\n"
              "SURF 90 c000000 '' COLR 1 1 1 env 0 LUMI 0.5 env 0 DIFF 0.5 env 0 SPEC 0 env 0 "
              "TRAN 0 env 0 GLOS 0.1 env 0\n");
    EXPECT_EQ(Faces(*box_, "o.lwo"), 12);
    EXPECT_NE(Assimp(*box_, "info o.lwo").find("'c000000'"), std::string::npos);
}

TEST_F(ModelConversion, LwoPointsReadBackAsTheStlGaveThem)
{
    // assimp mirrors z back as the project's own reader does; the box,
    // unlike the cube, is not symmetric about z = 0.
    for (const char* input : {"cube.stl", "box.stl"}) {
        SCOPED_TRACE(input);
        harness::ExpectCleanConversion(*box_, {input, "o.lwo,lwo"});
        Assimp(*box_, "export o.lwo a.obj");
        const auto written = Points(box_->Read("a.obj"), "v");
        EXPECT_EQ(written.size(), 8u);
        EXPECT_EQ(written, Points(box_->Read(input), "vertex"));
    }
}

TEST_F(ModelConversion, LwoHasASurfaceAModelMaterial)
{
    harness::ExpectCleanConversion(*box_, {"mats.obj", "m.lwo,lwo"});
    EXPECT_EQ(Chunks(*box_, "m.lwo"),
              "FORM 502 LWO2 length-8\n"
              "TAGS 24 c000000 c000001 c000002\n"
              "LAYR 24 0 0000000\n"
              "PNTS 72 6\n"
              "POLS 28 FACE 3\n"
              "PTAG 16 SURF 3\n"
              "SURF 90 c000000 '' COLR 1 1 1 env 0 LUMI 0.5 env 0 DIFF 0.5 env 0 SPEC 0 env 0 "
              "TRAN 0 env 0 GLOS 0.1 env 0\n"
              "SURF 90 c000001 '' COLR 1 0 0 env 0 LUMI 0 env 0 DIFF 1 env 0 SPEC 0 env 0 "
              "TRAN 0 env 0 GLOS 0.1 env 0\n"
              "SURF 90 c000002 '' COLR 0 0 1 env 0 LUMI 0 env 0 DIFF 1 env 0 SPEC 0 env 0 "
              "TRAN 0 env 0 GLOS 0.1 env 0\n");

    // assimp lists the two surfaces its faces use, red and blue.
    EXPECT_EQ(Faces(*box_, "m.lwo"), 3);
    const std::string info = Assimp(*box_, "info m.lwo");
    EXPECT_NE(info.find("Materials:          2"), std::string::npos) << info;
    EXPECT_NE(info.find("'c000001'"), std::string::npos) << info;
    EXPECT_NE(info.find("'c000002'"), std::string::npos) << info;
    Assimp(*box_, "export m.lwo a.obj");
    const std::string mtl = box_->Read("a.mtl");
    EXPECT_NE(mtl.find("newmtl c000001\nKd 1 0 0\n"), std::string::npos) << mtl;
    EXPECT_NE(mtl.find("newmtl c000002\nKd 0 0 1\n"), std::string::npos) << mtl;
}

TEST_F(ModelConversion, LwoOfAwkwardModels)
{
    // Facets with NaN and infinite corners are skipped; the rest is written in a sound frame.
    harness::ExpectCleanConversion(*box_, {"nanb.stl", "n.lwo,lwo"}, modeltest::NANB_SKIPPED);
    const std::vector<std::string> listing = harness::Lines(Chunks(*box_, "n.lwo"));
    ASSERT_EQ(listing.size(), 7u);
    EXPECT_EQ(listing[0], "FORM 278 LWO2 length-8");
    EXPECT_EQ(listing[4], "POLS 20 FACE 2");

    // The text STL with "nan" in it does not read: no file, one message.
    const harness::RunResult r = box_->Run({"nan.stl,stl", "t.lwo,lwo"}, harness::GuardedRunOptions());
    harness::ExpectCleanEnd(r, "nan.stl");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(box_->Exists("t.lwo"));

    // Tens of thousands of facets, all kept, within the run's time limit.
    harness::ExpectCleanConversion(*box_, {"big.stl", "big.lwo,lwo"});
    const long long faces = Faces(*box_, "big.stl");
    EXPECT_GT(faces, 10000);
    EXPECT_EQ(Faces(*box_, "big.lwo"), faces);
}

TEST_F(ModelConversion, LwoFailuresEndWithStatusOne)
{
    harness::ExpectRuns(*box_,
                        {
                            {{"e.stl,stl", "fail.lwo,lwo"}, "No drawing to export.\n", 1},
                            {{"cube.stl", "no/such/o.lwo,lwo"}, "Can't open no/such/o.lwo!\n", 1},
                            {{"cube.stl", "/dev/full,lwo"}, "Can't write to /dev/full!\n", 1},
                        },
                        harness::GuardedRunOptions());
}
