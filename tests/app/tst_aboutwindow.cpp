// The about window: its layout and picture, the application icon, and its modal showing
// from the main window's menu.

// Mouse and key events go through the window system layer, as a user's do, so that a
// window blocked by a modal one really refuses them.
#define QTEST_QPA_MOUSE_HANDLING

#include "DialogAnswers.h"
#include "StartedProgram.h"
#include "TempNotesFolder.h"
#include "WindowSuite.h"

#include "app/unit1.h"
#include "app/unit4.h"
#include "forms/TApplication.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <memory>

using unit1::Form1;
using unit4::Form4;
using unit4::TForm4;

namespace {

// The close box, or the close command of the system menu: a close request from the
// window system.
void closeThroughFrame(QWidget *window)
{
    window->windowHandle()->close();
}

bool centredOnScreen(const QWidget *window)
{
    const QRect area = window->screen()->availableGeometry();
    const QPoint offset = window->frameGeometry().center() - area.center();
    return offset.manhattanLength() <= 2;
}

} // namespace

class AboutWindowTest : public support::WindowSuite {
    Q_OBJECT

    // Shows the about window as "Over" does, runs `whileShown` inside its modal loop
    // and closes it through the frame; returns the modal result.
    forms::TModalResult showAbout(std::function<void()> whileShown = {})
    {
        support::whenShown<TForm4>([whileShown](TForm4 *form) {
            if (whileShown)
                whileShown();
            closeThroughFrame(form);
        });
        return Form4->ShowModal();
    }

    // Every case starts the program afresh: none depends on what another left.
    void startCase() override
    {
        notes_->addNote("Boodschappen", "melk\r\n");
        application_ = support::startProgram();
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }

private slots:
    void layout()
    {
        QVERIFY(!Form4->isVisible());
        QCOMPARE(Form4->Caption(), std::string("Over Zimrel"));
        QVERIFY(Form4->menuWidget() == nullptr);

        QCOMPARE(Form4->Label1->Caption(), std::string("Zimrel"));
        QCOMPARE(Form4->Label2->Caption(), std::string("v2.0.0"));
        const std::string credit = Form4->Label3->Caption();
        QVERIFY(!credit.empty());
        QVERIFY(credit.find('\n') == std::string::npos);

        QCOMPARE(Form4->Label1->font().pixelSize(), 20);
        QVERIFY(!Form4->Label2->testAttribute(Qt::WA_SetFont));
        QVERIFY(!Form4->Label3->testAttribute(Qt::WA_SetFont));

        // The labels take the size of their text, on one line, inside the window.
        for (forms::TLabel *label : {Form4->Label1, Form4->Label2, Form4->Label3}) {
            QCOMPARE(label->size(), label->sizeHint());
            QVERIFY(!label->wordWrap());
            QVERIFY(Form4->rect().contains(label->geometry()));
        }
        // Later controls lie above earlier ones, and none overlap.
        QVERIFY(!Form4->Label1->geometry().intersects(Form4->Label2->geometry()));
        QVERIFY(!Form4->Label2->geometry().intersects(Form4->Label3->geometry()));

        QVERIFY(Form4->Image1->hasScaledContents());

        for (QWidget *control : Form4->findChildren<QWidget *>())
            QCOMPARE(control->focusPolicy(), Qt::NoFocus);
    }

    void picture()
    {
        const QImage picture = Form4->Image1->pixmap().toImage();
        QCOMPARE(picture.size(), QSize(128, 128));
        QVERIFY(picture.hasAlphaChannel());
        // Transparent outside the sheets, white paper inside them.
        QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(picture.pixelColor(127, 0).alpha(), 0);
        QCOMPARE(picture.pixelColor(60, 64), QColor(Qt::white));
    }

    void applicationIcon()
    {
        const QIcon icon = QApplication::windowIcon();
        QList<QSize> sizes = icon.availableSizes();
        std::sort(sizes.begin(), sizes.end(),
                  [](QSize a, QSize b) { return a.width() < b.width(); });
        const QList<QSize> expected = {{16, 16}, {32, 32},   {48, 48},
                                       {64, 64}, {128, 128}, {256, 256}};
        QCOMPARE(sizes, expected);
        for (const QSize size : expected)
            QVERIFY(icon.pixmap(size).hasAlphaChannel());
        // No window sets an icon of its own: all show the application's.
        QVERIFY(!Form1->testAttribute(Qt::WA_SetWindowIcon));
        QVERIFY(!Form4->testAttribute(Qt::WA_SetWindowIcon));
        // The desktop ties the windows to the desktop entry, and so to its icon in the
        // task bar, by the program's desktop file name: the entry's file name.
        QVERIFY(QFile::exists(QStringLiteral(ZIMREL_RESOURCES "/")
                              + QGuiApplication::desktopFileName() + QStringLiteral(".desktop")));
    }

    void shownModallyByOver()
    {
        bool shown = false;
        support::whenShown<TForm4>([&shown](TForm4 *form) {
            shown = form->isVisible() && QApplication::activeModalWidget() == form;
            closeThroughFrame(form);
        });
        Form1->MenuItem6->trigger();
        QVERIFY(shown);
        QVERIFY(!Form4->isVisible());
        QVERIFY(Form1->isEnabled());
    }

    void mainWindowTakesNoInputMeanwhile()
    {
        QWindow *main = Form1->windowHandle();
        const auto clickAt = [main](QWidget *where, QPoint at) {
            QTest::mouseClick(main, Qt::LeftButton, {}, where->mapTo(Form1, at));
        };
        const QPoint row = Form1->ListBox1->ItemRect(0).center();
        const QPoint menu =
            Form1->MainMenu1->actionGeometry(Form1->MenuItem1->menuAction()).center();

        unit1::SelectedNote.clear();
        showAbout([&] {
            clickAt(Form1->ListBox1->viewport(), row);
            clickAt(Form1->MainMenu1, menu);
            QTest::keyClick(main, Qt::Key_Down);
            QCoreApplication::processEvents();
            QVERIFY(!Form1->MenuItem1->isVisible());
        });
        QVERIFY(unit1::SelectedNote.empty());
        QCOMPARE(Form1->ListBox1->currentIndex().row(), -1);

        // Afterwards the same click reaches the list again.
        clickAt(Form1->ListBox1->viewport(), row);
        QCOMPARE(unit1::SelectedNote, std::string("Boodschappen"));
    }

    void closingThroughTheFrameGivesCancel()
    {
        QCOMPARE(showAbout(), forms::mrCancel);
        QVERIFY(!Form4->isVisible());
    }

    void secondShowingIsTheSameAndCentredAgain()
    {
        QImage first;
        bool centred = false;
        showAbout([&] {
            centred = centredOnScreen(Form4);
            first = Form4->grab().toImage();
            // The user moves it, resizes it; the controls stay where they are.
            Form4->move(Form4->pos() + QPoint(40, 30));
            Form4->resize(500, 300);
            QCOMPARE(Form4->Image1->geometry(), QRect(8, 8, 90, 90));
            QCOMPARE(Form4->Label3->pos(), QPoint(112, 72));
        });
        QVERIFY(centred);
        Form4->resize(320, 112);

        QImage second;
        showAbout([&] {
            centred = centredOnScreen(Form4);
            second = Form4->grab().toImage();
        });
        QVERIFY(centred);
        QCOMPARE(second, first);
    }
};

QTEST_MAIN(AboutWindowTest)
#include "tst_aboutwindow.moc"
