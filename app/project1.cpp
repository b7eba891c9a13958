// The program entry: answers --help and --version, or makes the windows, fills the
// note list and runs.

#include "app/CommandLine.h"
#include "app/unit1.h"
#include "app/unit2.h"
#include "app/unit3.h"
#include "app/unit4.h"

#include "forms/TApplication.h"

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = app::answerCommandLine(argc, argv))
        return *status;
    forms::TApplication application(argc, argv);
    forms::RequireDerivedFormResource = true;
    forms::Application->Initialize();
    // The first window made is the main window. All stay hidden until Run.
    forms::Application->CreateForm(unit1::Form1);
    forms::Application->CreateForm(unit2::Form2);
    forms::Application->CreateForm(unit3::Form3);
    forms::Application->CreateForm(unit4::Form4);
    unit1::Form1->ShowNotes();
    // Only now: nothing shows the title before the windows and the list exist.
    forms::Application->Title = "Zimrel";
    forms::Application->Run();
    // The application object's end destroys the windows, last made first.
    return 0;
}
