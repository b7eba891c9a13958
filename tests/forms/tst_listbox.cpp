// The list box's click rule, driven with real mouse and key events.

#include "forms/TListBox.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

using forms::TListBox;

namespace {

// Items that the list does not hold as strings of its own, and that replace
// their rows in place.
class ViewItems final : public forms::TListItems {
public:
    // The base class is initialised before items_, so items.size() is read while the vector is
    // still full; only then is it moved into the member.
    explicit ViewItems(std::vector<std::string_view> items)
        : TListItems(int(items.size())), items_(std::move(items))
    {}
    // The row is not checked here, so it must lie between 0 and the item count less one.
    std::string_view at(int row) const override { return items_[std::size_t(row)]; }

    // `fail`: the change throws once the rows are gone.
    void replace(std::vector<std::string_view> items, bool fail = false)
    {
        replaceRows([&] {
            items_ = std::move(items);
            if (fail)
                throw std::runtime_error("niet gelukt");
            return int(items_.size());
        });
    }

private:
    // Only views are held, so the characters must outlive this object. The test below passes
    // string literals, which last as long as the program.
    std::vector<std::string_view> items_;
};

} // namespace

class ListBoxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window_;
    // Owned by window_ as its Qt child, so cleanup() destroys it along with the window and it must
    // not be used until init() has run again.
    TListBox *list_ = nullptr;
    QStringList clicks_; // the selected text each click found, "-" for none
    // The handler reads this at every click, so a test may set it after init() has made the
    // connection.
    bool clearOnClick_ = false;

    // The point is used as a viewport position, which is why the mouse events go to
    // list_->viewport() and not to the list itself.
    QPoint rowCentre(int row) const { return list_->ItemRect(row).center(); }

    // The tip the list shows where the pointer rests at `point`, or nothing
    // (or "not hidden" when the last one would not go).
    QString tipAt(const QPoint &point)
    {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return QStringLiteral("not hidden");
        QHelpEvent event(QEvent::ToolTip, point, list_->viewport()->mapToGlobal(point));
        QApplication::sendEvent(list_->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

private slots:
    void init()
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(320, 300);
        list_ = new TListBox(window_.get());
        list_->setGeometry(8, 0, 304, 296);
        list_->setFontHeight(20);
        // An ordinary title, an empty one and one with a single backslash. They are set before the
        // handler is connected, so filling the list cannot leave anything in clicks_.
        list_->setItems({"Boodschappen", "", "Werk\\plan"});
        clicks_.clear();
        clearOnClick_ = false;
        // The text is recorded before the selection is cleared; the other way round every entry
        // would be "-". Testing ItemIndex() keeps the empty title in row 1, recorded as "", apart
        // from no selection.
        connect(list_, &TListBox::Click, this, [this] {
            clicks_ << (list_->ItemIndex() < 0 ? QString("-")
                                               : QString::fromStdString(list_->selectedText()));
            if (clearOnClick_)
                list_->SetItemIndex(-1);
        });
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup() { window_.reset(); }

    // In the second case the selection is back at -1 before the button comes up, and the release
    // must still not raise another click.
    void clickOnTitleClicksOnceWithTheTitleSelected_data()
    {
        QTest::addColumn<bool>("clearOnClick");
        QTest::newRow("selection kept") << false;
        QTest::newRow("handler clears the selection") << true;
    }

    void clickOnTitleClicksOnceWithTheTitleSelected()
    {
        QFETCH(bool, clearOnClick);
        clearOnClick_ = clearOnClick;
        QTest::mousePress(list_->viewport(), Qt::LeftButton, {}, rowCentre(2));
        QCOMPARE(clicks_, QStringList({"Werk\\plan"})); // after the change, before release
        QTest::mouseRelease(list_->viewport(), Qt::LeftButton, {}, rowCentre(2));
        QCOMPARE(clicks_, QStringList({"Werk\\plan"}));
    }

    void clickOnSelectedTitleClicksOnRelease()
    {
        // Row 0 is selected beforehand, so the press changes nothing and the click has to wait for
        // the release.
        list_->SetItemIndex(0);
        QTest::mousePress(list_->viewport(), Qt::LeftButton, {}, rowCentre(0));
        QCOMPARE(clicks_, QStringList());
        QTest::mouseRelease(list_->viewport(), Qt::LeftButton, {}, rowCentre(0));
        QCOMPARE(clicks_, QStringList({"Boodschappen"}));
    }

    void clickOnEmptyTitleFindsItSelected()
    {
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, rowCentre(1));
        QCOMPARE(clicks_, QStringList({""}));
        QCOMPARE(list_->ItemIndex(), 1);
    }

    void clickBelowTheTitlesClicksOnReleaseWithNothingSelected()
    {
        // Five pixels above the viewport's lower edge, which the three short rows do not reach.
        const QPoint below(20, list_->viewport()->height() - 5);
        QTest::mousePress(list_->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(clicks_, QStringList());
        QTest::mouseRelease(list_->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(clicks_, QStringList({"-"}));
    }

    void clickIntoEmptyList()
    {
        list_->setItems({});
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(clicks_, QStringList({"-"}));
    }

    void doubleClickPicksAgain()
    {
        // Clearing after each click means the second press finds nothing selected and has to pick
        // row 0 afresh. Only the first two entries are checked; the number of clicks after them is
        // left open.
        clearOnClick_ = true;
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, rowCentre(0));
        QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, rowCentre(0));
        QCOMPARE(clicks_.first(), QString("Boodschappen"));
        QCOMPARE(clicks_.at(1), QString("Boodschappen"));
    }

    // Cleared selections keep the keyboard's place: each arrow press picks the
    // next title and raises one click.
    void keyboardMovesClickOnceEach()
    {
        // ItemIndex() is -1 again before each key, yet three presses of Down must give rows 0, 1
        // and 2. A list that lost its place would record "Boodschappen" three times.
        clearOnClick_ = true;
        list_->setFocus();
        QTest::keyClick(list_, Qt::Key_Down);
        QTest::keyClick(list_, Qt::Key_Down);
        QTest::keyClick(list_, Qt::Key_Down);
        QCOMPARE(clicks_, QStringList({"Boodschappen", "", "Werk\\plan"}));
        QTest::keyClick(list_, Qt::Key_Home);
        QCOMPARE(clicks_.last(), QString("Boodschappen"));
        QCOMPARE(list_->ItemIndex(), -1);
    }

    void keyThatChangesNothingDoesNotClick()
    {
        list_->setFocus();
        list_->SetItemIndex(0);
        // Row 0 has no row above it, so the selection stays where it is.
        QTest::keyClick(list_, Qt::Key_Up);
        QCOMPARE(clicks_, QStringList());
    }

    void programChangesDoNotClick()
    {
        list_->SetItemIndex(2);
        QCOMPARE(list_->selectedText(), std::string("Werk\\plan"));
        list_->SetItemIndex(-1);
        list_->setItems({"a", "b"});
        QCOMPARE(list_->ItemIndex(), -1);
        QCOMPARE(clicks_, QStringList());
    }

    // The items are bytes: what is not UTF-8 shows as a replacement character
    // and still comes back as it was set.
    void itemsKeepTheirBytes()
    {
        // The byte E9 alone is not valid UTF-8, while C3 A9 encodes U+00E9. Rows 0 and 1 therefore
        // differ both in their bytes and in what the model shows.
        list_->setItems({"caf\xe9", "caf\xc3\xa9", ""});
        QCOMPARE(list_->Count(), 3);
        QCOMPARE(list_->model()->index(0, 0).data().toString(), QStringLiteral("caf\ufffd"));
        QCOMPARE(list_->model()->index(1, 0).data().toString(), QStringLiteral("caf\u00e9"));
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, rowCentre(0));
        QCOMPARE(list_->selectedText(), std::string("caf\xe9"));
        QCOMPARE(list_->Item(1), std::string("caf\xc3\xa9"));
        QCOMPARE(list_->Item(2), std::string());
        // Row 3 is one past the last item and gives an empty string, the same answer as the empty
        // title in row 2.
        QCOMPARE(list_->Item(3), std::string());
    }

    // Items of another kind than strings, which the list takes over, are the
    // same items, and replace the old ones with nothing selected.
    void itemsOfAnotherKindAreTakenAsTheyStand()
    {
        // Selecting a row first makes the later check for -1 show that the replacement dropped the
        // selection.
        list_->SetItemIndex(0);
        list_->setListItems(
            std::make_unique<ViewItems>(std::vector<std::string_view>{"caf\xe9", "", "abc"}));
        QCOMPARE(list_->Count(), 3);
        QCOMPARE(list_->ItemIndex(), -1);
        QCOMPARE(list_->Item(0), std::string("caf\xe9"));
        QCOMPARE(list_->Item(1), std::string());
        QCOMPARE(list_->Item(2), std::string("abc"));
        QCOMPARE(list_->model()->index(2, 0).data().toString(), QStringLiteral("abc"));
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, rowCentre(2));
        QCOMPARE(list_->selectedText(), std::string("abc"));
    }

    // Rows replaced in place are the new rows, with nothing selected and no
    // keyboard cursor, as with new items; a change that fails leaves none.
    void rowsReplacedInPlaceAreTakenAsTheyStand()
    {
        auto *items = new ViewItems({"een", "twee"});
        list_->setListItems(std::unique_ptr<ViewItems>(items));
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, rowCentre(1));
        QCOMPARE(list_->selectedText(), std::string("twee"));
        clicks_.clear();

        items->replace({"drie", "vier", "vijf"});
        QCOMPARE(list_->Count(), 3);
        QCOMPARE(list_->ItemIndex(), -1);
        QCOMPARE(list_->Item(2), std::string("vijf"));
        QCOMPARE(clicks_, QStringList());
        // No keyboard cursor: the first arrow press picks the first row.
        list_->setFocus();
        QTest::keyClick(list_, Qt::Key_Down);
        QCOMPARE(clicks_, QStringList({"drie"}));

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, items->replace({"zes"}, true));
        QCOMPARE(list_->Count(), 0);
        QCOMPARE(list_->ItemIndex(), -1);
        QCOMPARE(list_->selectedText(), std::string());
    }

    // A title cut off at the list's edge shows whole as its row's tip; one
    // that fits shows none, and nor does the room below the rows.
    void cutTitleShowsWholeAsItsTip()
    {
        const std::string cut = "Boodschappen (conflict 2026-12-15 18.30.05) voor het weekend";
        list_->setItems({"Boodschappen", cut, "caf\xe9 " + cut});
        QCOMPARE(tipAt(rowCentre(0)), QString());
        QCOMPARE(tipAt(rowCentre(1)), QString::fromStdString(cut));
        QCOMPARE(tipAt(rowCentre(2)), QString::fromStdString("caf\ufffd " + cut));
        QCOMPARE(tipAt(rowCentre(2) + QPoint(0, 200)), QString());
        QToolTip::hideText();

        // Wide enough for every title: none is cut.
        window_->resize(1000, 300);
        list_->setGeometry(8, 0, 984, 296);
        QCOMPARE(tipAt(rowCentre(1)), QString());
        QToolTip::hideText();
    }

    void rightClickThatChangesTheSelectionClicks()
    {
        // Nothing is selected at first, so the right button moves the selection from -1 to 0;
        // press and release together must give one click.
        QTest::mouseClick(list_->viewport(), Qt::RightButton, {}, rowCentre(0));
        QCOMPARE(clicks_, QStringList({"Boodschappen"}));
    }
};

QTEST_MAIN(ListBoxTest)
#include "tst_listbox.moc"
