// Not written yet.
#include "shell/ErrorReport.h"
#include "view3d/ModelView.h"

void ModelView::WriteVrml2(const std::string& path) { ShowWriteNotSupported(path); }
