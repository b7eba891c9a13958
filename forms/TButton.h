#pragma once

#include <QPushButton>

namespace forms {

// A push button. It is never a default button: in our windows Enter and Escape
// press no button.
class TButton : public QPushButton {
    Q_OBJECT

public:
    explicit TButton(QWidget *parent = nullptr) : QPushButton(parent)
    {
        setAutoDefault(false);
        setDefault(false);
    }
};

} // namespace forms
