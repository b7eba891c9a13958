#include "app/StartUp.h"

#include "app/unit1.h"
#include "app/unit2.h"
#include "app/unit3.h"
#include "app/unit4.h"

#include "forms/TApplication.h"

namespace app {
namespace {

constexpr char kName[] = "Zimrel";

} // namespace

void startUp()
{
    forms::RequireDerivedFormResource = true;
    // The desktop knows the program by its name and by its desktop entry's file
    // name, the application's id.
    forms::Application->Initialize(kName, "io.github.zimrel.Zimrel");
    // The first window made is the main window. All stay hidden until Run.
    forms::Application->CreateForm(unit1::Form1);
    forms::Application->CreateForm(unit2::Form2);
    forms::Application->CreateForm(unit3::Form3);
    forms::Application->CreateForm(unit4::Form4);
    unit1::Form1->ShowNotes();
    forms::Application->Title = kName;
}

} // namespace app
