// The model outputs that come with the renderer and the remaining formats.
#include "shell/ErrorReport.h"
#include "view3d/ModelView.h"

void ModelView::WritePostScript(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WriteEps(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WriteVrml2(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WriteBmp(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WritePcx(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WriteJpeg(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WriteTiff(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WritePng(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WriteIges(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WriteGlSource(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WritePdf(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WriteXpm(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WriteXpmList(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WriteLwo(const std::string& path) { ShowWriteNotSupported(path); }
void ModelView::WriteSwf(const std::string& path) { ShowWriteNotSupported(path); }
