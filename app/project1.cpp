// The program entry: makes the windows, fills the note list and runs.

#include "app/StartUp.h"

#include "forms/TApplication.h"

int main(int argc, char *argv[])
{
    forms::TApplication application(argc, argv);
    project1::startUp();
    forms::Application->Run();
    // The application object's end destroys the windows, last made first.
    return 0;
}
