#include "StartedProgram.h"

#include "app/StartUp.h"
#include "app/unit1.h"
#include "forms/TApplication.h"

namespace support {

std::unique_ptr<forms::TApplication> startProgram()
{
    // Only read when there is no Qt application yet; a test has one already.
    static int argc = 0;
    auto application = std::make_unique<forms::TApplication>(argc, nullptr);
    app::startUp();
    return application;
}

QStringList listed()
{
    QStringList titles;
    for (int i = 0; i < unit1::Form1->ListBox1->Count(); ++i)
        titles << QString::fromStdString(unit1::Form1->ListBox1->Item(i));
    return titles;
}

} // namespace support
