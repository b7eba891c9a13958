// A window built from a Designer layout with the toolkit's controls, the way
// the program's windows are built.

#include "ui_TLayoutProbe.h"

#include "forms/TApplication.h"
#include "forms/TForm.h"

#include <QTest>

#include <memory>
#include <stdexcept>

using namespace forms;

namespace {

class TLayoutProbe : public TForm, public Ui::TLayoutProbe {
    Q_OBJECT

public:
    TLayoutProbe()
    {
        setupUi(this);
        Loaded();
    }
};

// A window class that forgot its layout.
class TNoLayout : public TForm {
    Q_OBJECT
};

} // namespace

class LayoutTest : public QObject {
    Q_OBJECT

    int argc_ = 0;
    std::unique_ptr<TApplication> application_;
    // The application clears the window's pointer when it destroys the window
    // in cleanup(), so the pointer must outlive the test function.
    TLayoutProbe *Probe = nullptr;

private slots:
    void init() { application_ = std::make_unique<TApplication>(argc_, nullptr); }
    void cleanup() { application_.reset(); }

    void builtAsLaidOut()
    {
        Application->CreateForm(Probe);
        QVERIFY(!Probe->isVisible());
        Probe->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Probe));
        QCOMPARE(Probe->centralWidget()->size(), QSize(549, 464));
        QCOMPARE(Probe->Edit1->geometry(), QRect(8, 8, 534, 36));
        QCOMPARE(Probe->Memo1->geometry(), QRect(8, 64, 534, 352));
        QCOMPARE(Probe->Edit1->font().pixelSize(), 20);
        QCOMPARE(Probe->Label1->font().pixelSize(), 20);
        QCOMPARE(Probe->Label1->Caption(), std::string("Jan && Piet"));
        QCOMPARE(Probe->Label1->accessibleName(), QString("Jan & Piet"));
        QCOMPARE(Probe->Edit1->accessibleName(), QString("Titel"));
        QCOMPARE(Probe->Memo1->Text(), std::string("Memo1"));
        QVERIFY(Probe->Image1->hasScaledContents());

        // The tab order of the layout; the first stop has the focus.
        QTRY_COMPARE(QApplication::focusWidget(), Probe->Memo1);
        QTest::keyClick(Probe->Memo1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Probe->Button1);
        QTest::keyClick(Probe->Button1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Probe->Edit1);
    }

    void resizingMovesNothing()
    {
        Application->CreateForm(Probe);
        Probe->Show();
        Probe->resize(900, 700);
        QCOMPARE(Probe->Memo1->geometry(), QRect(8, 64, 534, 352));
        QCOMPARE(Probe->Button1->geometry(), QRect(8, 424, 264, 32));
    }

    void windowWithoutItsLayoutIsRefused()
    {
        RequireDerivedFormResource = true;
        TNoLayout *Broken = nullptr;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, Application->CreateForm(Broken));
        QVERIFY(!Broken);
        RequireDerivedFormResource = false;
    }
};

QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
