#pragma once

// The OpenGL C-source writer (`ModelView::WriteGlSource`): the model as a C
// file that draws it, with per object its vertex, normal, texture-coordinate,
// triangle and material arrays, the texture pixels, a material table,
// SetMaterial and a Draw() that maps the model's bounding cube onto a
// 300 x 300 viewport in the view's transform and light. Reached by its
// export command only; no format keyword names it.
