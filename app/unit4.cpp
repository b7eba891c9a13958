#include "app/unit4.h"

namespace unit4 {

TForm4 *Form4 = nullptr;

TForm4::TForm4(QWidget *parent) : forms::TForm(parent)
{
    setupUi(this);
    Loaded();
}

} // namespace unit4
