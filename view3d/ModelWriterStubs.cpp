// The model formats that come later.
#include "shell/ErrorReport.h"
#include "view3d/ModelView.h"

// These writers hand their path straight to one shared not-supported report, without the ready
// test, and themselves open no file and read no model data.
void ModelView::WriteVrml2(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WriteIges(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WriteGlSource(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WriteLwo(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WriteSwf(const std::string& path) { ShowWriteNotSupported(path); }
