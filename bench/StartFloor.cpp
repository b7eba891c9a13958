// The start-up floor of the toolkit for a window like the main window: plain Qt,
// none of our code. The same application icon (every size), a main window of the
// same size with the same menu bar and a list in a 20-pixel font, shown as soon as
// it is made. No other windows, no notes folder, no list to fill. What the program
// takes beyond this is our own.
// Given a file, the list holds its name, and a click on it reads the file and
// shows its text in a bare text area of the note window's size: the floor of
// opening a note. bench/whole-program.sh times both beside the program.
//   build/bench/zimrel_start_floor [FILE]

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStringListModel>

#include <memory>

int main(int argc, char **argv)
{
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
    auto *model = new QStringListModel(list);
    list->setModel(model);
    std::unique_ptr<QPlainTextEdit> text;
    if (argc > 1) {
        const QString path = QFile::decodeName(argv[1]);
        model->setStringList({QFileInfo(path).completeBaseName()});
        text = std::make_unique<QPlainTextEdit>();
        text->setFont(font);
        text->resize(534, 352);
        QObject::connect(list, &QListView::clicked, text.get(), [area = text.get(), path] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                qFatal("cannot read %s", qPrintable(path));
            area->setPlainText(QString::fromUtf8(file.readAll()));
            area->show();
        });
    }
    window.setCentralWidget(central);
    for (const char *title : {"Bestand", "Notitie", "Over"}) {
        QMenu *menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        menu->addAction(QString::fromLatin1(title));
    }
    window.resize(316, 504 + window.menuBar()->sizeHint().height());
    window.show();
    return application.exec();
}
