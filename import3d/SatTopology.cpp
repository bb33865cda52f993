/*
 * Turns the topology records of a SAT file, body down to point, into model objects, loops and
 * meshes in three steps. Read takes a record's fields in file order, Resolve looks up its
 * references in the record table by kind, and Convert follows the resolved targets, so it must
 * come last. Convert descends from body through lump, shell, face, loop and coedge to the edge,
 * which adds the polyline; wires lead to coedges without a face. Faces and coedges share inFace
 * and faceCoedges on the reader, and all output goes to reader.model.
 */
#include "import3d/SatTopology.h"

#include "import3d/AcisReader.h"
#include "import3d/SatGeometry.h"
#include "model/Matrix.h"
#include "shell/GlobalSettings.h"

#include <span>

namespace {

// The shell's wire reference and the wire's last fields came with this version.
constexpr int WIRES_IN_SHELLS = 107;

// The four references that open an attribute record. The colour and index kinds call this first
// and then read their own value, so the order here must stay that of the file.
void ReadAttributeRefs(AcisReader& reader, SatAttribute& a)
{
    a.attribute.Read(reader);
    a.next.Read(reader);
    a.previous.Read(reader);
    a.owner.Read(reader);
}

}  // namespace

// Index 5 gives (1, 1, 0); 7 or -1 lies outside the table and gives white.
Vec3d SatTslColor(int index)
{
    static constexpr double COLORS[7][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                            {0, 1, 1}, {1, 1, 0}, {1, 0, 1}};
    if (index < 0 || index > 6)
        return Vec3d(1, 1, 1);
    const double* c = COLORS[index];
    return Vec3d(c[0], c[1], c[2]);
}

// ---- Body ----

void SatBody::Read(AcisReader& reader)
{
    attribute.Read(reader);
    lump.Read(reader);
    wire.Read(reader);
    transform.Read(reader);
}

// Convert casts the transform's target without checking its kind, so the kind asked for here is
// what makes that cast valid.
void SatBody::Resolve(AcisReader& reader)
{
    const SatRecordTable& table = reader.Records();
    attribute.Resolve(table, SAT_ATTRIBUTE);
    lump.Resolve(table, SAT_LUMP);
    wire.Resolve(table, SAT_WIRE);
    transform.Resolve(table, SAT_TRANSFORM);
}

void SatBody::Convert(AcisReader& reader)
{
    PolygonData& model = reader.model;
    model.BeginObject();
    {
        // The inner braces end the colour scope before EndObject closes the object.
        SatEntity::Convert(reader);
        const SatColorScope color(reader, *this);
        ConvertSatChain(reader, lump.target);
        ConvertSatChain(reader, wire.target);
        if (const auto* t = static_cast<const SatTransform*>(transform.target)) {
            ConvertSatEntity(reader, transform.target);
            // The scale multiplies the translation as well as the rows: with scale 2, identity
            // rows and translation (1, 0, 3), the placement moves by (2, 0, 6) and has 2 on its
            // diagonal.
            const double s = t->scale;
            const double(&r)[3][3] = t->rows;
            const Matrix3x4 placement(t->translation.x * s, t->translation.y * s, t->translation.z * s,
                                      r[0][0] * s, r[0][1] * s, r[0][2] * s, r[1][0] * s, r[1][1] * s,
                                      r[1][2] * s, r[2][0] * s, r[2][1] * s, r[2][2] * s);
            // A body without a transform never gets here, and its object's transform stays as it
            // was.
            if (model.currentObject)
                model.currentObject->transform.Compose(placement);
        }
    }
    model.EndObject();
}

// ---- Lump and shell ----

void SatLump::Read(AcisReader& reader)
{
    attribute.Read(reader);
    next.Read(reader);
    shell.Read(reader);
    body.Read(reader);
}

void SatLump::Resolve(AcisReader& reader)
{
    const SatRecordTable& table = reader.Records();
    attribute.Resolve(table, SAT_ATTRIBUTE);
    next.Resolve(table, SAT_LUMP);
    shell.Resolve(table, SAT_SHELL);
    body.Resolve(table, SAT_BODY);
}

// Converts this lump's shells only; the sibling lumps are reached through Next, from the chain the
// body starts.
void SatLump::Convert(AcisReader& reader)
{
    SatEntity::Convert(reader);
    const SatColorScope color(reader, *this);
    ConvertSatChain(reader, shell.target);
}

void SatShell::Read(AcisReader& reader)
{
    attribute.Read(reader);
    next.Read(reader);
    subshell.Read(reader);
    face.Read(reader);
    // In older files the lump reference stands here. Reading a wire regardless would take the lump
    // for it and shift the fields after it.
    if (reader.version >= WIRES_IN_SHELLS)
        wire.Read(reader);
    lump.Read(reader);
}

void SatShell::Resolve(AcisReader& reader)
{
    const SatRecordTable& table = reader.Records();
    attribute.Resolve(table, SAT_ATTRIBUTE);
    next.Resolve(table, SAT_SHELL);
    // Subshells are looked up under the shell kind, and Convert takes them before the shell's own
    // faces and wires.
    subshell.Resolve(table, SAT_SHELL);
    face.Resolve(table, SAT_FACE);
    wire.Resolve(table, SAT_WIRE);
    lump.Resolve(table, SAT_GENERIC);
}

void SatShell::Convert(AcisReader& reader)
{
    SatEntity::Convert(reader);
    const SatColorScope color(reader, *this);
    ConvertSatChain(reader, subshell.target);
    ConvertSatChain(reader, face.target);
    ConvertSatChain(reader, wire.target);
}

// ---- Face and loop ----

void SatFace::Read(AcisReader& reader)
{
    attribute.Read(reader);
    next.Read(reader);
    loop.Read(reader);
    shell.Read(reader);
    subshell.Read(reader);
    surface.Read(reader);
    reader.ReadSatBool(sense);
    reader.ReadSatBool(sides);
    // The containment flag follows only a sides flag of 0; with any other value it is not read and
    // stays 0.
    if (sides == 0)
        reader.ReadSatBool(containment);
}

void SatFace::Resolve(AcisReader& reader)
{
    const SatRecordTable& table = reader.Records();
    attribute.Resolve(table, SAT_ATTRIBUTE);
    next.Resolve(table, SAT_FACE);
    loop.Resolve(table, SAT_LOOP);
    shell.Resolve(table, SAT_SHELL);
    subshell.Resolve(table, SAT_SHELL);
    surface.Resolve(table, SAT_SURFACE);
}

// Gathers the loops first and then fills the face according to its surface. A face without a
// surface target adds neither triangles nor a mesh.
void SatFace::Convert(AcisReader& reader)
{
    PolygonData& model = reader.model;
    SatEntity::Convert(reader);
    const SatColorScope color(reader, *this);
    model.BeginFace();
    // While inFace is set, SatCoedge::Convert records each coedge here and skips one it meets
    // again. Clearing the set on both sides keeps the coedges of one face from affecting another.
    reader.faceCoedges.clear();
    reader.inFace = true;
    ConvertSatChain(reader, loop.target);
    reader.inFace = false;
    reader.faceCoedges.clear();
    if (SatEntity* s = surface.target) {
        ConvertSatEntity(reader, s);
        // Two reversals cancel: a face with sense 1 on a cone whose own reversed flag is set is
        // tessellated unreversed.
        bool reversed = sense != 0;
        if (s->kind == SAT_CONE_SURFACE)
            reversed ^= static_cast<const SatConeSurface*>(s)->data.reversed != 0;
        if (s->kind == SAT_PLANE_SURFACE) {
            // The loops gathered above are the outline to fill, so no BeginFace may come between
            // them and this call.
            model.TriangulateFace(model.readerMaterial);
        } else if (const Surface* geometry = static_cast<const SatSurface*>(s)->GetSurface()) {
            // Loops never trim a mesh, and pending ones would keep it out.
            model.BeginFace();
            MeshArrays mesh;
            geometry->Tessellate(mesh, 0.0, reversed, false, globalSettings.tessellationStep);
            model.AddMesh(mesh, model.readerMaterial);
        }
    }
    // Starts afresh once more, so that loops of this face are not still pending for whatever is
    // converted next.
    model.BeginFace();
}

void SatLoop::Read(AcisReader& reader)
{
    attribute.Read(reader);
    next.Read(reader);
    coedge.Read(reader);
    face.Read(reader);
}

void SatLoop::Resolve(AcisReader& reader)
{
    const SatRecordTable& table = reader.Records();
    attribute.Resolve(table, SAT_ATTRIBUTE);
    next.Resolve(table, SAT_LOOP);
    coedge.Resolve(table, SAT_COEDGE);
    face.Resolve(table, SAT_FACE);
}

// The coedge chain must run between BeginLoop and EndLoop, because SatCoedge::Convert looks for
// its line in the model's current loop.
void SatLoop::Convert(AcisReader& reader)
{
    SatEntity::Convert(reader);
    const SatColorScope color(reader, *this);
    reader.model.BeginLoop();
    ConvertSatChain(reader, coedge.target);
    reader.model.EndLoop();
}

// ---- Coedge, edge, vertex and point ----

void SatCoedge::Read(AcisReader& reader)
{
    attribute.Read(reader);
    next.Read(reader);
    previous.Read(reader);
    partner.Read(reader);
    edge.Read(reader);
    reader.ReadSatBool(sense);
    owner.Read(reader);
    parameterCurve.Read(reader);
}

void SatCoedge::Resolve(AcisReader& reader)
{
    const SatRecordTable& table = reader.Records();
    attribute.Resolve(table, SAT_ATTRIBUTE);
    next.Resolve(table, SAT_COEDGE);
    previous.Resolve(table, SAT_COEDGE);
    partner.Resolve(table, SAT_COEDGE);
    edge.Resolve(table, SAT_EDGE);
    owner.Resolve(table, SAT_GENERIC);
    parameterCurve.Resolve(table, SAT_GENERIC);
}

void SatCoedge::Convert(AcisReader& reader)
{
    // The flag is tested first, so outside a face nothing enters the set and a coedge is converted
    // each time it is met.
    if (reader.inFace && !reader.faceCoedges.insert(this).second)
        return;
    SatEntity::Convert(reader);
    const SatColorScope color(reader, *this);
    if (!edge.target)
        return;
    // The edge adds at most its polyline to the loop, and opens no other.
    LineGroup* loop = reader.model.currentLoop;
    // An edge may add nothing, for example when its curve is missing. If the loop held 3 lines and
    // still holds 3, the last one belongs to an earlier coedge and must not take this one's sense.
    const int before = loop ? loop->lineCount : 0;
    ConvertSatEntity(reader, edge.target);
    if (loop && loop->lineCount > before)
        loop->lines[loop->lineCount - 1].SetReversed(sense != 0);
}

void SatEdge::Read(AcisReader& reader)
{
    attribute.Read(reader);
    start.Read(reader);
    end.Read(reader);
    coedge.Read(reader);
    curve.Read(reader);
    reader.ReadSatBool(sense);
}

void SatEdge::Resolve(AcisReader& reader)
{
    const SatRecordTable& table = reader.Records();
    attribute.Resolve(table, SAT_ATTRIBUTE);
    start.Resolve(table, SAT_VERTEX);
    end.Resolve(table, SAT_VERTEX);
    coedge.Resolve(table, SAT_COEDGE);
    curve.Resolve(table, SAT_CURVE);
}

void SatEdge::Convert(AcisReader& reader)
{
    SatEntity::Convert(reader);
    const SatColorScope color(reader, *this);
    ConvertSatEntity(reader, start.target);
    ConvertSatEntity(reader, end.target);
    ConvertSatEntity(reader, curve.target);
    // These casts rely on the kinds that Resolve asked for; the points are cast only after the
    // null test below.
    const auto* from = static_cast<const SatVertex*>(start.target);
    const auto* to = static_cast<const SatVertex*>(end.target);
    // Resolve keeps only the curve group, and every kind of it is a SatCurve.
    const auto* line = static_cast<const SatCurve*>(curve.target);
    // Without a curve and both end points there is nothing to tessellate, and the loop is left as
    // it was.
    if (!line || !from || !to || !from->point.target || !to->point.target)
        return;
    DynArray<Vec3d> points;
    // The edge's own sense goes into the tessellation; the coedge's sense is applied later, as a
    // mark on the finished line.
    line->TessellateEdge(points, static_cast<const SatPoint*>(from->point.target)->position,
                         static_cast<const SatPoint*>(to->point.target)->position, sense != 0);
    reader.model.AddPolylinePoints(std::span<const Vec3d>(points.Data(), static_cast<size_t>(points.Count())),
                                   reader.model.readerMaterial, 0.0, 0);
}

void SatVertex::Read(AcisReader& reader)
{
    attribute.Read(reader);
    edge.Read(reader);
    point.Read(reader);
}

void SatVertex::Resolve(AcisReader& reader)
{
    const SatRecordTable& table = reader.Records();
    attribute.Resolve(table, SAT_ATTRIBUTE);
    edge.Resolve(table, SAT_EDGE);
    point.Resolve(table, SAT_POINT);
}

void SatPoint::Read(AcisReader& reader)
{
    attribute.Read(reader);
    reader.ReadVec3(position);
}

// ---- Wire ----

void SatWire::Read(AcisReader& reader)
{
    attribute.Read(reader);
    next.Read(reader);
    coedge.Read(reader);
    owner.Read(reader);
    // From this version on a shell reference and a side flag end the record. In older files,
    // reading them would run past the wire's fields.
    if (reader.version >= WIRES_IN_SHELLS) {
        shell.Read(reader);
        reader.ReadSatBool(side);
    }
}

void SatWire::Resolve(AcisReader& reader)
{
    const SatRecordTable& table = reader.Records();
    attribute.Resolve(table, SAT_ATTRIBUTE);
    next.Resolve(table, SAT_WIRE);
    coedge.Resolve(table, SAT_COEDGE);
    owner.Resolve(table, SAT_GENERIC);
    shell.Resolve(table, SAT_SHELL);
}

// Unlike SatLoop::Convert, this opens no loop for its coedges.
void SatWire::Convert(AcisReader& reader)
{
    SatEntity::Convert(reader);
    const SatColorScope color(reader, *this);
    ConvertSatChain(reader, coedge.target);
}

// ---- Attributes and transform ----

void SatAttribute::Read(AcisReader& reader)
{
    ReadAttributeRefs(reader, *this);
}

// The colour and index attributes inherit this, since they add plain values and no further
// references.
void SatAttribute::Resolve(AcisReader& reader)
{
    const SatRecordTable& table = reader.Records();
    attribute.Resolve(table, SAT_ATTRIBUTE);
    next.Resolve(table, SAT_ATTRIBUTE);
    previous.Resolve(table, SAT_ATTRIBUTE);
    owner.Resolve(table, SAT_GENERIC);
}

void SatRgbColorAttribute::Read(AcisReader& reader)
{
    ReadAttributeRefs(reader, *this);
    reader.ReadVec3(color);
}

void SatIndexAttribute::Read(AcisReader& reader)
{
    ReadAttributeRefs(reader, *this);
    value = reader.ReadInteger();
}

void SatTransform::Read(AcisReader& reader)
{
    attribute.Read(reader);
    // The nine numbers come row by row, so rows[1][2] is the sixth; translation and scale follow
    // them.
    for (double(&row)[3] : rows)
        for (double& value : row)
            value = reader.ReadNumber();
    reader.ReadVec3(translation);
    scale = reader.ReadNumber();
    reader.ReadSatBool(rotate);
    reader.ReadSatBool(reflect);
    reader.ReadSatBool(shear);
}
