/*
 * Pins the default values of GlobalSettings by building fresh records and comparing their fields
 * with literals. Neither test touches the program-wide instance, so changes made to that by other
 * tests cannot affect the results. Comparisons are exact except for one length check, so changing
 * a default means changing the number here as well.
 */
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

namespace {

// Exact comparison works because the stored literals are only copied, never calculated with.
void ExpectVec(const Vec3d& v, double x, double y, double z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

TEST(GlobalSettingsDefaults, FreshRecordHoldsTheStartUpValueOfEveryField)
{
    const GlobalSettings s;
    EXPECT_EQ(s.lensWindowRegion.left, 10);
    EXPECT_EQ(s.lensWindowRegion.top, 10);
    // Right and bottom are inclusive: 309 - 10 + 1 = 300 pixels each way.
    EXPECT_EQ(s.lensWindowRegion.right, 309);
    EXPECT_EQ(s.lensWindowRegion.bottom, 309);
    EXPECT_EQ(s.lensWindowRegion.coordinateKind, 2);
    EXPECT_EQ(s.colorMode, 2);
    EXPECT_EQ(s.backgroundKey, 8);
    EXPECT_EQ(s.jpegQuality, 75);
    EXPECT_EQ(s.tabWidth, 4);
    for (uint8_t enabled : s.hpglPenEnabled)
        EXPECT_EQ(enabled, 1);
    // The size is checked first because the loop below would pass on an empty container.
    EXPECT_EQ(s.hpgl2PenEnabled.size(), 256u);
    for (uint8_t enabled : s.hpgl2PenEnabled)
        EXPECT_EQ(enabled, 1);
    const double widths[8] = {0.5, 0.35, 0.5, 0.25, 0.7, 0.35, 0.25, 1.0};
    // Widths repeat after eight pens, so pen 9 has 0.5 again like pen 1; the colour keys below do
    // not repeat and need all sixteen entries.
    for (int pen = 0; pen < 16; ++pen)
        EXPECT_EQ(s.hpglPenWidths[pen], widths[pen % 8]) << "pen " << pen + 1;
    const uint8_t keys[16] = {11, 14, 12, 15, 11, 13, 10, 10, 14, 10, 10, 11, 10, 12, 12, 12};
    for (int pen = 0; pen < 16; ++pen)
        EXPECT_EQ(s.hpglPenColorKeys[pen], keys[pen]) << "pen " << pen + 1;
    EXPECT_EQ(s.thinLines, 0);
    EXPECT_EQ(s.plotScale, 1.0);
    EXPECT_EQ(s.cgmBackground, 0);
    EXPECT_EQ(s.markupVisible, 0);
    EXPECT_EQ(s.creaseAngle, 31.0);
    EXPECT_EQ(s.tessellationStep, 10.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.ambientLight[i], 0.7);
        EXPECT_EQ(s.diffuseLight[i], 1.0);
        EXPECT_EQ(s.specularLight[i], 1.0);
    }
    EXPECT_EQ(s.drawMode, 4);
    EXPECT_EQ(s.fullDrawWhileRotating, 1);
    EXPECT_EQ(s.mouseMode, 0);
    EXPECT_EQ(s.lightIntensity, 1.0);
    EXPECT_EQ(s.depthBufferHiddenLine, 1);
    EXPECT_EQ(s.swfAxis, 0);
    EXPECT_EQ(s.swfStep, 3.6);
    EXPECT_EQ(s.swfFrameRate, 10);
    EXPECT_EQ(s.showAxes, 0);
    EXPECT_EQ(s.viewOption3d, 1);
    EXPECT_EQ(s.useTextures, 1);
    EXPECT_EQ(s.writerOption3d, 0);
    EXPECT_EQ(s.pageSetup.structSize, 0u);
    EXPECT_EQ(s.outputWidth, 640);
    EXPECT_EQ(s.outputHeight, 480);
    EXPECT_EQ(s.commandLineMode, 0);
    EXPECT_EQ(s.printFitToPage, 1);
    EXPECT_EQ(s.shiftToPositive, 0);
    EXPECT_EQ(s.plainPenUpDown, 0);
    EXPECT_EQ(s.hpglValueA, 0);
    EXPECT_EQ(s.hpglValueB, 0);
}

TEST(GlobalSettingsDefaults, IsoViewMatrixAsStored)
{
    // Binding a const reference to a member of the temporary keeps the whole record alive until
    // the test ends.
    const Matrix3x4& m = GlobalSettings().isoViewMatrix;
    ExpectVec(m.t, 0, 0, 0);
    ExpectVec(m.X, 0.7071067811865, -0.4082482904638, 0.5773502691896);
    ExpectVec(m.Y, 0, 0.8164965809277, 0.5773502691896);
    ExpectVec(m.Z, -0.7071067811865, -0.4082482904638, 0.5773502691896);
    // Thirteen decimals only: the axes are not exactly of unit length.
    EXPECT_NE(m.X.LengthSquared(), 1.0);
    // Rounding to thirteen decimals shifts a component by at most 5e-14, which moves the squared
    // length by less than 2e-13, well inside this bound.
    EXPECT_NEAR(m.X.LengthSquared(), 1.0, 1e-12);
}

}  // namespace
