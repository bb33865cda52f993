// The test binary's entry: the host window gets the program's document
// makers, as in the program, before any test runs Main or opens a document.
#include "app/ProgramDocuments.h"
#include "shell/HostWindow.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class ProgramDocumentsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { HostWindow::documentMakers = ProgramDocumentMakers(); }
};

}  // namespace

int main(int argc, char** argv)
{
    // llvmpipe starts a rasteriser thread per core, and LeakSanitizer's
    // stop-the-world at exit can crash on them: with a dozen often, with four
    // now and then on a loaded machine. None (rasterising on the caller's
    // thread) keeps the GL tests' result independent of the machine and the
    // caller's shell. The tools the tests start inherit it. Set before any
    // test makes a context.
    setenv("LP_NUM_THREADS", "0", 1);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ProgramDocumentsEnvironment);
    return RUN_ALL_TESTS();
}
