// The start-up floor of the toolkit for a window like the main window: plain Qt,
// none of our code but the memory the program runs on (app/LargePages.h). The same application icon (six images), a main window of the
// same size with the same menu bar and a list in a 20-pixel font, shown as soon as
// it is made. No other windows, no notes folder, no list to fill.
// The whole-program measurement times it like the program, beside the bare window:
//   ../shared/perf/zimrel.sh build/zimrel --rounds 7
//       --add "qt main window;start;$PWD/build/bench/zimrel_start_floor"
// (one command line).
// What the program takes beyond this is our own; what this takes beyond the bare
// window is what fonts, a menu bar, a list and an icon cost in the toolkit.

#include "app/LargePages.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStringListModel>

int main(int argc, char **argv)
{
    app::allocateOnLargePages();
    QApplication application(argc, argv);
    QIcon icon;
    const QDir icons(QStringLiteral(":/MAINICON"));
    for (const QString &name : icons.entryList(QDir::Files))
        icon.addFile(icons.filePath(name));
    QApplication::setWindowIcon(icon);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zimrel"));
    auto *central = new QWidget(&window);
    auto *list = new QListView(central);
    list->setGeometry(8, 0, 304, 496);
    QFont font = list->font();
    font.setPixelSize(20);
    list->setFont(font);
    list->setModel(new QStringListModel(list));
    window.setCentralWidget(central);
    for (const char *title : {"Bestand", "Notitie", "Over"}) {
        QMenu *menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        menu->addAction(QString::fromLatin1(title));
    }
    window.resize(316, 504 + window.menuBar()->sizeHint().height());
    window.show();
    return application.exec();
}
