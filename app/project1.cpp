// The program entry: answers --help and --version, or makes the windows, fills the
// note list and runs.

#include "app/CommandLine.h"
#include "app/StartUp.h"

#include "forms/TApplication.h"

#ifdef ZIMREL_MIMALLOC
#include <mimalloc.h>
#endif

namespace {

// A big note takes hundreds of megabytes of fresh memory at once: its text twice
// over, the document's blocks, the glyphs of a long line. Touched on 2 MiB pages
// instead of 4 KiB ones, that memory costs 512 times fewer page faults, which is a
// fifth of the time a 20 MB note takes to open on a virtual machine. Turned on
// here, after the libraries have started, rather than for the whole process: the
// start then keeps its footprint (33 MB, against 38 MB with large pages from exec).
void allocateOnLargePages()
{
#ifdef ZIMREL_MIMALLOC
    mi_option_enable(mi_option_large_os_pages);
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    allocateOnLargePages();
    if (const std::optional<int> status = app::answerCommandLine(argc, argv))
        return *status;
    forms::TApplication application(argc, argv);
    project1::startUp();
    forms::Application->Run();
    // The application object's end destroys the windows, last made first.
    return 0;
}
