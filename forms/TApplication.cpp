/*
 * Owns the forms and the Ending, and runs the main loop. Construction sets up Qt if needed and
 * publishes the object in Application; Initialize() then starts the watch for end requests,
 * adopt() takes forms in, and Run() shows the first one and loops until the ending leaves the
 * loop. Destruction takes the forms down in reverse order.
 */
#include "forms/TApplication.h"

#include "forms/Pictures.h"
#include "forms/TForm.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>

#include <stdexcept>
#include <utility>

namespace forms {

TApplication *Application = nullptr;
bool RequireDerivedFormResource = false;

TApplication::TApplication(int &argc, char **argv)
{
    if (Application)
        throw std::logic_error("There is an application object already");
    if (!QCoreApplication::instance())
        qtApplication_ = std::make_unique<QApplication>(argc, argv);
    // A file "tool.v2.exe" gives the title "tool.v2": only the last suffix goes.
    Title = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
    ending_ = std::make_unique<Internal::Ending>(*this);
    Application = this;
}

TApplication::~TApplication()
{
    // First, so that no signal or close request reaches a form while the forms go.
    ending_.reset();
    while (!forms_.empty()) {
        // Taken out of forms_ first, so that the list never holds a form being destroyed.
        Owned last = std::move(forms_.back());
        forms_.pop_back();
        // Hidden before it goes, and without a close event: no close handler runs.
        last.form->hide();
        last.form.reset();
        last.forget();
    }
    Application = nullptr;
}

void TApplication::Initialize(const std::string &name, const std::string &desktopFileName)
{
    QCoreApplication::setApplicationName(QString::fromStdString(name));
    QGuiApplication::setDesktopFileName(QString::fromStdString(desktopFileName));
    QApplication::setQuitOnLastWindowClosed(false);
    // The application icon: the pictures in the resource folder ":/MAINICON",
    // one per size, each named with its format's suffix.
    const QDir icons(QStringLiteral(":/MAINICON"));
    if (!icons.isEmpty(QDir::Files)) {
        QIcon icon;
        for (const QString &file : icons.entryList(QDir::Files))
            icon.addPixmap(QPixmap::fromImage(readPicture(icons.filePath(file))));
        QApplication::setWindowIcon(icon);
    }
    ending_->watch();
}

void TApplication::adopt(std::unique_ptr<TForm> form, std::function<void()> forget)
{
    if (RequireDerivedFormResource && !form->layoutLoaded())
        throw std::logic_error("Window class without its layout");
    forms_.push_back({std::move(form), std::move(forget)});
}

TForm *TApplication::MainForm() const
{
    return forms_.empty() ? nullptr : forms_.front().form.get();
}

TForm *TApplication::Forms(int index) const
{
    return forms_.at(std::size_t(index)).form.get();
}

void TApplication::Run()
{
    if (TForm *main = MainForm())
        main->Show();
    // Show() may run handlers that end the application; a loop started after leaveLoops has run
    // would not be left.
    if (Terminated())
        return;
    QEventLoop loop;
    const Internal::LoopGuard running(loop);
    loop.exec();
}

} // namespace forms
