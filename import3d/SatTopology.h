#pragma once

// The topology records of a SAT file (body down to point, and wires), the
// attribute records that carry colours, and the transform record.

#include "import3d/SatEntity.h"

#include "model/Geometry.h"

#include <cstdint>

class SatBody : public SatEntity {
public:
    SatBody() : SatEntity(SAT_BODY) {}
    void Read(AcisReader& reader) override;
    void Resolve(AcisReader& reader) override;
    // One model object, placed by the transform.
    void Convert(AcisReader& reader) override;

    SatReference lump, wire, transform;
};

class SatLump : public SatEntity {
public:
    SatLump() : SatEntity(SAT_LUMP) {}
    void Read(AcisReader& reader) override;
    void Resolve(AcisReader& reader) override;
    void Convert(AcisReader& reader) override;
    SatEntity* Next() const override { return next.target; }

    SatReference next, shell, body;
};

class SatShell : public SatEntity {
public:
    SatShell() : SatEntity(SAT_SHELL) {}
    void Read(AcisReader& reader) override;
    void Resolve(AcisReader& reader) override;
    void Convert(AcisReader& reader) override;
    SatEntity* Next() const override { return next.target; }

    SatReference next, subshell, face, wire, lump;
};

class SatFace : public SatEntity {
public:
    SatFace() : SatEntity(SAT_FACE) {}
    void Read(AcisReader& reader) override;
    void Resolve(AcisReader& reader) override;
    // Planes triangulate the loops; cones and spheres add their own mesh.
    void Convert(AcisReader& reader) override;
    SatEntity* Next() const override { return next.target; }

    SatReference next, loop, shell, subshell, surface;
    uint8_t sense = 0;  // 1 reversed
    uint8_t sides = 0;  // 1 single-sided
    uint8_t containment = 0;
};

class SatLoop : public SatEntity {
public:
    SatLoop() : SatEntity(SAT_LOOP) {}
    void Read(AcisReader& reader) override;
    void Resolve(AcisReader& reader) override;
    // One face loop of the coedges' polylines.
    void Convert(AcisReader& reader) override;
    SatEntity* Next() const override { return next.target; }

    SatReference next, coedge, face;
};

class SatCoedge : public SatEntity {
public:
    SatCoedge() : SatEntity(SAT_COEDGE) {}
    void Read(AcisReader& reader) override;
    void Resolve(AcisReader& reader) override;
    // The edge's polyline, marked reversed by the sense inside a face loop.
    void Convert(AcisReader& reader) override;
    SatEntity* Next() const override { return next.target; }

    SatReference next, previous, partner, edge, owner, parameterCurve;
    uint8_t sense = 0;
};

class SatEdge : public SatEntity {
public:
    SatEdge() : SatEntity(SAT_EDGE) {}
    void Read(AcisReader& reader) override;
    void Resolve(AcisReader& reader) override;
    // The curve's polyline from the start vertex to the end vertex.
    void Convert(AcisReader& reader) override;

    SatReference start, end, coedge, curve;
    uint8_t sense = 0;
};

class SatVertex : public SatEntity {
public:
    SatVertex() : SatEntity(SAT_VERTEX) {}
    void Read(AcisReader& reader) override;
    void Resolve(AcisReader& reader) override;

    SatReference edge, point;
};

class SatPoint : public SatEntity {
public:
    SatPoint() : SatEntity(SAT_POINT) {}
    void Read(AcisReader& reader) override;

    Vec3d position;
};

class SatWire : public SatEntity {
public:
    SatWire() : SatEntity(SAT_WIRE) {}
    void Read(AcisReader& reader) override;
    void Resolve(AcisReader& reader) override;
    void Convert(AcisReader& reader) override;
    SatEntity* Next() const override { return next.target; }

    SatReference next, coedge, owner, shell;
    uint8_t side = 0;
};

// Attributes chain by their second field; only the colour kinds act.
class SatAttribute : public SatEntity {
public:
    explicit SatAttribute(int attributeKind = SAT_ATTRIBUTE) : SatEntity(attributeKind) {}
    void Read(AcisReader& reader) override;
    void Resolve(AcisReader& reader) override;
    SatEntity* Next() const override { return next.target; }

    SatReference next, previous, owner;
};

class SatRgbColorAttribute : public SatAttribute {
public:
    SatRgbColorAttribute() : SatAttribute(SAT_RGB_COLOR) {}
    void Read(AcisReader& reader) override;

    Vec3d color;
};

// The tsl and adesk colour numbers, and the display and id attributes.
class SatIndexAttribute : public SatAttribute {
public:
    SatIndexAttribute(int attributeKind, int initial) : SatAttribute(attributeKind), value(initial) {}
    void Read(AcisReader& reader) override;

    int value;
};

class SatTransform : public SatEntity {
public:
    SatTransform() : SatEntity(SAT_TRANSFORM) {}
    void Read(AcisReader& reader) override;

    double rows[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3d translation;
    double scale = 1.0;
    uint8_t rotate = 0;
    uint8_t reflect = 0;
    uint8_t shear = 0;
};

// The colour of a "colour-tsl-attrib" number: seven fixed ones, white for the rest.
Vec3d SatTslColor(int index);
