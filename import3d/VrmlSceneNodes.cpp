/*
 * Scene nodes that place geometry, set the view or collect info text. ReadFields gives ScanFields
 * a table binding field names to members, and Apply later carries those members into the reader's
 * shared state. VRML 1.0 transforms accumulate in reader.traversal.transform for the shapes that
 * follow, while a 2.0 Transform moves the objects its children have just added. Apply runs first
 * in a measuring pass and then in the build, so the nodes that write the view or the info text do
 * nothing while measuring.
 */
#include "import3d/VrmlSceneNodes.h"

#include "import3d/VrmlReader.h"
#include "model/ModelObject.h"

namespace {

// The current transform becomes local followed by itself.
void ComposeLocal(VrmlReader& reader, const Matrix3x4& local)
{
    // The order matters: a point goes through local first and then through what was current, so
    // the newest node acts closest to the shape.
    Matrix3x4 composed = local;
    composed.Compose(reader.traversal.transform);
    reader.traversal.transform = composed;
}

Matrix3x4 Rotated(const VrmlAxisAngle& r)
{
    Matrix3x4 m;
    m.RotateAboutAxis(r.x, r.y, r.z, r.angle);
    return m;
}

}  // namespace

void VrmlTransform::ReadFields()
{
    // scale and scaleFactor fill the same member, so LocalMatrix need not know which spelling the
    // file used.
    const VrmlFieldDesc fields[] = {
        {"children", VrmlFieldType::MFNode, &children},
        {"bboxCenter", VrmlFieldType::SFVec3f, &bboxCenter},
        {"bboxSize", VrmlFieldType::SFVec3f, &bboxSize},
        {"center", VrmlFieldType::SFVec3f, &center},
        {"rotation", VrmlFieldType::SFRotation, &rotation},
        {"scale", VrmlFieldType::SFVec3f, &scale},
        {"scaleFactor", VrmlFieldType::SFVec3f, &scale},
        {"scaleOrientation", VrmlFieldType::SFRotation, &scaleOrientation},
        {"translation", VrmlFieldType::SFVec3f, &translation},
    };
    ScanFields(fields);
}

// Built in the order a point meets the steps. With center (1,0,0), scale 2, translation (5,0,0)
// and no rotations, x = 3 becomes 2, then 4, then 4 + 1 + 5 = 10.
Matrix3x4 VrmlTransform::LocalMatrix() const
{
    Matrix3x4 local;
    local.t = {-center.x, -center.y, -center.z};
    const VrmlAxisAngle& so = scaleOrientation;
    // Scale works along the coordinate axes, so the scale's own axes are turned onto them first
    // and turned back after it.
    local.RotateAboutAxis(so.x, so.y, so.z, -so.angle);
    local.Scale(scale);
    local.RotateAboutAxis(so.x, so.y, so.z, so.angle);
    local.RotateAboutAxis(rotation.x, rotation.y, rotation.z, rotation.angle);
    local.t = {local.t.x + center.x + translation.x, local.t.y + center.y + translation.y,
               local.t.z + center.z + translation.z};
    return local;
}

void VrmlTransform::Apply()
{
    const Matrix3x4 local = LocalMatrix();
    if (reader.version == 1) {
        ComposeLocal(reader, local);
        return;
    }
    reader.ReportProgress(nullptr, true);
    if (reader.Measuring()) {
        // Every object kept below takes the local matrix once.
        const int64_t before = reader.Spent().kept;
        reader.ApplyAll(children);
        // Charges what the build loop below spends: if kept goes from 5 to 8, three compositions.
        reader.SpendApplications(reader.Spent().kept - before);
        return;
    }
    PolygonData& model = reader.model;
    // Must be noted before the children run, since it marks where their objects begin; null means
    // the model was still empty.
    const ModelObject* noted = model.Objects().Last();
    reader.ApplyAll(children);
    // Nested Transforms have already moved their own objects here, so an object collects its
    // matrices from the innermost outwards.
    ModelObject* object = noted ? model.Objects().After(noted) : model.Objects().First();
    for (; object; object = model.Objects().After(object)) {
        reader.SpendApplication();
        object->transform.Compose(local);
    }
}

void VrmlMatrixTransform::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"matrix", VrmlFieldType::SFMatrix, &matrix}};
    ScanFields(fields);
}

void VrmlMatrixTransform::Apply()
{
    ComposeLocal(reader, matrix);
}

void VrmlRotation::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"rotation", VrmlFieldType::SFRotation, &rotation}};
    ScanFields(fields);
}

void VrmlRotation::Apply()
{
    ComposeLocal(reader, Rotated(rotation));
}

void VrmlScale::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"scaleFactor", VrmlFieldType::SFVec3f, &scaleFactor}};
    ScanFields(fields);
}

void VrmlScale::Apply()
{
    Matrix3x4 local;
    local.Scale(scaleFactor);
    ComposeLocal(reader, local);
}

void VrmlTranslation::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"translation", VrmlFieldType::SFVec3f, &translation}};
    ScanFields(fields);
}

void VrmlTranslation::Apply()
{
    Matrix3x4 local;
    local.t = translation;
    ComposeLocal(reader, local);
}

void VrmlViewpoint::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"fieldOfView", VrmlFieldType::SFFloat, &fieldOfView},
        {"jump", VrmlFieldType::SFBool, &jump},
        {"orientation", VrmlFieldType::SFRotation, &orientation},
        {"position", VrmlFieldType::SFVec3f, &position},
        {"description", VrmlFieldType::SFString, &description},
    };
    ScanFields(fields);
}

// Each application overwrites the view, so the Viewpoint applied last wins.
void VrmlViewpoint::Apply()
{
    if (reader.Measuring())
        return;
    reader.fieldOfView = fieldOfView;
    VrmlAxisAngle back = orientation;
    back.angle = -back.angle;
    Matrix3x4 view = Rotated(back);
    // The view is the inverse of the camera's placement, so the negated position is itself turned
    // back. With position (0,0,10) and no rotation, t is (0,0,-10), which brings the eye to the
    // origin.
    view.ApplyLinear(view.t, Vec3d{-position.x, -position.y, -position.z});
    reader.model.viewTransform = view;
    reader.viewpointSet = 1;
}

void VrmlInfo::ReadFields()
{
    const VrmlFieldDesc fields[] = {{"string", VrmlFieldType::SFString, &string}};
    ScanFields(fields);
}

void VrmlInfo::Apply()
{
    // Without the measuring test the text would be appended in both passes.
    if (string && !reader.Measuring())
        reader.AppendInfo(*string + "\r\n");
}

void VrmlWorldInfo::ReadFields()
{
    const VrmlFieldDesc fields[] = {
        {"info", VrmlFieldType::MFString, &info},
        {"title", VrmlFieldType::SFString, &title},
    };
    ScanFields(fields);
}

void VrmlWorldInfo::Apply()
{
    if (reader.Measuring())
        return;
    if (title)
        reader.AppendInfo("\r\n" + *title + "\r\n");
    for (const std::string& line : info)
        reader.AppendInfo(line + "\r\n");
}
