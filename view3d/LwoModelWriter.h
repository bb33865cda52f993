#pragma once

// The LightWave model writer (`ModelView::WriteLwo`): an LWO2 FORM with one
// surface name a material (TAGS), one layer a visible object (LAYR, PNTS,
// POLS, PTAG) and one SURF a material. Points in view coordinates with z
// negated, as LightWave's left-handed axes want; polylines are left out.
// Every number is big-endian; chunk sizes are patched in once known.
