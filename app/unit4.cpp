#include "app/unit4.h"

namespace unit4 {

TForm4 *Form4 = nullptr;

TForm4::TForm4(QWidget *parent) : forms::TForm(parent)
{
    setupUi(this);
    // The version is written once, in the build's project(); the layout leaves it out.
    Label2->setCaption(QStringLiteral("v" ZIMREL_VERSION));
    Loaded();
}

} // namespace unit4
