// Not written yet.
#include "shell/ErrorReport.h"
#include "view3d/ModelView.h"

void ModelView::WriteIges(const std::string& path) { ShowWriteNotSupported(path); }
