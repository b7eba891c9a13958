#pragma once

#include "forms/TForm.h"
#include "ui_unit4.h"

// The about window: the picture, name, version and credit line. All of it is layout;
// the main window shows it modally and the user closes it through its frame.
namespace unit4 {

class TForm4 : public forms::TForm, public Ui::TForm4 {
    Q_OBJECT

public:
    explicit TForm4(QWidget *parent = nullptr);
};

extern TForm4 *Form4;

} // namespace unit4
