// The program entry: answers --help and --version, or makes the windows, fills the
// note list and runs; without a display to make them on, it says so and ends.

#include "app/CommandLine.h"
#include "app/DisplayWatch.h"
#include "app/StartUp.h"

#include "forms/TApplication.h"

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = app::answerCommandLine(argc, argv))
        return *status;
    app::DisplayWatch watch;
    forms::TApplication application(argc, argv);
    watch.release();
    app::startUp();
    forms::Application->Run();
    // The application object's end destroys the windows, last made first.
    return 0;
}
