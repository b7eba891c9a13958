#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

// Where there is no display to open a window on, Qt ends the program while it
// makes its application object, with an abort and lines of its own that speak
// of platform plugins and of reinstalling. The program says so in one line of
// its own instead and ends with 1, as a program that cannot do its work does.
namespace app {

// Watches what Qt says from its making until release(): when Qt found no
// display and gives up, the one line goes to standard error and the program
// ends with 1. Whatever else Qt says meanwhile is passed on at release(), or
// at once with a failure that is not about the display, which Qt then reports
// as ever.
class DisplayWatch {
public:
    DisplayWatch();
    ~DisplayWatch();

    DisplayWatch(const DisplayWatch &) = delete;
    DisplayWatch &operator=(const DisplayWatch &) = delete;

    void release();

private:
    struct Said {
        QtMsgType type;
        std::string category;
        std::string text;
    };

    static void heard(QtMsgType type, const QMessageLogContext &context, const QString &text);
    void passOn();

    QtMessageHandler before_ = nullptr;
    std::vector<Said> said_;
    bool noDisplay_ = false;
    bool watching_ = false;
};

} // namespace app
