/*
 * Drives a live number-conversion window through Qt Test and checks what a user or an assistive
 * client would get from it: text, message boxes, focus, keys and painted pixels. Qt Test runs init
 * and cleanup around each data row, so a row starts with a newly opened window and shares no state
 * with the row before. Most tests pass a direction and an input to the fixture's convert, or act
 * on the controls themselves, then compare history(), shownWidth() and boxes_ with the exact
 * expected values. Slots ending in _data fill the table that the test of the same name reads with
 * QFETCH. The painting tests follow a stricter order: let the posted paint run, capture the
 * window, force a repaint, and compare the two images.
 */
#include "platform/textbox.h"
#include "qtfixes/install.h"
#include "window/form1.h"
#include "windowdriver.h"
#include "windowevents.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <tuple>

using platform::TextBox;

namespace {

using driver::pageOf;
using driver::pages;

// The direction button's name leads to its page index, and that index into the shared page table
// gives the input box's name. Tests can thus take a direction as their one parameter and still
// find the box that belongs to it.
QString inputFor(const QString& direction) {
    return QLatin1String(pages[pageOf(direction)].input);
}

// What the window's backing store holds where the widget is, as the window was last painted.
QImage backingStoreUnder(QWidget* window, const QWidget* widget) {
    // grabWindow takes coordinates relative to the window, while the widget may be nested several
    // parents deep, so its origin is mapped up to the window first.
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    // This differs from QWidget::grab, which would render the widget afresh and so hide a stale
    // area. The conversion to RGB32 leaves the alpha channel out, so comparing two captures
    // compares colours alone.
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Counts the events of one type that reach the objects it filters.
class EventCounter : public QObject {
public:
    // One counter can be installed on several objects; their events then add up in the same count,
    // because the watched object is not told apart.
    explicit EventCounter(QEvent::Type type)
        : type_(type) {}
    // Public so that a test can set it back to zero between two steps and count the events of one
    // step alone.
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The comparison yields 0 or 1, so events of other types leave the count as it is.
        count += event->type() == type_;
        // The base implementation returns false, which lets the event go on to its target. The
        // counter therefore observes without changing how the window behaves.
        return QObject::eventFilter(watched, event);
    }

private:
    // Fixed at construction; a test that wants to count two types, or two objects separately,
    // needs two counters.
    QEvent::Type type_;
};

} // namespace

// The window as a user drives it: its commands, its history, its keys and its control tree.
class TestForm1 : public QObject, protected WindowFixture {
    Q_OBJECT

private slots:
    // Qt Test finds these three by their names and does not count them as tests: the first runs
    // once before everything else, the other two around each test function call, which means once
    // per data row.
    void initTestCase();
    void init();
    void cleanup();

    // Private slots are what Qt Test discovers and runs, in the order of declaration. A _data slot
    // is run as the table for the slot whose name it extends, so renaming one of a pair without
    // the other leaves the test without its rows.
    void opensInItsStartState();
    void convertsInEachDirection_data();
    void convertsInEachDirection();
    void showsTheBitWidthOnAllPages_data();
    void showsTheBitWidthOnAllPages();
    void widthIndicatorsAreOutputsOnly();
    void failuresShowExactlyOneBox_data();
    void failuresShowExactlyOneBox();
    void historyGrowsAcrossPages();
    void onlyTheSourceBoxIsScrolledToItsEnd();
    void aPageShowsTheHistoryAtItsNewestLine_data();
    void aPageShowsTheHistoryAtItsNewestLine();
    void firstCheckedDirectionDecides();
    void pageChangeUnchecksTheDirectionsOnly();
    void enterConvertsOnceFromAnyFocus_data();
    void enterConvertsOnceFromAnyFocus();
    void heldEnterConvertsOnce();
    void lettersAreCapitalsWhereTheyShouldBe();
    void historySelectionIsHiddenWithoutFocus();
    void historyIsSelectedWholeAsItTakesTheFocus_data();
    void historyIsSelectedWholeAsItTakesTheFocus();
    void historyIsReadOnlyButCopyable();
    void copiesExactlyTheSelection_data();
    void copiesExactlyTheSelection();
    void aCopyStaysAsTheHistoryGrows_data();
    void aCopyStaysAsTheHistoryGrows();
    void historyAfterALongLineShowsWhatAFullRepaintShows_data();
    void historyAfterALongLineShowsWhatAFullRepaintShows();
    void aCommandOfAHiddenPageShowsInTheShownBox();
    void aCommandRepaintsOnlyTheScrollBarThatMoves();
    void aBarShownAsNeededComesWithTheLines();
    void tabMovesThroughEachPageInOrder_data();
    void tabMovesThroughEachPageInOrder();
    void focusIsMarkedFromTheStart();
    void typingStartsInTheDecimalInput();
    void pageChangeByKeyFocusesTheNewInput_data();
    void pageChangeByKeyFocusesTheNewInput();
    void pageKeysWorkFromEveryControl_data();
    void pageKeysWorkFromEveryControl();
    void allFourArrowKeysMoveInAToGroup_data();
    void allFourArrowKeysMoveInAToGroup();
    void controlTreeMatchesTheDesign();
};

// Installed once, before init opens the first window, so that the windows of all the tests run
// with the same fixes in place.
void TestForm1::initTestCase() {
    qtfixes::install();
}

// A new window per row means an empty history and unchecked directions, which the exact
// comparisons of the whole history in the tests rely on.
void TestForm1::init() {
    openWindow();
}

// Qt Test calls this after a failed row as well, so a window that failed a check does not stay
// open and take the focus from the next row's window.
void TestForm1::cleanup() {
    closeWindow();
}

// A click on the button without any other step is part of the start state too: with no direction
// checked it must lead to one message and nothing else.
void TestForm1::opensInItsStartState() {
    QCOMPARE(get<QTabWidget>("tabControl1")->currentWidget(), get("tabDecimal"));
    // The search covers the pages that are not showing as well, since findChildren follows the
    // object tree and not visibility.
    for (TextBox* text : window_->findChildren<TextBox*>())
        QVERIFY2(text->Text().isEmpty(), qPrintable(text->objectName()));
    // The bit-width indicators are radio buttons too, so this loop also establishes that no width
    // is shown before the first conversion.
    for (QRadioButton* button : window_->findChildren<QRadioButton*>())
        QVERIFY2(!button->isChecked(), qPrintable(button->objectName()));
    get<QPushButton>("btnConvert")->click();
    QCOMPARE(boxes_, QStringList{"Please select a conversion!"});
}

// Columns are the direction button, the text typed and the one history line it must produce. A
// line has the form input, blank, arrow, blank, result, line feed.
void TestForm1::convertsInEachDirection_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("line");

    QTest::newRow("decimal to binary") << "radioButtonFromDecToBin"
                                       << "255"
                                       << "255 ----> 11111111\n";
    // A negative decimal number comes out as its 64-bit two's-complement pattern, so -1 gives
    // sixteen F's.
    QTest::newRow("decimal to hex, negative") << "radioButtonFromDecToHex"
                                              << "-1"
                                              << "-1 ----> FFFFFFFFFFFFFFFF\n";
    QTest::newRow("binary to decimal") << "radioButtonFromBinToDec"
                                       << "1010"
                                       << "1010 ----> 10\n";
    QTest::newRow("binary to hex") << "radioButtonFromBinToHex"
                                   << "100000000"
                                   << "100000000 ----> 100\n";
    QTest::newRow("hex to decimal") << "radioButtonFromHexToDec"
                                    << "FF"
                                    << "FF ----> 255\n";
    QTest::newRow("hex to binary") << "radioButtonFromHexToBin"
                                   << "10"
                                   << "10 ----> 10000\n";
    // The history quotes the input unchanged. The trailing blank of the input and the blank before
    // the arrow stand side by side, which is why the expected line has two blanks there, while the
    // value read is plain 5, or 101.
    QTest::newRow("input kept as typed, blanks and all") << "radioButtonFromDecToBin"
                                                         << " +5 "
                                                         << " +5  ----> 101\n";
}

// An empty boxes_ shows that the conversion raised no message, and the input comparison shows that
// converting does not tidy or clear what was typed.
void TestForm1::convertsInEachDirection() {
    QFETCH(QString, direction);
    QFETCH(QString, input);
    QFETCH(QString, line);

    convert(direction, input);
    QCOMPARE(boxes_, QStringList());
    QCOMPARE(history(), line);
    QCOMPARE(box(inputFor(direction))->Text(), input);

    // A second click without touching anything else must repeat the line. It would fail if a
    // command used up the input or unchecked the direction.
    get<QPushButton>("btnConvert")->click();
    QCOMPARE(history(), line + line);
}

// The rows sit on both sides of each limit. Numbers from zero up are measured by the unsigned
// range and negative ones by the signed range: 255 still fits 8 bits and 256 needs 16, while -128
// fits 8 bits and -129 needs 16.
void TestForm1::showsTheBitWidthOnAllPages_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("width");

    const char* dec = "radioButtonFromDecToBin";
    const char* bin = "radioButtonFromBinToDec";
    const char* hex = "radioButtonFromHexToDec";
    QTest::newRow("dec 0") << dec << "0" << 8;
    QTest::newRow("dec 255") << dec << "255" << 8;
    QTest::newRow("dec 256") << dec << "256" << 16;
    QTest::newRow("dec 65535") << dec << "65535" << 16;
    QTest::newRow("dec 65536") << dec << "65536" << 32;
    QTest::newRow("dec 4294967295") << dec << "4294967295" << 32;
    QTest::newRow("dec 4294967296") << dec << "4294967296" << 64;
    QTest::newRow("dec max") << dec << "9223372036854775807" << 64;
    QTest::newRow("dec -1") << dec << "-1" << 8;
    QTest::newRow("dec -128") << dec << "-128" << 8;
    QTest::newRow("dec -129") << dec << "-129" << 16;
    QTest::newRow("dec -32768") << dec << "-32768" << 16;
    QTest::newRow("dec -32769") << dec << "-32769" << 32;
    QTest::newRow("dec -2147483648") << dec << "-2147483648" << 32;
    QTest::newRow("dec -2147483649") << dec << "-2147483649" << 64;
    QTest::newRow("dec -5000000000") << dec << "-5000000000" << 64;
    // An empty input counts as 8 bits and not as an absence of width; the failure test relies on
    // the same rule for its ERROR line.
    QTest::newRow("dec empty") << dec << "" << 8;
    QTest::newRow("bin eight ones") << bin << "11111111" << 8;
    QTest::newRow("bin one and eight zeros") << bin << "100000000" << 16;
    // The value decides, not the number of digits typed: sixteen binary digits with the value 1
    // still show 8 bits.
    QTest::newRow("bin one behind fifteen zeros") << bin << "0000000000000001" << 8;
    // Sixty-four ones are read as a signed 64-bit pattern, so the value is -1 and fits 8 bits. The
    // row with FFFFFFFFFFFFFF80 works the same way and gives -128.
    QTest::newRow("bin 64 ones is -1") << bin << QString(64, u'1') << 8;
    QTest::newRow("hex FFFF") << hex << "FFFF" << 16;
    QTest::newRow("hex 10000") << hex << "10000" << 32;
    // Eight F's do not fill 64 bits, so this is the positive 4294967295, which needs 32 bits, and
    // not -1.
    QTest::newRow("hex FFFFFFFF") << hex << "FFFFFFFF" << 32;
    QTest::newRow("hex 100000000") << hex << "100000000" << 64;
    QTest::newRow("hex FFFFFFFFFFFFFF80 is -128") << hex << "FFFFFFFFFFFFFF80" << 8;
    QTest::newRow("hex 8000000000000000 is min") << hex << "8000000000000000" << 64;
}

void TestForm1::showsTheBitWidthOnAllPages() {
    QFETCH(QString, direction);
    QFETCH(QString, input);
    QFETCH(int, width);

    // Start from another width, so the check must move every page's indicator.
    convert("radioButtonFromDecToBin", width == 16 ? "1" : "300");
    // Without this guard a row could pass because the indicator already stood at the expected
    // width. 300 shows 16 bits, so a row that expects 16 starts from 1, which shows 8.
    QVERIFY(shownWidth() != width);
    // Created after the preparing conversion and before the one under test, so the announcement it
    // reports is that of the change being checked.
    const LastAnnouncement announced(window_.get());
    convert(direction, input);
    QCOMPARE(shownWidth(), width);

    // Assistive clients never visit the disabled indicators: each group states the width, and the
    // window announced the change.
    const QString shown = radio(pages[0].indicators[width == 8    ? 0
                                                    : width == 16 ? 1
                                                    : width == 32 ? 2
                                                                  : 3])
                              ->text();
    for (const char* group :
         {"groupBoxFromDecBitWidth", "groupBoxFromBinBitWidth", "groupBoxFromHexBitWidth"})
        QCOMPARE(accessible(get(group))->text(QAccessible::Description), shown);
    QCOMPARE(announced.text(), "Bit Width: " + shown);
}

// Neither a click nor a key changes an indicator, and Tab never stops on one.
void TestForm1::widthIndicatorsAreOutputsOnly() {
    // 300 sets the indicator to 16 bits, so a click that did reach the byte indicator would show
    // up as a change to 8.
    convert("radioButtonFromDecToBin", "300");
    QCOMPARE(shownWidth(), 16);
    QRadioButton* byte = radio(pages[0].indicators[0]);
    QTest::mouseClick(byte, Qt::LeftButton);
    // The keys are sent straight to the indicator, whether or not it accepted the focus. Space
    // would check a radio button and Down would move on to its neighbour, so these are the two
    // keys that could alter the width.
    byte->setFocus();
    QTest::keyClick(byte, Qt::Key_Space);
    QTest::keyClick(byte, Qt::Key_Down);
    QCOMPARE(shownWidth(), 16);
    get<QTabWidget>("tabControl1")->setFocus();
    // The decimal page has five stops, the tab strip included, so twelve presses go round the page
    // more than twice and would meet an indicator wherever it stood in the order.
    for (int press = 0; press < 12; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QString focused = QApplication::focusWidget()->objectName();
        QVERIFY2(!focused.contains("Bit") && !focused.contains("bit"), qPrintable(focused));
    }
}

// The last column is the line that the failure adds to the history, and it is empty where the
// input is refused before anything is converted. Positions in the messages count from 1, so the 2
// in 102 is at position 3.
void TestForm1::failuresShowExactlyOneBox_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("addedLine");

    QTest::newRow("no direction") << QString() << "5"
                                  << "Please select a conversion!"
                                  << "";
    QTest::newRow("binary digit 2") << "radioButtonFromBinToHex"
                                    << "102"
                                    << "“2” at position 3 is not a binary digit. A binary number "
                                       "uses only the digits 0 and 1, optionally after 0b."
                                    << "";
    // This is the largest signed 64-bit value plus one, the first decimal number that must be
    // refused at the upper end.
    QTest::newRow("decimal past max") << "radioButtonFromDecToHex"
                                      << "9223372036854775808"
                                      << "The number is too large for 64 bits: a decimal number "
                                         "lies between -9223372036854775808 and "
                                         "9223372036854775807."
                                      << "";
    QTest::newRow("signed hex") << "radioButtonFromHexToBin"
                                << "-FF"
                                << "A hexadecimal number takes no “-” sign: write a negative "
                                   "number as its 64-bit two's-complement pattern (-1 is 16 F's)."
                                << "";
    // A box that read a no-break space as a plain space would let the number through.
    QTest::newRow("decimal ending in a no-break space")
        << "radioButtonFromDecToBin"
        << "12\u00A0"
        << "The invisible character U+00A0 at position 3 is not a decimal digit. A decimal "
           "number is an optional + or - followed by the digits 0 to 9."
        << "";
    // The one row in which a failure still writes a line: an empty input passes the width check as
    // 8 bits, and the conversion itself then reports the error.
    QTest::newRow("empty input: the routine reports")
        << "radioButtonFromHexToDec"
        << ""
        << "The box holds no number: type a hexadecimal number such as FF."
        << " ----> ERROR\n";
}

// A successful conversion first gives the window a state to lose: one history line and a width of
// 32 bits, since 70000 is above 65535. The failure is then judged by what it leaves standing.
void TestForm1::failuresShowExactlyOneBox() {
    QFETCH(QString, direction);
    QFETCH(QString, input);
    QFETCH(QString, message);
    QFETCH(QString, addedLine);

    convert("radioButtonFromDecToBin", "70000");
    const QString before = history();
    QCOMPARE(shownWidth(), 32);
    // From here on boxes_ holds just the messages of the failing command, so the comparison below
    // also catches a second box.
    boxes_.clear();

    if (direction.isEmpty()) {
        get<QTabWidget>("tabControl1")->setCurrentIndex(1); // clears the direction
        box("txtFromBinInput")->setText(input);
        get<QPushButton>("btnConvert")->click();
    } else {
        convert(direction, input);
    }
    QCOMPARE(boxes_, QStringList{message});
    QCOMPARE(history(), before + addedLine);
    // A refused input leaves the indicator at the 32 bits of the earlier conversion. The empty
    // input is measured before it fails, so that row moves the indicator to 8.
    QCOMPARE(shownWidth(), addedLine.isEmpty() ? 32 : 8);
}

// Five commands from three pages must end up in one history in the order they were given. The
// failing last one adds its line like the others and raises the single message. 0xff is quoted as
// 0XFF because the hexadecimal box turns letters into capitals.
void TestForm1::historyGrowsAcrossPages() {
    convert("radioButtonFromDecToBin", "255");
    convert("radioButtonFromBinToDec", "11111111");
    convert("radioButtonFromHexToBin", "0xff");
    convert("radioButtonFromDecToHex", "48879");
    convert("radioButtonFromBinToHex", "");
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(history(), "255 ----> 11111111\n"
                        "11111111 ----> 255\n"
                        "0XFF ----> 11111111\n"
                        "48879 ----> BEEF\n"
                        " ----> ERROR\n");
}

// Sixty lines are meant to overflow the box, so that being at the end and being at the start are
// different scroll positions.
void TestForm1::onlyTheSourceBoxIsScrolledToItsEnd() {
    for (int i = 0; i < 60; ++i)
        convert("radioButtonFromHexToDec", QString::number(i, 16));
    QCoreApplication::processEvents();
    TextBox* source = box("txtFromHexResult");
    // Both halves are needed: the cursor's rectangle lies within the viewport in an unscrolled
    // short history too, so a scroll value above 0 is asked for as well.
    auto endInView = [source] {
        return source->verticalScrollBar()->value() > 0 &&
               source->viewport()->rect().contains(source->cursorRect());
    };
    QVERIFY(endInView());
    QVERIFY(source->textCursor().atEnd());
    // The boxes share one document but not their scroll positions, and those of the pages that are
    // not in use must stay at the top while the lines arrive.
    for (const char* other : {"txtFromDecResult", "txtFromBinResult"})
        QCOMPARE(box(other)->verticalScrollBar()->value(), 0);

    // A failed width check adds nothing and still brings the source box to its end.
    source->verticalScrollBar()->setValue(0);
    QVERIFY(!endInView());
    convert("radioButtonFromHexToDec", "XYZ");
    QCOMPARE(boxes_.size(), 1);
    QVERIFY(endInView());
}

// A page shown after commands on another shows the history at once as the commands' page showed
// it, its newest line at the bottom: the same pixels.
void TestForm1::aPageShowsTheHistoryAtItsNewestLine_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<int>("shown");

    QTest::newRow("hexadecimal commands, the decimal page") << "radioButtonFromHexToDec" << 0;
    QTest::newRow("decimal commands, the binary page") << "radioButtonFromDecToBin" << 1;
    QTest::newRow("binary commands, the hexadecimal page") << "radioButtonFromBinToHex" << 2;
}

void TestForm1::aPageShowsTheHistoryAtItsNewestLine() {
    QFETCH(QString, direction);
    QFETCH(int, shown);

    auto* tabs = get<QTabWidget>("tabControl1");
    // Every page has been shown before, at the history's start.
    for (int page = 0; page < tabs->count(); ++page)
        tabs->setCurrentIndex(page);
    // Written in base 2 the input consists of 0 and 1 alone, so the same loop works for a decimal,
    // a binary or a hexadecimal direction.
    for (int i = 0; i < 40; ++i)
        convert(direction, QString::number(i, 2)); // a number in every radix
    QCoreApplication::processEvents();
    const TextBox* commandsBox = box(pages[pageOf(direction)].history);
    // Captured while the commands' page is still showing, since the page change below hides that
    // box. The picture serves as the reference for the other page's box.
    const QImage commandsPage = commandsBox->viewport()->grab().toImage();

    // Scrolled as the commands' own box is: Qt 6.11's range reaches a line past its newest line.
    tabs->setCurrentIndex(shown);
    // The local variable hides the fixture's history() from here to the end of the function; what
    // is compared is the box and its pixels, not the text.
    TextBox* history = box(pages[shown].history);
    // No events are processed between the page change and these checks, so the position must be
    // right at once and not after a later lay-out.
    QVERIFY(history->verticalScrollBar()->value() > 0);
    QCOMPARE(history->verticalScrollBar()->value(), commandsBox->verticalScrollBar()->value());
    QCOMPARE(history->viewport()->grab().toImage(), commandsPage);

    // Its own command then keeps the newest line in view.
    convert(pages[shown].directions[0], "1");
    QCoreApplication::processEvents();
    // The cursor stands at the end of the text after a command, so its rectangle being inside the
    // viewport means that the newest line can be seen.
    QVERIFY(history->viewport()->rect().contains(history->cursorRect()));
    QVERIFY(!history->document()->isUndoRedoEnabled());
}

void TestForm1::firstCheckedDirectionDecides() {
    // The window never leaves two pages' directions checked, but the command has an order.
    box("txtFromDecInput")->setText("10");
    box("txtFromHexInput")->setText("10");
    // The hexadecimal direction is checked first and the decimal one second, and the inputs give
    // different results: 10 is A from decimal and 16 from hexadecimal. The expected line shows
    // that the decimal page wins.
    radio("radioButtonFromHexToDec")->setChecked(true);
    radio("radioButtonFromDecToHex")->setChecked(true);
    get<QPushButton>("btnConvert")->click();
    QCOMPARE(history(), "10 ----> A\n");
    QCOMPARE(shownWidth(), 8);

    // The width check reads in the deciding page's radix: 256 is decimal here, not hex.
    box("txtFromDecInput")->setText("256");
    // The hexadecimal box still holds 10, which needs 8 bits, so a width of 16 can only have come
    // from the decimal box.
    get<QPushButton>("btnConvert")->click();
    QCOMPARE(shownWidth(), 16);
}

// Directions on all three pages are checked before the page changes, including the page being left
// and the page being entered, so a handler that cleared just one of them would be caught.
void TestForm1::pageChangeUnchecksTheDirectionsOnly() {
    convert("radioButtonFromDecToBin", "300");
    radio("radioButtonFromBinToHex")->setChecked(true);
    radio("radioButtonFromHexToBin")->setChecked(true);
    box("txtFromBinInput")->setText("abc");
    const QString before = history();

    get<QTabWidget>("tabControl1")->setCurrentIndex(2);
    for (const driver::Page& page : pages)
        for (const char* direction : page.directions)
            QVERIFY2(!radio(direction)->isChecked(), direction);
    // Everything but the directions has to survive: the width, the shared history and the inputs,
    // even one such as abc that is not a binary number.
    QCOMPARE(shownWidth(), 16);
    QCOMPARE(history(), before);
    QCOMPARE(box("txtFromDecInput")->Text(), "300");
    QCOMPARE(box("txtFromBinInput")->Text(), "abc");

    // The cleared directions must count for the command as well as for the eye, so the button now
    // asks for a conversion and the history stays as it was.
    get<QPushButton>("btnConvert")->click();
    QCOMPARE(boxes_, QStringList{"Please select a conversion!"});
    QCOMPARE(history(), before);
}

// Return, keypad Enter and Return with a modifier are separate key events in Qt, and a text box, a
// radio button, a push button and a tab bar treat them differently by default. The rows pair the
// keys with the controls where a command could be missed, run twice or turn into a line break.
void TestForm1::enterConvertsOnceFromAnyFocus_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    const char* dec = "radioButtonFromDecToBin";
    QTest::newRow("input box, Return") << dec << "txtFromDecInput" << int(Qt::Key_Return) << 0;
    QTest::newRow("input box, keypad Enter")
        << dec << "txtFromDecInput" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("input box, Shift+Return")
        << dec << "txtFromDecInput" << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    QTest::newRow("input box, Ctrl+Return")
        << dec << "txtFromDecInput" << int(Qt::Key_Return) << int(Qt::ControlModifier);
    QTest::newRow("binary input box") << "radioButtonFromBinToDec"
                                      << "txtFromBinInput" << int(Qt::Key_Return) << 0;
    QTest::newRow("hexadecimal input box") << "radioButtonFromHexToDec"
                                           << "txtFromHexInput" << int(Qt::Key_Return) << 0;
    QTest::newRow("direction button") << dec << dec << int(Qt::Key_Return) << 0;
    QTest::newRow("tab strip") << dec << "tabBar" << int(Qt::Key_Return) << 0;
    QTest::newRow("history box") << dec << "txtFromDecResult" << int(Qt::Key_Return) << 0;
    QTest::newRow("button") << dec << "btnConvert" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void TestForm1::enterConvertsOnceFromAnyFocus() {
    QFETCH(QString, direction);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    get<QTabWidget>("tabControl1")->setCurrentIndex(pageOf(direction));
    radio(direction)->setChecked(true);
    // The digit 1 is valid in each radix and converts to 1 in each direction used here, so one
    // expected line serves all the rows.
    QTest::keyClicks(box(inputFor(direction)), "1");
    // The tab bar belongs to the tab widget and is found by its type, so the rows use a name of
    // their own for it.
    QWidget* target =
        focus == "tabBar" ? get<QTabWidget>("tabControl1")->findChild<QTabBar*>() : get(focus);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Exactly one line rules out two mistakes at once: no command at all, and a second one from a
    // control that reacts to the key itself, such as the focused button. The input still being 1
    // shows that no line break was typed into it.
    QCOMPARE(history(), "1 ----> 1\n");
    QCOMPARE(box(inputFor(direction))->Text(), "1");
    QCOMPARE(boxes_, QStringList());
}

// Holding the key gives one real press followed by auto-repeats. The first convert writes one
// line, the real press adds the second, and the three repeats must add nothing, neither a line in
// the history nor a line break in the input.
void TestForm1::heldEnterConvertsOnce() {
    convert("radioButtonFromDecToHex", "31");
    TextBox* input = box("txtFromDecInput");
    input->setFocus();
    for (bool repeated : {false, true, true, true}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", repeated);
        QApplication::sendEvent(input, &press);
    }
    QCOMPARE(history(), "31 ----> 1F\n31 ----> 1F\n");
    QCOMPARE(input->Text(), "31");
}

// Text can enter a box by typing, pasting, composing with an input method and dropping, and each
// way reaches the widget by a different path. The hexadecimal box must give capitals for all four.
void TestForm1::lettersAreCapitalsWhereTheyShouldBe() {
    QTest::keyClicks(box("txtFromHexInput"), "0xbeef");
    QCOMPARE(box("txtFromHexInput")->Text(), "0XBEEF");
    QApplication::clipboard()->setText("cafe");
    box("txtFromHexInput")->paste();
    QCOMPARE(box("txtFromHexInput")->Text(), "0XBEEFCAFE");
    QInputMethodEvent composed;
    composed.setCommitString("ab");
    QApplication::sendEvent(box("txtFromHexInput"), &composed);
    QCOMPARE(box("txtFromHexInput")->Text(), "0XBEEFCAFEAB");
    // Emptied first, so the result does not depend on where in the earlier text the drop lands.
    box("txtFromHexInput")->setText(QString());
    dropText(box("txtFromHexInput"), "dead");
    QCOMPARE(box("txtFromHexInput")->Text(), "DEAD");

    // The decimal and binary boxes leave letters as they were typed, even ones that make no valid
    // number.
    for (const char* kept : {"txtFromDecInput", "txtFromBinInput"}) {
        QTest::keyClicks(box(kept), "0b1x");
        QCOMPARE(box(kept)->Text(), "0b1x");
    }

    // What the program puts into the history is stored in capitals, not just drawn so.
    convert("radioButtonFromBinToHex", "0b1010");
    convert("radioButtonFromHexToBin", "");
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(history(), "0B1010 ----> A\n ----> ERROR\n");
}

// The history becomes selected as it takes the focus, and the highlight may be painted just while
// it keeps the focus. The selection itself remains afterwards, so the test looks at both the
// cursor and the pixels.
void TestForm1::historySelectionIsHiddenWithoutFocus() {
    convert("radioButtonFromDecToBin", "255");
    TextBox* result = box("txtFromDecResult");
    QCOMPARE(QApplication::focusWidget(), box("txtFromDecInput"));
    // The colour is taken from the Active group, which is how a selection looks in a focused box;
    // finding it while the focus is elsewhere would mean that the selection still shows.
    const QColor highlight = result->palette().color(QPalette::Active, QPalette::Highlight);
    auto highlighted = [&] {
        const QImage shot = result->viewport()->grab().toImage();
        int count = 0;
        // Counts pixels that match the highlight exactly. Blended edges of letters do not match,
        // so the check below asks for more than 50 pixels and not for an exact area.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += shot.pixelColor(x, y) == highlight;
        return count;
    };
    QCOMPARE(highlighted(), 0);
    result->setFocus();
    // QTextCursor gives the break between two lines as a paragraph separator and not as a line
    // feed, hence the unusual ending of the expected text.
    QCOMPARE(result->textCursor().selectedText(),
             "255 ----> 11111111" + QString(QChar::ParagraphSeparator));
    QVERIFY(highlighted() > 50);
    box("txtFromDecInput")->setFocus();
    QVERIFY(result->textCursor().hasSelection());
    QCOMPARE(highlighted(), 0);
}

// A command without the focus in the history selects it whole as the box takes the focus, however
// it comes; Ctrl+C then copies it, and assistive clients are told nothing new. A caret a client
// placed meanwhile stays.
void TestForm1::historyIsSelectedWholeAsItTakesTheFocus_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("whole");
    QTest::newRow("Tab from the input") << "tab" << true;
    QTest::newRow("Return pressed in the history itself") << "return" << true;
    QTest::newRow("the window active again, the focus in the history") << "reactivate" << true;
    QTest::newRow("a client placed the caret meanwhile") << "caret" << false;
}

void TestForm1::historyIsSelectedWholeAsItTakesTheFocus() {
    QFETCH(QString, how);
    QFETCH(bool, whole);
    TextBox* result = box("txtFromDecResult");
    TextBox* input = box("txtFromDecInput");
    // The text is read through the accessibility interface, the same way a screen reader would
    // ask, and not from the text cursor.
    QAccessibleTextInterface* text = accessible(result)->textInterface();
    // Where there is no selection start and end keep their zeros, the text between them is empty,
    // and that is what the caret row expects.
    auto told = [&] {
        int start = 0;
        int end = 0;
        text->selection(0, &start, &end);
        return text->text(start, end);
    };
    // Declared outside the branches so that the second window lives until the end of the test.
    // Closing it earlier could move the activation while the results are being read.
    QWidget other;
    convert("radioButtonFromDecToBin", "1");
    if (how == "tab") {
        // The second line arrives while the focus is in the input, after which Tab brings the
        // focus to the history with both lines in it.
        convert("radioButtonFromDecToBin", "2");
        QTest::keyClick(input, Qt::Key_Tab);
    } else if (how == "return") {
        // Here the box has the focus before the second line comes, so no further change of focus
        // will select the new text: the command itself has to extend the selection over both
        // lines.
        result->setFocus();
        input->setText("2");
        QTest::keyClick(result, Qt::Key_Return);
    } else if (how == "reactivate") {
        result->setFocus();
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // An assistive client can press the button of an inactive window.
        convert("radioButtonFromDecToBin", "2");
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    } else {
        convert("radioButtonFromDecToBin", "2");
        // Placed after the last command and before the focus arrives. The caret must stay at 3,
        // and with nothing selected Ctrl+C must leave the clipboard as it was.
        text->setCursorPosition(3);
        result->setFocus();
    }
    QVERIFY(result->hasFocus());
    QCOMPARE(history(), "1 ----> 1\n2 ----> 10\n");
    QCOMPARE(told(), whole ? history() : QString());
    // A known text goes in first, so a copy that did nothing can be told from one that worked.
    QApplication::clipboard()->setText("earlier");
    QTest::keyClick(result, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), whole ? history() : "earlier");
    // A whole selection leaves the cursor at the end of the text, which is 21 here: 10 characters
    // for the first line and 11 for the second.
    QCOMPARE(result->textCursor().position(), whole ? history().size() : 3);
}

void TestForm1::historyIsReadOnlyButCopyable() {
    convert("radioButtonFromDecToHex", "255");
    TextBox* result = box("txtFromDecResult");
    // Taking the focus selects the whole history, so in an editable box the next typed character
    // or Backspace would replace or delete all of it. That makes this the hardest moment at which
    // to test that nothing changes.
    result->setFocus();
    QTest::keyClicks(result, "99");
    QTest::keyClick(result, Qt::Key_Backspace);
    // Pasting and dropping do not pass through the key handling, so each is tried on its own.
    QApplication::clipboard()->setText("pasted");
    result->paste();
    dropText(result, "dropped");
    QCOMPARE(history(), "255 ----> FF\n");

    QTest::keyClick(result, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(result, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), "255 ----> FF\n");
}

// Ctrl+C copies exactly the selected text, as Qt's text boxes have always copied it: each line
// ends in a line feed, a line separator within a line becomes one too, and a no-break space a plain
// space. The history holds what was typed, whatever it is.
void TestForm1::copiesExactlyTheSelection_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // The selection's start and end; an end of -1 is Ctrl+A's whole text.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("copied");

    // The offsets in the rows count UTF-16 units of this string: the no-break space is at 2, the
    // first line feed at 17, the tab at 18, the second line feed at 30, the line separator at 32
    // and the last line feed at 46, which makes 47 in all.
    const QString lines = QStringLiteral("12\u00A034 ----> ERROR\n\t5 ----> 101\n6\u2028"
                                         "7 ----> ERROR\n");
    QTest::newRow("the whole history") << "txtFromDecResult" << lines << 0 << -1
                                       << "12 34 ----> ERROR\n\t5 ----> 101\n6\n7 ----> ERROR\n";
    // 3 is the digit after the no-break space and 28 is just past the first 1 of 101, so the copy
    // runs over one line feed and ends in the middle of a result.
    QTest::newRow("the history from within one line to within the next")
        << "txtFromDecResult" << lines << 3 << 28 << "34 ----> ERROR\n\t5 ----> 1";
    QTest::newRow("one history line with its line feed")
        << "txtFromDecResult" << lines << 18 << 31 << "\t5 ----> 101\n";
    QTest::newRow("the history's last line feed alone")
        << "txtFromDecResult" << lines << 46 << 47 << "\n";
    QTest::newRow("the history from a no-break space to the end")
        << "txtFromDecResult" << lines << 2 << 47
        << " 34 ----> ERROR\n\t5 ----> 101\n6\n7 ----> ERROR\n";
    QTest::newRow("a whole input of several lines")
        << "txtFromDecInput"
        << "1\u00A02\n\n3\u2028" << 0 << -1 << "1 2\n\n3\n";
    // The range from 1 to 5 begins at the no-break space and ends after the second line feed, so
    // an empty line in the middle has to be copied as well.
    QTest::newRow("part of an input") << "txtFromDecInput"
                                      << "1\u00A02\n\n3" << 1 << 5 << " 2\n\n";
}

void TestForm1::copiesExactlyTheSelection() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, copied);
    TextBox* copiedFrom = box(name);
    if (copiedFrom->isReadOnly())
        copiedFrom->appendText(text);
    else
        copiedFrom->setText(text);
    // Equal lengths show that the box stored each character as one and added none, so the rows'
    // offsets mean the same place in the box as in the string.
    QCOMPARE(copiedFrom->characterCount(), text.size());
    // Focus comes before the selection, because the history may select itself whole on taking the
    // focus and would then replace a range that was set earlier.
    copiedFrom->setFocus();
    if (end < 0)
        QTest::keyClick(copiedFrom, Qt::Key_A, Qt::ControlModifier);
    else
        copiedFrom->setTextCursor(copiedFrom->textRange(start, end));
    // Without a known earlier text, a Ctrl+C that did nothing could pass on what some other row
    // left in the clipboard.
    QApplication::clipboard()->setText("earlier");
    QTest::keyClick(copiedFrom, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), copied);
    QVERIFY(QApplication::clipboard()->mimeData()->hasText());
}

// What was copied stays as it was copied while commands add lines, even where the selection
// reached the end that the new lines grow from, and when the history's text is set anew.
void TestForm1::aCopyStaysAsTheHistoryGrows_data() {
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("setAnew");
    QTest::newRow("Ctrl+A") << true << false;
    QTest::newRow("the last line") << false << false;
    QTest::newRow("Ctrl+A, then the text set anew") << true << true;
}

void TestForm1::aCopyStaysAsTheHistoryGrows() {
    QFETCH(bool, whole);
    QFETCH(bool, setAnew);
    convert("radioButtonFromDecToBin", "1");
    convert("radioButtonFromDecToBin", "2");
    TextBox* result = box("txtFromDecResult");
    result->setFocus();
    if (whole)
        QTest::keyClick(result, Qt::Key_A, Qt::ControlModifier);
    else
        result->setTextCursor(result->textRange(10, result->characterCount()));
    QTest::keyClick(result, Qt::Key_C, Qt::ControlModifier);
    const QString copied = whole ? "1 ----> 1\n2 ----> 10\n" : "2 ----> 10\n";
    if (setAnew) {
        // Replacing the text removes the characters that were copied. The clipboard must still
        // give them, so it cannot depend on the document's present content.
        result->setText("9 ----> 1001\n");
        QCOMPARE(history(), "9 ----> 1001\n");
        QCOMPARE(QApplication::clipboard()->text(), copied);
        return;
    }
    convert("radioButtonFromDecToBin", "3");
    QCOMPARE(history(), "1 ----> 1\n2 ----> 10\n3 ----> 11\n");
    QCOMPARE(QApplication::clipboard()->text(), copied);
    // A second added line checks that reading the clipboard once, after the first, has not tied
    // the copy to the text as it stands later.
    convert("radioButtonFromDecToBin", "4");
    QCOMPARE(QApplication::clipboard()->text(), copied);
}

// Tab stops once in a "To..." group, on its lower tab index; the arrows move to the other button.
// A command repaints only the history lines it changed, and scrolls by copying what the box shows
// over plain colours, translucent ones too; what the window then shows is what a repaint of the
// whole window shows, pixel for pixel, while a line far wider than the box scrolls up through it
// and after it has gone, and after its colours change while it scrolls. The history keeps every
// character.
void TestForm1::historyAfterALongLineShowsWhatAFullRepaintShows_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("historyFocused");
    QTest::addColumn<QBrush>("background");      // none: the theme's
    QTest::addColumn<QBrush>("laterBackground"); // set while it scrolls; none: no change
    // A brush built without arguments has the style NoBrush, which the test takes to mean no
    // change of colour.
    const QBrush theme;
    const QBrush translucent(QColor(53, 53, 53, 178)); // as Adwaita's tooltips
    QLinearGradient gradient(0, 0, 0, 200);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(255, 255, 0, 128));
    QTest::newRow("a line of 5,000 characters") << 5'000 << false << theme << theme;
    QTest::newRow("a line of 100,000 characters") << 100'000 << false << theme << theme;
    QTest::newRow("Return in the history, its selection shown") << 5'000 << true << theme << theme;
    QTest::newRow("a translucent background") << 5'000 << false << translucent << theme;
    QTest::newRow("Return, a translucent background") << 5'000 << true << translucent << theme;
    QTest::newRow("a gradient, which a copy would move")
        << 5'000 << false << QBrush(gradient) << theme;
    QTest::newRow("translucent, then a gradient while it scrolls")
        << 5'000 << false << translucent << QBrush(gradient);
}

// After each late command the window is captured twice: once as the command's own paint left it,
// and once after the viewport was repainted in full. Any difference is an area that the partial
// update or the scrolling left wrong.
void TestForm1::historyAfterALongLineShowsWhatAFullRepaintShows() {
    QFETCH(int, length);
    QFETCH(bool, historyFocused);
    QFETCH(QBrush, background);
    QFETCH(QBrush, laterBackground);
    TextBox* result = box("txtFromDecResult");
    TextBox* input = box("txtFromDecInput");
    QWidget* viewport = result->viewport();
    auto setBackground = [&](const QBrush& brush) {
        if (brush.style() == Qt::NoBrush)
            return;
        // Both groups are set because the box may be painted as active or as inactive, depending
        // on whether the test window has the activation.
        QPalette colours = result->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive})
            colours.setBrush(group, QPalette::Base, brush);
        result->setPalette(colours);
    };
    setBackground(background);
    auto shown = [&] { return backingStoreUnder(window_.get(), viewport); };
    // repaint paints at once and not through the event loop, so the capture that follows already
    // holds the full painting.
    auto repainted = [&] {
        viewport->repaint();
        return shown();
    };
    // The two ways of giving a command differ in what is painted: Return pressed in the history
    // keeps its selection visible, while convert leaves the history without the focus and its
    // selection hidden.
    auto command = [&](const QString& number) {
        if (historyFocused) {
            input->setText(number);
            QTest::keyClick(result, Qt::Key_Return);
        } else {
            convert("radioButtonFromDecToBin", number);
        }
        // The paint Qt posted, and no other, before the backing store is read.
        QCoreApplication::processEvents();
    };

    radio("radioButtonFromDecToBin")->setChecked(true);
    if (historyFocused)
        result->setFocus();
    QString expected;
    const int linesShown = viewport->height() / result->fontMetrics().lineSpacing();
    // At least four lines leave room for a short line above the long one. Fewer than twenty keep
    // the number of commands, and with it the number of full captures, within bounds.
    QVERIFY(linesShown > 3 && linesShown < 20);
    // The long line halfway down: the box shows it as it fills, then scrolls it up and away.
    for (int value = 1; value < linesShown / 2; ++value) {
        command(QString::number(value));
        expected += QString::number(value) + " ----> " + QString::number(value, 2) + "\n";
    }
    // The blank, the arrow, the blank and the result 1 take eight characters, so an input of
    // length minus 8 makes a line of exactly the given length. It is zeros ending in 1, so its
    // value is 1 however long it is.
    QString longInput(length - 8, QLatin1Char('0'));
    longInput.back() = QLatin1Char('1');
    command(longInput);
    expected += longInput + " ----> 1\n";
    // Twice as many commands as the box has lines push the long line from the middle to the top
    // and out of sight, then go on scrolling without it.
    for (int value = 100; value < 100 + 2 * linesShown; ++value) {
        // Half of these commands have run by now, so the box is scrolling when its colours change
        // and has as many commands again to show the effect. A brush without a style leaves them
        // as they are.
        if (value == 100 + linesShown)
            setBackground(laterBackground);
        command(QString::number(value));
        expected += QString::number(value) + " ----> " + QString::number(value, 2) + "\n";
        // Taken before repainted() runs, because that call paints over the very pixels that are to
        // be checked.
        const QImage afterCommand = shown();
        QCOMPARE(afterCommand, repainted());
    }
    // The bar counts lines. With 10 lines shown there are 4 short lines, the long one and 20 more,
    // 25 in all, so the top line is around the fifteenth, well past the fifth where the long one
    // stood.
    QVERIFY(result->verticalScrollBar()->value() > linesShown);
    QCOMPARE(result->textCursor().hasSelection(), historyFocused);
    QCOMPARE(boxes_, QStringList());
    QCOMPARE(history(), expected);
}

// A direction out of sight, as an assistive client may check it: its command adds the line to the
// box in sight, which shows it at once as a repaint of the whole box would.
// A command moves the vertical bar's slider and leaves the horizontal bar as it was: the box,
// bars and frame, then shows what a repaint of the whole window shows, and the horizontal bar is
// not painted again. (Qt lays a scroll area's bars out anew after a range changes, and that
// repainted both bars after every command.)
void TestForm1::aCommandRepaintsOnlyTheScrollBarThatMoves() {
    TextBox* result = box("txtFromDecResult");
    // Two counters, as one alone would add the paints of both bars together and could not tell
    // which bar was painted.
    EventCounter across(QEvent::Paint);
    EventCounter down(QEvent::Paint);
    result->horizontalScrollBar()->installEventFilter(&across);
    result->verticalScrollBar()->installEventFilter(&down);
    auto shown = [&] { return backingStoreUnder(window_.get(), result); };
    const int linesShown = result->viewport()->height() / result->fontMetrics().lineSpacing();
    // These four numbers determine where a bar's slider lies and how long it is, so equal tuples
    // before and after a command mean that the bar looks the same.
    auto state = [](const QScrollBar* bar) {
        return std::tuple(bar->minimum(), bar->maximum(), bar->pageStep(), bar->value());
    };
    // The first command sets the box's colours for its hidden selection, which repaints it whole.
    convert("radioButtonFromDecToBin", "1");
    QCoreApplication::processEvents();
    int unchanged = 0;
    for (int value = 2; value < 3 * linesShown; ++value) {
        const auto downBefore = state(result->verticalScrollBar());
        const auto acrossBefore = state(result->horizontalScrollBar());
        // Set back just before the command, so that paints caused by the previous round's full
        // repaint are not charged to this one.
        across.count = down.count = 0;
        convert("radioButtonFromDecToBin", QString::number(value));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents(); // the bars' lay-out, queued after a range change
        if (state(result->verticalScrollBar()) != downBefore)
            QVERIFY(down.count > 0);
        if (state(result->horizontalScrollBar()) == acrossBefore) {
            QCOMPARE(across.count, 0);
            ++unchanged;
        }
        // The capture covers the frame and both bars as well as the text, since the whole box was
        // handed to the helper and not its viewport.
        const QImage afterCommand = shown();
        window_->repaint();
        QCOMPARE(afterCommand, shown());
    }
    QVERIFY(result->verticalScrollBar()->value() > 0);
    // Keeps the test from passing without having tested anything: the horizontal bar must have
    // stayed the same in more rounds than the box has lines.
    QVERIFY(unchanged > linesShown);
}

// A text box whose bar is shown as needed still shows it once its lines overflow it, and hides
// it once they are gone.
void TestForm1::aBarShownAsNeededComesWithTheLines() {
    // A box of its own, outside the window, whose bars are permanently on. The local name hides
    // the fixture's box() in this function.
    TextBox box;
    box.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box.resize(200, 100);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(!box.verticalScrollBar()->isVisible());
    for (int line = 0; line < 40; ++line)
        box.appendText(QStringLiteral("line\n"));
    // The bar appears through a lay-out that may need the event loop, so the check retries while
    // events are processed. The same holds for its disappearance below.
    QTRY_VERIFY(box.verticalScrollBar()->isVisible());
    box.setText(QString());
    QTRY_VERIFY(!box.verticalScrollBar()->isVisible());
}

// The decimal page stays in front while a hexadecimal direction, checked from out of sight, does
// the converting. The lines go into the shared document, and the box in front must paint them at
// once, just as a repaint of its viewport would.
void TestForm1::aCommandOfAHiddenPageShowsInTheShownBox() {
    get<QTabWidget>("tabControl1")->setCurrentIndex(0);
    QWidget* viewport = box("txtFromDecResult")->viewport();
    auto shown = [&] {
        const QPoint at = viewport->mapTo(window_.get(), QPoint(0, 0));
        return window_->screen()
            ->grabWindow(window_->winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage();
    };
    const int linesShown = viewport->height() / viewport->fontMetrics().lineSpacing();
    radio("radioButtonFromHexToDec")->setChecked(true);
    // Two commands more than the box has lines, so the comparison covers both the filling of the
    // box and the first lines that scroll out of it.
    for (int value = 1; value <= linesShown + 2; ++value) {
        box("txtFromHexInput")->setText(QString::number(value, 16));
        get<QPushButton>("btnConvert")->click();
        QCoreApplication::processEvents();
        // Captured before the repaint, which would otherwise mend a stale area before it was seen.
        const QImage afterCommand = shown();
        viewport->repaint();
        QCOMPARE(afterCommand, shown());
    }
    QVERIFY(history().endsWith(QString::number(linesShown + 2) + "\n"));
}

// The order lists the controls that Tab reaches after the tab strip. The neighbour is the other
// direction button of the same group: Tab passes it by, and an arrow key reaches it.
void TestForm1::tabMovesThroughEachPageInOrder_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("neighbour");

    QTest::newRow("decimal") << 0
                             << QStringList{"txtFromDecInput", "txtFromDecResult",
                                            "radioButtonFromDecToBin", "btnConvert"}
                             << "radioButtonFromDecToHex";
    QTest::newRow("binary") << 1
                            << QStringList{"txtFromBinResult", "radioButtonFromBinToDec",
                                           "txtFromBinInput", "btnConvert"}
                            << "radioButtonFromBinToHex";
    QTest::newRow("hexadecimal") << 2
                                 << QStringList{"txtFromHexResult", "radioButtonFromHexToBin",
                                                "txtFromHexInput", "btnConvert"}
                                 << "radioButtonFromHexToDec";
}

// From the first focus on, before any Tab key, each control shows whether it has the focus.
void TestForm1::focusIsMarkedFromTheStart() {
    // The walk starts at the tab strip and follows Qt's focus chain, which is a ring, so meeting a
    // control already collected means that the round is complete. Forty is an upper limit on how
    // many controls are collected.
    QTabBar* strip = get<QTabWidget>("tabControl1")->findChild<QTabBar*>();
    QList<QWidget*> chain;
    for (QWidget* next = strip; chain.size() < 40 && !chain.contains(next);
         next = next->nextInFocusChain())
        if (next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) &&
            !next->focusProxy())
            chain << next;
    // The decimal page offers the strip, the input, the history, one direction and the button;
    // fewer than five would mean that the walk missed controls and the loop below checked too
    // little.
    QVERIFY(chain.size() >= 5);
    for (QWidget* control : std::as_const(chain)) {
        control->setFocus(Qt::OtherFocusReason); // as the program or a click gives it
        QVERIFY(control->hasFocus());
        const QImage focused = control->grab().toImage();
        // The strip cannot give the focus to itself, so it hands it to the button; the other
        // controls hand it to the strip.
        QWidget* elsewhere = control == strip ? get("btnConvert") : strip;
        elsewhere->setFocus(Qt::OtherFocusReason);
        // The control is rendered again without the focus. Two equal pictures mean that a user
        // could not tell whether it has the focus.
        QVERIFY2(control->grab().toImage() != focused,
                 qPrintable(control->objectName() + " shows no focus"));
    }
}

// The keys go to whatever holds the focus in the newly opened window, with no click or setFocus
// before them.
void TestForm1::typingStartsInTheDecimalInput() {
    QCOMPARE(QApplication::focusWidget(), get("txtFromDecInput"));
    QTest::keyClicks(QApplication::focusWidget(), "300");
    QCOMPARE(box("txtFromDecInput")->Text(), "300");
}

// A page change from inside a page focuses the new page's input; on the tab strip the focus stays.
void TestForm1::pageChangeByKeyFocusesTheNewInput_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("back");
    QTest::addColumn<QString>("expected");

    QTest::newRow("from the decimal input to binary")
        << 0 << "txtFromDecInput" << false << "txtFromBinInput";
    QTest::newRow("from the decimal input back to hexadecimal")
        << 0 << "txtFromDecInput" << true << "txtFromHexInput";
    QTest::newRow("from the binary history to hexadecimal")
        << 1 << "txtFromBinResult" << false << "txtFromHexInput";
    QTest::newRow("from a hexadecimal direction back to binary")
        << 2 << "radioButtonFromHexToDec" << true << "txtFromBinInput";
    QTest::newRow("from the binary input to the decimal page")
        << 1 << "txtFromBinInput" << true << "txtFromDecInput";
    QTest::newRow("from the tab strip, the strip keeps it") << 0 << "tabBar" << false << "tabBar";
}

// The key goes to the focused control, and the page change has to move the focus to the new page's
// input. When the strip holds the focus it must keep it, so that the user can go on through the
// pages.
void TestForm1::pageChangeByKeyFocusesTheNewInput() {
    QFETCH(int, page);
    QFETCH(QString, focus);
    QFETCH(bool, back);
    QFETCH(QString, expected);

    auto* tabs = get<QTabWidget>("tabControl1");
    QTabBar* strip = tabs->findChild<QTabBar*>();
    const auto control = [&](const QString& name) { return name == "tabBar" ? strip : get(name); };
    // Every page has had the focus elsewhere before.
    for (const char* other : {"txtFromDecResult", "txtFromBinResult", "txtFromHexResult"}) {
        // Leaves each page with its history as the last control that had the focus. A page that
        // merely restored its previous focus would then end up there and not in its input.
        tabs->setCurrentWidget(get(other)->parentWidget());
        get(other)->setFocus(Qt::TabFocusReason);
    }
    tabs->setCurrentIndex(page);
    control(focus)->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), control(focus));

    // Ctrl+Tab goes forward and Ctrl+Shift+Tab goes back; from the decimal page, back leads round
    // to the hexadecimal one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                    back ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), control(expected));
}

// The page keys work wherever the focus is, the Convert! button included, and wrap around.
void TestForm1::pageKeysWorkFromEveryControl_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("step");

    // Keys and modifiers travel through the table as plain integers and are turned back into Qt's
    // types where the key is sent.
    const int ctrl = int(Qt::ControlModifier);
    const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << 1;
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Tab) << ctrlShift << -1;
    QTest::newRow("Ctrl+Shift+Tab as X11 sends it") << int(Qt::Key_Backtab) << ctrlShift << -1;
    QTest::newRow("Ctrl+PgDn") << int(Qt::Key_PageDown) << ctrl << 1;
    QTest::newRow("Ctrl+PgUp") << int(Qt::Key_PageUp) << ctrl << -1;
}

void TestForm1::pageKeysWorkFromEveryControl() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, step);

    auto* tabs = get<QTabWidget>("tabControl1");
    QTabBar* strip = tabs->findChild<QTabBar*>();
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        const QList<QWidget*> controls = window_->findChildren<QWidget*>();
        for (QWidget* control : controls) {
            if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisible() ||
                !control->isEnabled() || control->focusProxy())
                continue;
            tabs->setCurrentIndex(page);
            control->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), control);

            QTest::keyClick(control, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            // Adding the count before taking the remainder keeps the number from going below zero:
            // from page 0 with step -1 this is (0 - 1 + 3) % 3 = 2, the last page.
            const int expected = (page + step + tabs->count()) % tabs->count();
            QVERIFY2(tabs->currentIndex() == expected,
                     qPrintable(control->objectName() + " on page " + QString::number(page)));
            // The page change moves the focus into the new page's input, except when it began on
            // the tab strip, which keeps the focus.
            QWidget* focus =
                control == strip ? strip : get(QLatin1String(driver::pages[expected].input));
            QVERIFY2(QApplication::focusWidget() == focus,
                     qPrintable(control->objectName() + " on page " + QString::number(page)));
        }
    }
}

// Tab stops once in a group of two directions and skips the other button, which an arrow key then
// reaches. The test walks a full round by Tab and afterwards takes the one arrow step.
void TestForm1::tabMovesThroughEachPageInOrder() {
    QFETCH(int, page);
    QFETCH(QStringList, order);
    QFETCH(QString, neighbour);

    auto* tabs = get<QTabWidget>("tabControl1");
    tabs->setCurrentIndex(page);
    QTabBar* strip = tabs->findChild<QTabBar*>();
    strip->setFocus();
    QStringList visited;
    // One press more than the page has stops, so the last one must come back to the strip. This
    // shows that the round is closed and holds nothing beyond the listed controls.
    for (qsizetype i = 0; i < order.size() + 1; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order + QStringList{strip->objectName()});

    // The direction button is third in the decimal page's order and second in the order of the
    // other two pages.
    QWidget* first = get(order[page == 0 ? 2 : 1]);
    first->setFocus();
    // The arrow is chosen from where the two buttons really lie. On the hexadecimal page Tab stops
    // at the right-hand button, so its neighbour is reached with Left.
    const bool leftToRight = first->x() < get(neighbour)->x();
    QTest::keyClick(first, leftToRight ? Qt::Key_Right : Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), get(neighbour));
}

// Qt moves to the nearest button in the key's direction; Up and Down must move sideways too.
void TestForm1::allFourArrowKeysMoveInAToGroup_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");

    QTest::newRow("decimal") << 0 << "radioButtonFromDecToBin"
                             << "radioButtonFromDecToHex";
    QTest::newRow("binary") << 1 << "radioButtonFromBinToDec"
                            << "radioButtonFromBinToHex";
    QTest::newRow("hexadecimal") << 2 << "radioButtonFromHexToDec"
                                 << "radioButtonFromHexToBin";
}

void TestForm1::allFourArrowKeysMoveInAToGroup() {
    QFETCH(int, page);
    QFETCH(QString, left);
    QFETCH(QString, right);

    get<QTabWidget>("tabControl1")->setCurrentIndex(page);
    QRadioButton* l = radio(left);
    QRadioButton* r = radio(right);
    // The moves below speak of left and right, so the lay-out is confirmed before any key is
    // pressed.
    QVERIFY(l->x() < r->x());
    l->setChecked(true);
    l->setFocus();
    // A key the group cannot use goes on to each ancestor once.
    EventCounter ancestors(QEvent::KeyPress);
    int ancestorCount = 0;
    for (QWidget* ancestor = l->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(&ancestors);
        ++ancestorCount;
    }
    const struct {
        QRadioButton* from;
        Qt::Key key;
        QRadioButton* to;
        bool passedOn;
    } moves[] = {{l, Qt::Key_Down, r, false},  {r, Qt::Key_Down, r, true},
                 {r, Qt::Key_Up, l, false},    {l, Qt::Key_Up, l, true},
                 {l, Qt::Key_Right, r, false}, {r, Qt::Key_Left, l, false}};
    for (const auto& move : moves) {
        const QByteArray what =
            move.from->objectName().toLatin1() + " key " + QByteArray::number(move.key, 16);
        QCOMPARE(QApplication::focusWidget(), move.from);
        ancestors.count = 0;
        QTest::keyClick(move.from, move.key);
        QVERIFY2(QApplication::focusWidget() == move.to, what);
        // Arrow keys select as they move, so the button that receives the focus must be checked as
        // well.
        QVERIFY2(move.to->isChecked(), what);
        QVERIFY2(ancestors.count == (move.passedOn ? ancestorCount : 0),
                 what + " reached the ancestors " + QByteArray::number(ancestors.count) + " times");
    }
}

// Names, classes, order, texts and settings are compared as exact lists, so an added, missing or
// reordered control makes the test fail. Other tests find controls by these same names.
void TestForm1::controlTreeMatchesTheDesign() {
    QCOMPARE(window_->objectName(), "Form1");
    QCOMPARE(window_->windowTitle(), "Convert!");
    QCOMPARE(get<QPushButton>("btnConvert")->text(), "Convert!");

    QList<QWidget*> topLevelControls;
    // Direct children alone are wanted here; a recursive search would bring in the pages and the
    // parts inside each control.
    for (QWidget* child : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        topLevelControls << child;
    QCOMPARE(topLevelControls, QList<QWidget*>({get("tabControl1"), get("btnConvert")}));

    auto* tabs = get<QTabWidget>("tabControl1");
    const QStringList pageNames{"tabDecimal", "tabBinary", "tabHex"};
    const QStringList pageTitles{"From Decimal", "From Binary", "From Hexadecimal"};
    QCOMPARE(tabs->count(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), pageNames[i]);
        QCOMPARE(tabs->tabText(i), pageTitles[i]);
    }

    // Builds one string of class and name per direct child, in the order in which the parent holds
    // them. Children whose names begin with qt_ are Qt's own helper widgets and are left out.
    auto childrenOf = [](QWidget* parent) {
        QStringList names;
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->objectName().startsWith("qt_"))
                names << QString::fromLatin1(child->metaObject()->className()) + " " +
                             child->objectName();
        return names;
    };
    const QString textBox = "platform::TextBox ";
    QCOMPARE(childrenOf(get("tabDecimal")),
             QStringList({textBox + "txtFromDecResult", "QGroupBox groupBox4",
                          "QGroupBox groupBoxFromDecBitWidth", textBox + "txtFromDecInput"}));
    QCOMPARE(childrenOf(get("tabBinary")),
             QStringList({textBox + "txtFromBinInput", textBox + "txtFromBinResult",
                          "QGroupBox groupBox3", "QGroupBox groupBoxFromBinBitWidth"}));
    QCOMPARE(childrenOf(get("tabHex")),
             QStringList({textBox + "txtFromHexInput", textBox + "txtFromHexResult",
                          "QGroupBox groupBox1", "QGroupBox groupBoxFromHexBitWidth"}));
    const QString radioButton = "platform::RadioButton ";
    QCOMPARE(childrenOf(get("groupBox4")), QStringList({radioButton + "radioButtonFromDecToHex",
                                                        radioButton + "radioButtonFromDecToBin"}));
    QCOMPARE(childrenOf(get("groupBox3")), QStringList({radioButton + "radioButtonFromBinToHex",
                                                        radioButton + "radioButtonFromBinToDec"}));
    QCOMPARE(childrenOf(get("groupBox1")), QStringList({radioButton + "radioButtonFromHexToDec",
                                                        radioButton + "radioButtonFromHexToBin"}));

    // The texts follow the order of the indicators in the page table, 8 bits first. The bit-width
    // test picks an indicator by the same order.
    const char* const indicatorTexts[] = {"Byte (8bit)", "Word (16bit)", "Dword (32bit)",
                                          "Qword (64bit)"};
    const char* const bitWidthGroups[] = {"groupBoxFromDecBitWidth", "groupBoxFromBinBitWidth",
                                          "groupBoxFromHexBitWidth"};
    for (int page = 0; page < 3; ++page) {
        QStringList expected;
        for (int i = 0; i < 4; ++i) {
            expected << radioButton + pages[page].indicators[i];
            QCOMPARE(radio(pages[page].indicators[i])->text(), indicatorTexts[i]);
        }
        QCOMPARE(childrenOf(get(bitWidthGroups[page])), expected);
        QCOMPARE(get<QGroupBox>(bitWidthGroups[page])->title(), "Bit Width");
    }
    for (const char* to : {"groupBox4", "groupBox3", "groupBox1"})
        QCOMPARE(get<QGroupBox>(to)->title(), "To...");
    const char* const directionTexts[3][2] = {
        {"Binary", "Hexadecimal"}, {"Decimal", "Hexadecimal"}, {"Decimal", "Binary"}};
    for (int page = 0; page < 3; ++page)
        for (int i = 0; i < 2; ++i)
            QCOMPARE(radio(pages[page].directions[i])->text(), directionTexts[page][i]);

    // One history, in the tooltip colours and never undone; no box wraps or hides its bars.
    const char* const inputLabels[] = {"Decimal input", "Binary input", "Hexadecimal input"};
    for (int page = 0; page < 3; ++page) {
        TextBox* history = box(pages[page].history);
        QCOMPARE(history->accessibleName(), "History");
        // The same document pointer, and not merely equal text, is what makes a line added on one
        // page appear on the other two.
        QCOMPARE(history->document(), box("txtFromDecResult")->document());
        QVERIFY(!history->document()->isUndoRedoEnabled());
        QCOMPARE(history->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::ToolTipBase));
        QCOMPARE(box(pages[page].input)->accessibleName(), inputLabels[page]);
        for (TextBox* shown : {history, box(pages[page].input)}) {
            QCOMPARE(shown->lineWrapMode(), QPlainTextEdit::NoWrap);
            QCOMPARE(shown->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(shown->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        }
    }

    // Both sizes must be in the icon itself, because an icon holding a single size would have to
    // be scaled for the other.
    const QList<QSize> iconSizes = window_->windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(16, 16)));
    QVERIFY(iconSizes.contains(QSize(32, 32)));
}

// Supplies main with a QApplication, which the widgets need before any of them is created. The
// generated moc source is included after it because a class with Q_OBJECT that is defined in a
// source file needs its meta-object code in that same file.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
