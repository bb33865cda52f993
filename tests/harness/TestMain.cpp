// The test binary's entry: the host window gets the program's document
// makers, as in the program, before any test runs Main or opens a document.
#include "app/ProgramDocuments.h"
#include "shell/HostWindow.h"

#include <gtest/gtest.h>

namespace {

class ProgramDocumentsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { HostWindow::documentMakers = ProgramDocumentMakers(); }
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ProgramDocumentsEnvironment);
    return RUN_ALL_TESTS();
}
