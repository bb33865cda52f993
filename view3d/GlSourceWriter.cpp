/*
 * Writes the current model and view as C source text whose Draw function redraws them with OpenGL.
 * GlSource sends the text to one output file strictly in sequence: data arrays, then the material
 * table, then fixed function text with computed values spliced in. Several fixed strings stop or
 * start in the middle of a C statement, so the order of the calls is part of the syntax. The drawn
 * objects are walked twice, first for their arrays and then for the code that reads them, and the
 * two walks agree through the object number in each array name. Indices are brought into range as
 * they are written, and colours and lights take on the colour mode set at that moment.
 */
#include "view3d/GlSourceWriter.h"

#include "model/PolygonData.h"
#include "shell/ColorTables.h"
#include "shell/GlobalSettings.h"
#include "shell/RasterImage.h"
#include "view3d/ModelWriterWalk.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace {

// windows.h has to come first, because the Windows GL headers use macros that it defines.
constexpr const char* HEADER = "#include <windows.h>\n#include <GL/gl.h>\n#include <GL/glu.h>\n\n";

// WriteMaterialTable fills ColorMaterial by position, without field names, so a field added,
// removed or moved here needs the same change there.
constexpr const char* RECORD_TYPES =
    "typedef struct\n{\n\tGLfloat\tr;\n\tGLfloat\tg;\n\tGLfloat\tb;\n} Color;\n\n"
    "typedef struct\n{\n"
    "\tGLfloat         transparency;\n"
    "\tColor           ambient;\n"
    "\tColor           diffuse;\n"
    "\tColor           specular;\n"
    "\tColor           emissive;\n"
    "\tGLfloat         shininess;\n"
    "\tunsigned char * texture;\n"
    "\tint             width;\n"
    "\tint             height;\n"
    "\tint             repeat_s;\n"
    "\tint             repeat_t;\n"
    "\tGLuint          textureID;\n"
    "} ColorMaterial;\n\n";

// SetMaterial and the head of Draw, up to the projection's first value.
constexpr const char* FUNCTIONS =
    "static void\nSetMaterial(int ind)\n{\n\tGLfloat\trgba[4];\n\n"
    "\trgba[3] = color[ind].transparency;\n\n"
    "\trgba[0] = color[ind].ambient.r;\n\trgba[1] = color[ind].ambient.g;\n\trgba[2] = color[ind].ambient.b;\n"
    "\tglMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, rgba);\n"
    "\trgba[0] = color[ind].diffuse.r;\n\trgba[1] = color[ind].diffuse.g;\n\trgba[2] = color[ind].diffuse.b;\n"
    "\tglMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, rgba);\n"
    "\trgba[0] = color[ind].specular.r;\n\trgba[1] = color[ind].specular.g;\n\trgba[2] = color[ind].specular.b;\n"
    "\tglMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, rgba);\n"
    "\trgba[0] = color[ind].emissive.r;\n\trgba[1] = color[ind].emissive.g;\n\trgba[2] = color[ind].emissive.b;\n"
    "\tglMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, rgba);\n"
    "\tglMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, color[ind].shininess);\n"
    "\tif(color[ind].texture)\n\t{\n"
    "\t\tglEnable(GL_TEXTURE_2D);\n"
    "\t\tif(glIsTexture(color[ind].textureID))\n"
    "\t\t\tglBindTexture(GL_TEXTURE_2D, color[ind].textureID);\n"
    "\t\telse\n\t\t{\n"
    "\t\t\tglPixelStorei(GL_UNPACK_ALIGNMENT, 1);\n"
    "\t\t\tglGenTextures(1, &color[ind].textureID);\n"
    "\t\t\tglBindTexture(GL_TEXTURE_2D, color[ind].textureID);\n"
    "\t\t\tgluBuild2DMipmaps(GL_TEXTURE_2D, 3, color[ind].width, color[ind].height,\n"
    "\t\t\t\tGL_RGB, GL_UNSIGNED_BYTE, color[ind].texture);\n"
    "\t\t\tglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);\n"
    "\t\t\tglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);\n"
    "\t\t\tglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,\n"
    "\t\t\t\tcolor[ind].repeat_s ? GL_REPEAT : GL_CLAMP);\n"
    "\t\t\tglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,\n"
    "\t\t\t\tcolor[ind].repeat_t ? GL_REPEAT : GL_CLAMP);\n"
    "\t\t}\n\t}\n"
    "\telse\n\t\tglDisable(GL_TEXTURE_2D);\n}\n\n"
    "void\nDraw()\n{\n\tGLfloat\trgba[4];\n\tGLfloat\tmtrx[16];\n\tint\t\ti;\n\n"
    "\tglViewport(0, 0, 300, 300);\n\tglMatrixMode(GL_PROJECTION);\n\tglLoadIdentity();\n\tglScaled(";

// Starts with ";" to end the mtrx[14] assignment that WriteMatrix leaves open. The global ambient
// light is set to black, which leaves ambient light to GL_LIGHT0, and rgba[3] = 1 stays in force
// for the light colours that WriteLight adds next.
constexpr const char* LIGHT_HEAD =
    ";\n\tmtrx[15] = 1.f;\n\tglLoadMatrixf(mtrx);\n\n"
    "\trgba[0] =\n\trgba[1] =\n\trgba[2] = 0.f;\n\trgba[3] = 1.f;\n"
    "\tglLightModelfv(GL_LIGHT_MODEL_AMBIENT, rgba);\n";

// Depth runs opposite to GL's default: the buffer is cleared to 0 and the greater depth wins,
// which fits WriteProjection, where a larger z gives a larger depth. The vertex array enabled here
// is what glArrayElement reads in the object code.
constexpr const char* LIGHT_TAIL =
    "\tglEnable(GL_LIGHTING);\n\tglEnable(GL_LIGHT0);\n"
    "\tglLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);\n"
    "\tglEnable(GL_DEPTH_TEST);\n\tglDepthFunc(GL_GREATER);\n\tglClearDepth(0.);\n"
    "\tglClear(GL_DEPTH_BUFFER_BIT);\n\tglEnableClientState(GL_VERTEX_ARRAY);\n\n";

// Undoes the glEnableClientState of LIGHT_TAIL and closes the brace of Draw opened in FUNCTIONS.
constexpr const char* FOOTER = "\tglDisableClientState(GL_VERTEX_ARRAY);\n}\n";

// Material, matrix and light values; normals and texture coordinates take
// "%8.6ff". Printed from the double itself.
constexpr const char* VALUE = "%.6ff";
// The last f is literal text, the suffix of a C float: 0.5 becomes 0.500000f.
constexpr const char* COMPONENT = "%8.6ff";

// An index the written program looks up in an array of count entries: one
// outside it (a corner without a normal or texture coordinate, a triangle
// without a material) becomes 0, so the program never reads outside.
int WrittenIndex(int index, int count)
{
    // With count 8, index 7 stays 7, while -1 and 8 both become 0.
    return index >= 0 && index < count ? index : 0;
}

// A projection extent the program can divide by: a model without extent on
// an axis counts as 1 there, as the view's fitting does.
double Extent(double low, double high)
{
    // Just an exact zero is replaced. A thin model keeps its own extent: 0.001 gives an x scale of
    // 2000.
    const double extent = high - low;
    return extent == 0.0 ? 1.0 : extent;
}

// A colour as written: grey in the monochrome and grey modes.
Vec3d ShownColor(const Vec3d& c)
{
    // The other modes put one luminance into all three channels, so the written program needs no
    // notion of a colour mode.
    if (globalSettings.colorMode == COLOR_MODE_COLOR)
        return c;
    const double grey = UnitLuminance(c.x, c.y, c.z);
    return Vec3d(grey, grey, grey);
}

// The intensity is multiplied in without clamping, so a channel of 0.8 at intensity 1.5 is written
// as 1.2.
Vec3d LightColor(const std::array<double, 3>& setting)
{
    const Vec3d c = ShownColor(Vec3d(setting[0], setting[1], setting[2]));
    const double k = globalSettings.lightIntensity;
    return Vec3d(k * c.x, k * c.y, k * c.z);
}

// Both walks of Write go through this test. If they used different ones, the drawing code could
// name arrays that were not written.
bool IsDrawn(const ModelObject& object)
{
    return !(object.flags & OBJECT_HIDDEN) && object.triangleCount > 0;
}

// Decides both whether the map array is written and whether the drawing code reads it. Coordinates
// alone are not enough, since the triangles also need their indices into them.
bool HasTriangleTexCoords(const ModelObject& object)
{
    return object.texCoordCount > 0 && !object.triangleTexCoords.IsEmpty();
}

// Compares the squared length, which saves the root. The tolerance absorbs rounding in a pure
// rotation, while a scale of 1.001 gives 1.002001 and counts as scaled.
bool IsUnitLength(const Vec3d& axis)
{
    const double squared = axis.LengthSquared();
    return squared >= 1.0 - 1e-6 && squared <= 1.0 + 1e-6;
}

// Holds references and no state of its own between calls, so it must not outlive the walk, file
// and model it was built with.
class GlSource {
public:
    GlSource(const ModelWriterWalk& walk, TextOutputFile& file, const PolygonData& model)
        : walk_(walk), file_(file), model_(model)
    {
    }

    // C needs names declared before use, hence textures before the material table that points to
    // them, and the table before SetMaterial. The fixed strings also depend on their neighbours:
    // FUNCTIONS ends inside "glScaled(", which WriteProjection continues.
    void Write(const ModelView& view)
    {
        file_.PutString(HEADER);
        ForEachDrawn([&](int i, const ModelObject& object) { WriteArrays(i, object); });
        for (int m = 0; m < model_.materialCount; ++m)
            WriteTexture(m);
        file_.PutString(RECORD_TYPES);
        WriteMaterialTable();
        file_.PutString(FUNCTIONS);
        WriteProjection();
        // Closes the glTranslated call that WriteProjection leaves open. The line break is missing
        // because WriteMatrix begins with one.
        file_.PutString(");\n\tglMatrixMode(GL_MODELVIEW);");
        WriteMatrix(view.viewTransform);
        // Has to follow the view matrix directly, as it ends that matrix's last assignment and
        // loads it.
        WriteLight();
        ForEachDrawn([&](int i, const ModelObject& object) { WriteObjectDrawing(i, object); });
        file_.PutString(FOOTER);
    }

private:
    // i counts every object of the list, so the written numbers may have gaps.
    template <class Visit>
    void ForEachDrawn(Visit&& visit) const
    {
        // With three objects of which the second is hidden, the arrays are vertices0 and
        // vertices2, and the second walk arrives at the same numbers.
        int i = 0;
        for (const ModelObject& object : model_.Objects()) {
            if (IsDrawn(object))
                visit(i, object);
            ++i;
        }
    }

    // "TYPE\tNAMEi[size] =\n{", then the opening's rest.
    void ArrayHead(const char* type, const char* name, int i, int64_t size, const char* opening = "\n")
    {
        // For "GLfloat", "normals", 2 and 12 this gives "GLfloat normals2[12] =", with a tab after
        // the type. The size is 64 bits wide, and callers widen before multiplying, because six
        // values for each of 400 million triangles would overflow an int.
        file_.PutString(type);
        file_.PutString("\t");
        file_.PutString(name);
        file_.PutInt(i);
        file_.PutString("[");
        file_.PutInt64(size);
        file_.PutString("] =\n{");
        file_.PutString(opening);
    }

    void EndArray() { file_.PutString("};\n\n"); }

    // Rows of values, "," after each row but the last.
    template <class PutRow>
    void Rows(int count, PutRow&& putRow)
    {
        // putRow writes the values with the commas between them, but no comma or line break at the
        // end of the row; both are added here.
        for (int k = 0; k < count; ++k) {
            file_.PutString("\t");
            putRow(k);
            if (k + 1 < count)
                file_.PutString(",");
            file_.PutString("\n");
        }
    }

    // The separator is empty before the first value, so {0.5, 0.25} gives "0.500000f, 0.250000f".
    void Components(std::initializer_list<double> values)
    {
        const char* separator = "";
        for (double v : values) {
            file_.PutString(separator);
            file_.PrintDouble(COMPONENT, v);
            separator = ", ";
        }
    }

    // The array names and layouts made here are repeated as text in Corner and WriteObjectDrawing;
    // change both sides together.
    void WriteArrays(int i, const ModelObject& object)
    {
        // Points stay in the object's own coordinates. Its transform is written separately and
        // applied by glMultMatrixf when the program runs.
        ArrayHead("GLdouble", "vertices", i, int64_t{3} * object.vertexCount);
        Rows(object.vertexCount, [&](int k) {
            const Vec3d& p = object.vertices.Get(k);
            file_.PutDouble(p.x);
            file_.PutString(", ");
            file_.PutDouble(p.y);
            file_.PutString(", ");
            file_.PutDouble(p.z);
        });
        EndArray();

        ArrayHead("GLfloat", "normals", i, int64_t{3} * object.normalCount);
        Rows(object.normalCount, [&](int k) {
            const Vec3f& n = object.normals.Get(k);
            Components({n.x, n.y, n.z});
        });
        EndArray();

        if (object.texCoordCount > 0) {
            ArrayHead("GLfloat", "texturecoordinates", i, int64_t{2} * object.texCoordCount);
            Rows(object.texCoordCount, [&](int k) {
                const Vec2f& t = object.texCoords.Get(k);
                Components({t.u, t.v});
            });
            EndArray();
        }

        // Six numbers a triangle: vertex and normal index for corner 0, then for corners 1 and 2.
        // Corner 1 of triangle 2 has its vertex at 6 * 2 + 2 = 14 and its normal at 15, the places
        // Corner computes.
        ArrayHead("GLint", "mesh", i, int64_t{6} * object.triangleCount);
        Rows(object.triangleCount, [&](int k) {
            const Triangle& t = object.triangles.Get(k);
            for (int corner = 0; corner < 3; ++corner) {
                if (corner > 0)
                    file_.PutString(", ");
                file_.PutInt(WrittenIndex(t.Vertex(corner), object.vertexCount));
                file_.PutString(", ");
                file_.PutInt(WrittenIndex(t.Normal(corner), object.normalCount));
            }
        });
        EndArray();

        if (HasTriangleTexCoords(object)) {
            const int entries = object.triangleTexCoords.Count();
            // Three numbers a triangle, one for each corner, which is why Corner steps through map
            // by 3 and through mesh by 6.
            ArrayHead("GLint", "map", i, int64_t{3} * entries);
            Rows(entries, [&](int k) {
                const TriangleTexCoords& t = object.triangleTexCoords.Get(k);
                for (int corner = 0; corner < 3; ++corner) {
                    if (corner > 0)
                        file_.PutString(", ");
                    file_.PutInt(WrittenIndex(t.TexCoord(corner), object.texCoordCount));
                }
            });
            EndArray();
        }

        // An object material overrides both lists, and triangle materials come before vertex
        // materials. WriteObjectDrawing chooses in the same order, so the list it reads is the one
        // written here.
        if (object.material < 0 && !object.triangleMaterials.IsEmpty()) {
            MaterialList("meshcolor", i, object.triangleMaterials);
        } else if (object.material < 0 && !object.vertexMaterials.IsEmpty()) {
            MaterialList("vertcolor", i, object.vertexMaterials);
        }
    }

    // Ten values a line.
    void MaterialList(const char* name, int i, const DynArray<int>& materials)
    {
        const int n = materials.Count();
        ArrayHead("GLint", name, i, n);
        for (int k = 0; k < n; ++k) {
            file_.PutString("\t");
            // An entry of -1, for no material, is written as 0 and so draws with the first
            // material.
            file_.PutInt(WrittenIndex(materials.Get(k), model_.materialCount));
            if (k + 1 < n)
                file_.PutString(",");
            // The break follows the tenth value, at k = 9. Twelve values give a line of ten and a
            // line of two.
            file_.PutString((k + 1) % 10 == 0 ? "\n" : " ");
        }
        EndArray();
    }

    void WriteTexture(int m)
    {
        // Without an image no array is written, and the material table puts NULL in place of its
        // name.
        const RasterImage* image = walk_.MaterialAt(m).texture.get();
        if (!image)
            return;
        const size_t pixels = image->PixelCount();
        // Three bytes a pixel with no padding between rows, which is why SetMaterial sets the
        // unpack alignment to 1: a row of 3 pixels takes 9 bytes, where GL's default alignment of
        // 4 would expect 12.
        ArrayHead("unsigned char", "texture", m, static_cast<int64_t>(3 * pixels), " // R, G, B\n");
        for (size_t k = 0; k < pixels; ++k) {
            const RgbColor c = image->GetPixel(k);
            file_.PutString("\t");
            file_.PutInt(c.red);
            file_.PutString(",");
            file_.PutInt(c.green);
            file_.PutString(",");
            file_.PutInt(c.blue);
            if (k + 1 < pixels)
                file_.PutString(",");
            file_.PutString("\n");
        }
        EndArray();
    }

    // The comma is part of the line, since further fields follow each of the four colours in the
    // record.
    void PutColorLine(const Vec3d& colour, const char* comment)
    {
        const Vec3d c = ShownColor(colour);
        file_.PutString("\t\t{");
        file_.PrintDouble(VALUE, c.x);
        file_.PutString(", ");
        file_.PrintDouble(VALUE, c.y);
        file_.PutString(", ");
        file_.PrintDouble(VALUE, c.z);
        file_.PutString("}, // ");
        file_.PutString(comment);
        file_.PutString("\n");
    }

    // The values must come in the field order of ColorMaterial in RECORD_TYPES.
    void WriteMaterialTable()
    {
        const int count = model_.materialCount;
        file_.PutString("ColorMaterial\tcolor[");
        file_.PutInt(count);
        file_.PutString("] =\n{\n");
        for (int m = 0; m < count; ++m) {
            const Material& material = walk_.MaterialAt(m);
            const RasterImage* image = material.texture.get();
            file_.PutString("\t{\n\t\t");
            // Despite its name, the written field holds opacity, because SetMaterial uses it as
            // alpha: a transparency of 0.25 becomes 0.750000f.
            file_.PrintDouble(VALUE, 1.0 - material.transparency);
            file_.PutString(", // transparency\n");
            PutColorLine(material.ambient, "ambient");
            // The texture is modulated by white light.
            PutColorLine(image ? Vec3d(1.0, 1.0, 1.0) : material.diffuse, "diffuse");
            PutColorLine(material.specular, "specular");
            PutColorLine(material.emissive, "emissive");
            file_.PutString("\t\t");
            // Scales to GL's shininess range, which ends at 128: 0.5 becomes 64.
            file_.PrintDouble(VALUE, 128.0 * material.shininess);
            file_.PutString(", // shininess\n");
            if (image) {
                // Written without quotes: it is the name of the array from WriteTexture, so both
                // must use the same m.
                file_.PutString("\t\ttexture");
                file_.PutInt(m);
                file_.PutString(", // texture\n\t\t");
                file_.PutInt(image->width);
                file_.PutString(", // widht\n\t\t");
                file_.PutInt(image->height);
                file_.PutString(", // height\n");
            } else {
                // The NULL makes SetMaterial turn texturing off for this material.
                file_.PutString("\t\tNULL, // texture\n\t\t0, // widht\n\t\t0, // height\n");
            }
            file_.PutString(material.repeatS ? "\t\t1, // repeat_s\n" : "\t\t0, // repeat_s\n");
            file_.PutString(material.repeatT ? "\t\t1, // repeat_t\n" : "\t\t0, // repeat_t\n");
            // 0 is not a texture name in GL, so glIsTexture fails on the first use and SetMaterial
            // creates the texture and stores its name here. Later uses just bind it, so the table
            // cannot be const.
            file_.PutString("\t\t0 // textureID\n\t}");
            if (m + 1 < count)
                file_.PutString(",");
            file_.PutString("\n");
        }
        EndArray();
    }

    // Maps the model's bounding cube onto the unit cube of the depth range,
    // x and y onto -1..1.
    void WriteProjection()
    {
        // GL applies the translation to a point before the scale, although it is written after it.
        // For x from 2 to 6 the scale is 0.5 and the shift -4, so 2 goes to -1 and 6 to 1. For z
        // from 1 to 5 they are 0.25 and -1, giving 0 to 1.
        const Box3d& b = model_.homeBox;
        file_.PutDouble(2.0 / Extent(b.xmin, b.xmax));
        file_.PutString(", ");
        file_.PutDouble(2.0 / Extent(b.ymin, b.ymax));
        file_.PutString(", ");
        file_.PutDouble(1.0 / Extent(b.zmin, b.zmax));
        file_.PutString(");\n\tglTranslated(");
        file_.PutDouble(-(b.xmax + b.xmin) / 2.0);
        file_.PutString(", ");
        file_.PutDouble(-(b.ymax + b.ymin) / 2.0);
        file_.PutString(", ");
        file_.PutDouble(-b.zmin);
    }

    // "\n\tmtrx[0]  = X.x" and so on, column by column, up to mtrx[14]
    // without its ";": the caller ends the statement and sets mtrx[15].
    void WriteMatrix(const Matrix3x4& m)
    {
        // GL stores matrices by column, so k / 4 picks the axis or translation and k % 4 the
        // component: k = 13 is t.y. Every fourth value is the bottom row, which is 0 up to the 1
        // that the caller sets.
        const Vec3d* columns[4] = {&m.X, &m.Y, &m.Z, &m.t};
        const char* separator = "\n";
        for (int k = 0; k < 15; ++k) {
            const Vec3d& column = *columns[k / 4];
            file_.PutString(separator);
            separator = ";\n";
            file_.PutString("\tmtrx[");
            file_.PutInt(k);
            file_.PutString(k < 10 ? "]  = " : "] = ");
            switch (k % 4) {
            case 0: file_.PrintDouble(VALUE, column.x); break;
            case 1: file_.PrintDouble(VALUE, column.y); break;
            case 2: file_.PrintDouble(VALUE, column.z); break;
            default: file_.PutString("0.f"); break;
            }
        }
    }

    void WriteLight()
    {
        // Ends the view matrix's statement and loads it, so it must come before any other output.
        file_.PutString(LIGHT_HEAD);
        const struct {
            const std::array<double, 3>& setting;
            const char* name;
        } lights[] = {
            {globalSettings.ambientLight, "GL_AMBIENT"},
            {globalSettings.diffuseLight, "GL_DIFFUSE"},
            {globalSettings.specularLight, "GL_SPECULAR"},
        };
        // Just three channels are set for each light; the alpha of 1 comes from LIGHT_HEAD. No
        // position is written, so GL_LIGHT0 keeps GL's default direction along the eye's z axis.
        for (const auto& light : lights) {
            const Vec3d c = LightColor(light.setting);
            file_.PutString("\trgba[0] = ");
            file_.PrintDouble(VALUE, c.x);
            file_.PutString(";\n\trgba[1] = ");
            file_.PrintDouble(VALUE, c.y);
            file_.PutString(";\n\trgba[2] = ");
            file_.PrintDouble(VALUE, c.z);
            file_.PutString(";\n\tglLightfv(GL_LIGHT0, ");
            file_.PutString(light.name);
            file_.PutString(", rgba);\n");
        }
        file_.PutString(LIGHT_TAIL);
    }

    // "TEXTi[WHAT * i" with the corner's offset, then the closing text.
    void ArrayRead(const char* text, int i, const char* what, int offset, const char* closing)
    {
        // Two different i meet here: the parameter is printed as the object number, while the "i"
        // in the text is the written program's loop variable. "[2 * map", 4, "3", 1 gives "[2 *
        // map4[3 * i + 1". The offset must be 0 to 5; the highest in use is 5, the normal of
        // corner 2.
        static const char* const offsets[] = {"", " + 1", " + 2", " + 3", " + 4", " + 5"};
        file_.PutString(text);
        file_.PutInt(i);
        file_.PutString("[");
        file_.PutString(what);
        file_.PutString(" * i");
        file_.PutString(offsets[offset]);
        file_.PutString(closing);
    }

    // glArrayElement must come last, as it emits the vertex with the normal and texture coordinate
    // current at that moment. Those two are sent by hand because a corner has separate indices for
    // them, while glArrayElement takes a single index for every enabled array.
    void Corner(int i, int corner, bool withTexCoords)
    {
        // Pass true just for objects that satisfy HasTriangleTexCoords; others have no map array
        // to read.
        if (withTexCoords) {
            file_.PutString("\t\tglTexCoord2fv(&texturecoordinates");
            file_.PutInt(i);
            ArrayRead("[2 * map", i, "3", corner, "]]);\n");
        }
        file_.PutString("\t\tglNormal3fv(&normals");
        file_.PutInt(i);
        // For object 2, corner 1 this completes "&normals2[3 * mesh2[6 * i + 3]]": mesh gives the
        // normal's number, and the factor 3 its first float.
        ArrayRead("[3 * mesh", i, "6", 2 * corner + 1, "]]);\n");
        ArrayRead("\t\tglArrayElement(mesh", i, "6", 2 * corner, "]);\n");
    }

    void Corners(int i, bool withTexCoords)
    {
        for (int corner = 0; corner < 3; ++corner)
            Corner(i, corner, withTexCoords);
    }

    // Opens a brace that the caller has to close after writing the loop body.
    void LoopHead(const char* lead, int triangles)
    {
        file_.PutString(lead);
        file_.PutString("for(i = 0; i < ");
        file_.PutInt(triangles);
        file_.PutString("; ++i)\n\t{\n");
    }

    void WriteObjectDrawing(int i, const ModelObject& object)
    {
        const Matrix3x4& m = object.transform;
        // mtrx can be reused because glLoadMatrixf has already copied the view matrix. Pushing
        // before the multiplication keeps that matrix for the next object.
        WriteMatrix(m);
        file_.PutString(";\n\tmtrx[15] = 1.f;\n\tglPushMatrix();\n\tglMultMatrixf(mtrx);\n");
        // Scaled axes scale the normals too.
        file_.PutString(IsUnitLength(m.X) && IsUnitLength(m.Y) && IsUnitLength(m.Z) ? "\tglDisable(GL_NORMALIZE);\n"
                                                                                   : "\tglEnable(GL_NORMALIZE);\n");
        // X · (Y × Z) is the determinant of the axes. X = (-1, 0, 0) with Y and Z unchanged gives
        // -1 and so GL_CW. Two-sided lighting takes the side from the winding, so the wrong choice
        // would light mirrored objects with reversed normals.
        Vec3d yz;
        yz.SetCross(m.Y, m.Z);
        // A mirroring transform turns the winding.
        file_.PutString(yz.Dot(m.X) > 0.0 ? "\tglFrontFace(GL_CCW);\n" : "\tglFrontFace(GL_CW);\n");
        // Selects the array that the glArrayElement calls below index, so it must precede them for
        // each object.
        file_.PutString("\n\tglVertexPointer(3, GL_DOUBLE, 3 * sizeof(GLdouble), vertices");
        file_.PutInt(i);
        file_.PutString(");\n");

        const bool textured = HasTriangleTexCoords(object);
        const int triangles = object.triangleCount;
        // One material serves the whole object, so it is set once and a single glBegin covers the
        // loop.
        if (object.material >= 0) {
            file_.PutString("\tSetMaterial(");
            file_.PutInt(WrittenIndex(object.material, model_.materialCount));
            file_.PutString(");\n\tglBegin(GL_TRIANGLES);\n");
            LoopHead("\t", triangles);
            Corners(i, textured);
            file_.PutString("\t}\n\tglEnd();\n");
        } else if (!object.triangleMaterials.IsEmpty()) {
            // Here glBegin and glEnd sit inside the loop, since SetMaterial may enable and bind a
            // texture, which GL does not allow between them.
            LoopHead("\n\t", triangles);
            file_.PutString("\t\tSetMaterial(meshcolor");
            file_.PutInt(i);
            file_.PutString("[i]);\n\t\tglBegin(GL_TRIANGLES);\n");
            Corners(i, textured);
            file_.PutString("\t\tglEnd();\n\t}\n");
        } else if (!object.vertexMaterials.IsEmpty()) {
            file_.PutString("\tglBegin(GL_TRIANGLES);\n");
            LoopHead("\n\t", triangles);
            for (int corner = 0; corner < 3; ++corner) {
                file_.PutString("\t\tSetMaterial(vertcolor");
                file_.PutInt(i);
                // The material is looked up by vertex number, through mesh: corner 1 of object 3
                // reads "vertcolor3[mesh3[6 * i + 2]]".
                ArrayRead("[mesh", i, "6", 2 * corner, "]]);\n");
                Corner(i, corner, false);
            }
            file_.PutString("\t}\n\tglEnd();\n");
        }
        // Pairs with the glPushMatrix above and brings back the view matrix.
        file_.PutString("\tglPopMatrix();\n");
    }

    const ModelWriterWalk& walk_;
    TextOutputFile& file_;
    const PolygonData& model_;
};

}  // namespace

void ModelView::WriteGlSource(const std::string& path)
{
    // GlSource is a temporary used up within the callback, so its references to walk and file are
    // not kept past it.
    WriteModelTextFile(*this, path, [&](const ModelWriterWalk& walk, TextOutputFile& file) {
        GlSource(walk, file, Model()).Write(*this);
    });
}
