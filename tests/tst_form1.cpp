#include "modalbox.h"
#include "platform/application.h"
#include "platform/inputerror.h"
#include "platform/textbox.h"
#include "qtfixes/accessible.h"
#include "qtfixes/install.h"
#include "qtfixes/windowstyle.h"
#include "window/form1.h"
#include "windowdriver.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

using platform::TextBox;

namespace {

using driver::pageOf;
using driver::pages;

QString inputFor(const QString& direction) {
    return QLatin1String(pages[pageOf(direction)].input);
}

void dropText(TextBox* target, const QString& text) {
    QMimeData dragged;
    dragged.setText(text);
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &drop);
}

class KeyPressCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        count += event->type() == QEvent::KeyPress;
        return QObject::eventFilter(watched, event);
    }
};

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
// What the window last announced while this lives, as Qt tells clients: an announcement event.
class LastAnnouncement {
public:
    explicit LastAnnouncement(QWidget* /*window*/)
        : previous_(QAccessible::installUpdateHandler(&record)) {
        heard().clear();
    }
    ~LastAnnouncement() {
        QAccessible::installUpdateHandler(previous_);
    }
    Q_DISABLE_COPY_MOVE(LastAnnouncement)

    QString text() const {
        return heard();
    }

private:
    static QString& heard() {
        static QString message;
        return message;
    }
    static void record(QAccessibleEvent* event) {
        if (event->type() == QAccessible::Announcement)
            heard() = static_cast<QAccessibleAnnouncementEvent*>(event)->message();
    }

    QAccessible::UpdateHandler previous_;
};
#else
// What the window last announced: before Qt 6.8, the text of its notification, its last child.
class LastAnnouncement {
public:
    explicit LastAnnouncement(QWidget* window)
        : window_(window) {}

    QString text() const {
        QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(window_);
        QAccessibleInterface* last = frame->child(frame->childCount() - 1);
        return last->role() == QAccessible::Notification ? last->text(QAccessible::Name)
                                                         : QStringLiteral("(no notification)");
    }

private:
    QWidget* window_;
};
#endif

// A client's press clicks 100 ms after it is pressed (QAbstractButton::animateClick).
class ClickWatch : public QObject {
public:
    explicit ClickWatch(const QWidget& window) {
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            connect(button, &QAbstractButton::pressed, this, [this] { ++pressed_; });
            connect(button, &QAbstractButton::clicked, this, [this] { ++clicked_; });
        }
    }
    bool clicksCame() const {
        return QTest::qWaitFor([this] { return clicked_ >= pressed_; });
    }

private:
    int pressed_ = 0;
    int clicked_ = 0;
};

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensInItsStartState();
    void convertsInEachDirection_data();
    void convertsInEachDirection();
    void showsTheBitWidthOnAllPages_data();
    void showsTheBitWidthOnAllPages();
    void widthIndicatorsAreOutputsOnly();
    void eachResultIsAnnouncedForAListener_data();
    void eachResultIsAnnouncedForAListener();
    void failuresShowExactlyOneBox_data();
    void failuresShowExactlyOneBox();
    void historyGrowsAcrossPages();
    void onlyTheSourceBoxIsScrolledToItsEnd();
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
    void assistiveClientsSeeTheWindowAsDesigned();
    void clientEditsKeepTheBoxRules_data();
    void clientEditsKeepTheBoxRules();
    void historyTellsOnlyItsNewLinesAsNewlySelected();
    void historyIsReadByUnits_data();
    void historyIsReadByUnits();
    void historyCharactersArePlacedAndFound();
    void clientSelectionsStayWithinTheText();
    void scrollingToTextShowsItWithoutMovingTheCaret();
    void anOpenBoxHoldsClientsToo();
    void anOpenBoxHoldsEveryClientAction_data();
    void anOpenBoxHoldsEveryClientAction();
    void controlTreeMatchesTheDesign();
    void controlsSitWhereTheDesignPutsThem();
    void textsFitTheirControls_data();
    void textsFitTheirControls();
    void groupFramesClearTheirControls_data();
    void groupFramesClearTheirControls();
    void windowIsFixedAndCentred();
    void largerStatesAreRefused_data();
    void largerStatesAreRefused();

private:
    template <typename T = QWidget> T* get(const QString& name) const {
        return driver::control<T>(*window_, name);
    }
    TextBox* box(const QString& name) const {
        return get<TextBox>(name);
    }
    QRadioButton* radio(const QString& name) const {
        return get<QRadioButton>(name);
    }

    void convert(const QString& direction, const QString& input) {
        driver::convert(*window_, direction, input);
    }
    QString history() const {
        const QString text = box("txtFromDecResult")->Text();
        for (const char* other : {"txtFromBinResult", "txtFromHexResult"})
            if (box(other)->Text() != text)
                return "the history boxes differ";
        return text;
    }
    static QAccessibleInterface* accessible(QWidget* widget) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        if (!face)
            qFatal("no accessible interface for %s", qPrintable(widget->objectName()));
        return face;
    }
    bool convertBehindTheBox(const std::function<void(QWidget* box)>& act) {
        return actWhileBoxIsOpen([this] { get<QPushButton>("btnConvert")->click(); }, act);
    }
    // The width each page shows, or 0 where none is checked; -1 if pages disagree.
    int shownWidth() const {
        int shown[3] = {0, 0, 0};
        for (int page = 0; page < 3; ++page)
            for (int i = 0; i < 4; ++i)
                if (radio(pages[page].indicators[i])->isChecked())
                    shown[page] = shown[page] ? -1 : 8 << i;
        return shown[0] == shown[1] && shown[1] == shown[2] ? shown[0] : -1;
    }

    std::unique_ptr<Form1> window_;
    QStringList boxes_;
    std::optional<platform::InputErrorRecorderScope> recorder_;
};

void TestForm1::initTestCase() {
    qtfixes::install();
}

void TestForm1::init() {
    boxes_.clear();
    recorder_.emplace([this](const QString& message) { boxes_ << message; });
    window_ = std::make_unique<Form1>();
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestForm1::cleanup() {
    window_.reset();
    recorder_.reset();
}

void TestForm1::opensInItsStartState() {
    QCOMPARE(get<QTabWidget>("tabControl1")->currentWidget(), get("tabDecimal"));
    for (TextBox* text : window_->findChildren<TextBox*>())
        QVERIFY2(text->Text().isEmpty(), qPrintable(text->objectName()));
    for (QRadioButton* button : window_->findChildren<QRadioButton*>())
        QVERIFY2(!button->isChecked(), qPrintable(button->objectName()));
    get<QPushButton>("btnConvert")->click();
    QCOMPARE(boxes_, QStringList{"Please select a conversion!"});
}

void TestForm1::convertsInEachDirection_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("line");

    QTest::newRow("decimal to binary") << "radioButtonFromDecToBin"
                                       << "255"
                                       << "255 ----> 11111111\n";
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
    QTest::newRow("input kept as typed, blanks and all") << "radioButtonFromDecToBin"
                                                         << " +5 "
                                                         << " +5  ----> 101\n";
}

void TestForm1::convertsInEachDirection() {
    QFETCH(QString, direction);
    QFETCH(QString, input);
    QFETCH(QString, line);

    convert(direction, input);
    QCOMPARE(boxes_, QStringList());
    QCOMPARE(history(), line);
    QCOMPARE(box(inputFor(direction))->Text(), input);

    get<QPushButton>("btnConvert")->click();
    QCOMPARE(history(), line + line);
}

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
    QTest::newRow("dec empty") << dec << "" << 8;
    QTest::newRow("bin eight ones") << bin << "11111111" << 8;
    QTest::newRow("bin one and eight zeros") << bin << "100000000" << 16;
    QTest::newRow("bin one behind fifteen zeros") << bin << "0000000000000001" << 8;
    QTest::newRow("bin 64 ones is -1") << bin << QString(64, u'1') << 8;
    QTest::newRow("hex FFFF") << hex << "FFFF" << 16;
    QTest::newRow("hex 10000") << hex << "10000" << 32;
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
    QVERIFY(shownWidth() != width);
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
    convert("radioButtonFromDecToBin", "300");
    QCOMPARE(shownWidth(), 16);
    QRadioButton* byte = radio(pages[0].indicators[0]);
    QTest::mouseClick(byte, Qt::LeftButton);
    byte->setFocus();
    QTest::keyClick(byte, Qt::Key_Space);
    QTest::keyClick(byte, Qt::Key_Down);
    QCOMPARE(shownWidth(), 16);
    get<QTabWidget>("tabControl1")->setFocus();
    for (int press = 0; press < 12; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QString focused = QApplication::focusWidget()->objectName();
        QVERIFY2(!focused.contains("Bit") && !focused.contains("bit"), qPrintable(focused));
    }
}

// Each row starts from its command's width, so that the result is the last thing announced.
void TestForm1::eachResultIsAnnouncedForAListener_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("spoken");

    QTest::newRow("decimal to binary") << "301"
                                       << "radioButtonFromDecToBin"
                                       << "300"
                                       << "300 is 100101100 in binary";
    QTest::newRow("decimal to hexadecimal") << "300"
                                            << "radioButtonFromDecToHex"
                                            << "3005"
                                            << "3005 is BBD in hexadecimal";
    QTest::newRow("binary to decimal") << "1"
                                       << "radioButtonFromBinToDec"
                                       << "101"
                                       << "101 is 5 in decimal";
    QTest::newRow("hexadecimal to decimal, negative") << "1"
                                                      << "radioButtonFromHexToDec"
                                                      << "FFFFFFFFFFFFFF80"
                                                      << "FFFFFFFFFFFFFF80 is -128 in decimal";
    QTest::newRow("empty input: no result, once the box is closed")
        << "1"
        << "radioButtonFromHexToBin"
        << ""
        << "No result for an empty input";
    QTest::newRow("unreadable input: the box alone, no line, nothing announced")
        << "1"
        << "radioButtonFromDecToBin"
        << "12z" << QString();
}

void TestForm1::eachResultIsAnnouncedForAListener() {
    QFETCH(QString, before);
    QFETCH(QString, direction);
    QFETCH(QString, input);
    QFETCH(QString, spoken);

    convert("radioButtonFromDecToBin", before);
    const LastAnnouncement announced(window_.get());
    const QString earlier = announced.text();
    convert(direction, input);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QCOMPARE(announced.text(), spoken.isNull() ? earlier : spoken);
#else
    // Before Qt 6.8 the result is spoken as the history's newly selected line, not announced.
    QCOMPARE(announced.text(), earlier);
#endif
}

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
    QTest::newRow("empty input: the routine reports")
        << "radioButtonFromHexToDec"
        << ""
        << "The box holds no number: type a hexadecimal number such as FF."
        << " ----> ERROR\n";
}

void TestForm1::failuresShowExactlyOneBox() {
    QFETCH(QString, direction);
    QFETCH(QString, input);
    QFETCH(QString, message);
    QFETCH(QString, addedLine);

    convert("radioButtonFromDecToBin", "70000");
    const QString before = history();
    QCOMPARE(shownWidth(), 32);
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
    QCOMPARE(shownWidth(), addedLine.isEmpty() ? 32 : 8);
}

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

void TestForm1::onlyTheSourceBoxIsScrolledToItsEnd() {
    for (int i = 0; i < 60; ++i)
        convert("radioButtonFromHexToDec", QString::number(i, 16));
    QCoreApplication::processEvents();
    TextBox* source = box("txtFromHexResult");
    auto endInView = [source] {
        return source->verticalScrollBar()->value() > 0 &&
               source->viewport()->rect().contains(source->cursorRect());
    };
    QVERIFY(endInView());
    QVERIFY(source->textCursor().atEnd());
    for (const char* other : {"txtFromDecResult", "txtFromBinResult"})
        QCOMPARE(box(other)->verticalScrollBar()->value(), 0);

    // A failed width check adds nothing and still brings the source box to its end.
    source->verticalScrollBar()->setValue(0);
    QVERIFY(!endInView());
    convert("radioButtonFromHexToDec", "XYZ");
    QCOMPARE(boxes_.size(), 1);
    QVERIFY(endInView());
}

void TestForm1::firstCheckedDirectionDecides() {
    // The window never leaves two pages' directions checked, but the command has an order.
    box("txtFromDecInput")->setText("10");
    box("txtFromHexInput")->setText("10");
    radio("radioButtonFromHexToDec")->setChecked(true);
    radio("radioButtonFromDecToHex")->setChecked(true);
    get<QPushButton>("btnConvert")->click();
    QCOMPARE(history(), "10 ----> A\n");
    QCOMPARE(shownWidth(), 8);

    // The width check reads in the deciding page's radix: 256 is decimal here, not hex.
    box("txtFromDecInput")->setText("256");
    get<QPushButton>("btnConvert")->click();
    QCOMPARE(shownWidth(), 16);
}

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
    QCOMPARE(shownWidth(), 16);
    QCOMPARE(history(), before);
    QCOMPARE(box("txtFromDecInput")->Text(), "300");
    QCOMPARE(box("txtFromBinInput")->Text(), "abc");

    get<QPushButton>("btnConvert")->click();
    QCOMPARE(boxes_, QStringList{"Please select a conversion!"});
    QCOMPARE(history(), before);
}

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
    QTest::keyClicks(box(inputFor(direction)), "1");
    QWidget* target =
        focus == "tabBar" ? get<QTabWidget>("tabControl1")->findChild<QTabBar*>() : get(focus);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(history(), "1 ----> 1\n");
    QCOMPARE(box(inputFor(direction))->Text(), "1");
    QCOMPARE(boxes_, QStringList());
}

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
    box("txtFromHexInput")->setText(QString());
    dropText(box("txtFromHexInput"), "dead");
    QCOMPARE(box("txtFromHexInput")->Text(), "DEAD");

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

void TestForm1::historySelectionIsHiddenWithoutFocus() {
    convert("radioButtonFromDecToBin", "255");
    TextBox* result = box("txtFromDecResult");
    QCOMPARE(QApplication::focusWidget(), box("txtFromDecInput"));
    const QColor highlight = result->palette().color(QPalette::Active, QPalette::Highlight);
    auto highlighted = [&] {
        const QImage shot = result->viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += shot.pixelColor(x, y) == highlight;
        return count;
    };
    QCOMPARE(highlighted(), 0);
    result->setFocus();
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
    QAccessibleTextInterface* text = accessible(result)->textInterface();
    auto told = [&] {
        int start = 0;
        int end = 0;
        text->selection(0, &start, &end);
        return text->text(start, end);
    };
    QWidget other;
    convert("radioButtonFromDecToBin", "1");
    if (how == "tab") {
        convert("radioButtonFromDecToBin", "2");
        QTest::keyClick(input, Qt::Key_Tab);
    } else if (how == "return") {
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
        text->setCursorPosition(3);
        result->setFocus();
    }
    QVERIFY(result->hasFocus());
    QCOMPARE(history(), "1 ----> 1\n2 ----> 10\n");
    QCOMPARE(told(), whole ? history() : QString());
    QApplication::clipboard()->setText("earlier");
    QTest::keyClick(result, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), whole ? history() : "earlier");
    QCOMPARE(result->textCursor().position(), whole ? history().size() : 3);
}

void TestForm1::historyIsReadOnlyButCopyable() {
    convert("radioButtonFromDecToHex", "255");
    TextBox* result = box("txtFromDecResult");
    result->setFocus();
    QTest::keyClicks(result, "99");
    QTest::keyClick(result, Qt::Key_Backspace);
    QApplication::clipboard()->setText("pasted");
    result->paste();
    dropText(result, "dropped");
    QCOMPARE(history(), "255 ----> FF\n");

    QTest::keyClick(result, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(result, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), "255 ----> FF\n");
}

// Tab stops once in a "To..." group, on its lower tab index; the arrows move to the other button.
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
    QTabBar* strip = get<QTabWidget>("tabControl1")->findChild<QTabBar*>();
    QList<QWidget*> chain;
    for (QWidget* next = strip; chain.size() < 40 && !chain.contains(next);
         next = next->nextInFocusChain())
        if (next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) &&
            !next->focusProxy())
            chain << next;
    QVERIFY(chain.size() >= 5);
    for (QWidget* control : std::as_const(chain)) {
        control->setFocus(Qt::OtherFocusReason); // as the program or a click gives it
        QVERIFY(control->hasFocus());
        const QImage focused = control->grab().toImage();
        QWidget* elsewhere = control == strip ? get("btnConvert") : strip;
        elsewhere->setFocus(Qt::OtherFocusReason);
        QVERIFY2(control->grab().toImage() != focused,
                 qPrintable(control->objectName() + " shows no focus"));
    }
}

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
        tabs->setCurrentWidget(get(other)->parentWidget());
        get(other)->setFocus(Qt::TabFocusReason);
    }
    tabs->setCurrentIndex(page);
    control(focus)->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), control(focus));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                    back ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), control(expected));
}

// The page keys work wherever the focus is, the Convert! button included, and wrap around.
void TestForm1::pageKeysWorkFromEveryControl_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("step");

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
            const int expected = (page + step + tabs->count()) % tabs->count();
            QVERIFY2(tabs->currentIndex() == expected,
                     qPrintable(control->objectName() + " on page " + QString::number(page)));
            QWidget* focus =
                control == strip ? strip : get(QLatin1String(driver::pages[expected].input));
            QVERIFY2(QApplication::focusWidget() == focus,
                     qPrintable(control->objectName() + " on page " + QString::number(page)));
        }
    }
}

void TestForm1::tabMovesThroughEachPageInOrder() {
    QFETCH(int, page);
    QFETCH(QStringList, order);
    QFETCH(QString, neighbour);

    auto* tabs = get<QTabWidget>("tabControl1");
    tabs->setCurrentIndex(page);
    QTabBar* strip = tabs->findChild<QTabBar*>();
    strip->setFocus();
    QStringList visited;
    for (qsizetype i = 0; i < order.size() + 1; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order + QStringList{strip->objectName()});

    QWidget* first = get(order[page == 0 ? 2 : 1]);
    first->setFocus();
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
    QVERIFY(l->x() < r->x());
    l->setChecked(true);
    l->setFocus();
    // A key the group cannot use goes on to each ancestor once.
    KeyPressCounter ancestors;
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
        QVERIFY2(move.to->isChecked(), what);
        QVERIFY2(ancestors.count == (move.passedOn ? ancestorCount : 0),
                 what + " reached the ancestors " + QByteArray::number(ancestors.count) + " times");
    }
}

void TestForm1::assistiveClientsSeeTheWindowAsDesigned() {
    QAccessibleInterface* frame = accessible(window_.get());
    QCOMPARE(frame->role(), QAccessible::Window);
    QCOMPARE(frame->text(QAccessible::Name), "Convert!");

    auto* tabs = get<QTabWidget>("tabControl1");
    QVERIFY(!accessible(tabs)->state().focusable);
    QCOMPARE(accessible(tabs->widget(0)->parentWidget())->role(), QAccessible::Client);
    for (int i = 0; i < tabs->count(); ++i) {
        QAccessibleInterface* page = accessible(tabs->widget(i));
        QCOMPARE(page->role(), QAccessible::Pane);
        QCOMPARE(page->text(QAccessible::Name), tabs->tabText(i));
        // Its input takes the focus for it; the page itself is never told focused.
        QVERIFY(!page->state().focusable);
        QVERIFY(!page->state().focused);
    }
    QVERIFY(accessible(get("txtFromDecInput"))->state().focused);

    // Every object a client can focus has a name; the tab strip is named after the page it shows.
    const QStringList pages[] = {{"Decimal input", "Binary", "Hexadecimal"},
                                 {"Binary input", "Decimal", "Hexadecimal"},
                                 {"Hexadecimal input", "Decimal", "Binary"}};
    const QStringList widths{"Byte (8bit)", "Word (16bit)", "Dword (32bit)", "Qword (64bit)"};
    QStringList expected{"From Decimal", "From Decimal", "From Binary", "From Hexadecimal",
                         "Scroll Left",  "Scroll Right", "Convert!"};
    for (const QStringList& page : pages)
        expected << page << "History" << widths;
    QStringList names;
    QStringList unnamed;
    std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* face) {
        if (face->state().focusable) {
            names << face->text(QAccessible::Name);
            if (names.last().isEmpty())
                unnamed << face->object()->objectName();
        }
        for (int i = 0; i < face->childCount(); ++i)
            visit(face->child(i));
    };
    visit(frame);
    QCOMPARE(unnamed, QStringList());
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
}

void TestForm1::clientEditsKeepTheBoxRules_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("expected");

    const QString history = "255 ----> FF\n";
    for (const driver::Page& page : pages) {
        for (const char* edit : {"insert", "delete", "replace", "set value"})
            QTest::addRow("%s %s", page.history, edit) << page.history << edit << history;
    }
    QTest::newRow("hex input insert") << "txtFromHexInput"
                                      << "insert"
                                      << "AB12";
    QTest::newRow("hex input delete") << "txtFromHexInput"
                                      << "delete"
                                      << "2";
    QTest::newRow("hex input replace") << "txtFromHexInput"
                                       << "replace"
                                       << "AB2";
    QTest::newRow("hex input set value") << "txtFromHexInput"
                                         << "set value"
                                         << "AB";
    QTest::newRow("decimal input insert") << "txtFromDecInput"
                                          << "insert"
                                          << "ab12";
    QTest::newRow("binary input set value") << "txtFromBinInput"
                                            << "set value"
                                            << "ab";
}

// What an assistive client asks of a box's editable text goes by the rules typing keeps.
void TestForm1::clientEditsKeepTheBoxRules() {
    QFETCH(QString, name);
    QFETCH(QString, edit);
    QFETCH(QString, expected);

    convert("radioButtonFromDecToHex", "255");
    for (const char* input : {"txtFromDecInput", "txtFromBinInput", "txtFromHexInput"})
        box(input)->setText("12");
    QAccessibleInterface* face = accessible(box(name));
    QAccessibleEditableTextInterface* editable = face->editableTextInterface();
    QVERIFY(editable);
    if (edit == "insert")
        editable->insertText(0, "ab");
    else if (edit == "delete")
        editable->deleteText(0, 1);
    else if (edit == "replace")
        editable->replaceText(0, 1, "ab");
    else
        face->setText(QAccessible::Value, "ab");
    QCOMPARE(box(name)->Text(), expected);
    QCOMPARE(face->text(QAccessible::Value), expected);
    QCOMPARE(face->state().readOnly, name.endsWith("Result"));
}

// A screen reader speaks the text by which a box's selection grew. After each command the
// history is told as selected from where the lines added since the user last placed the caret
// begin, while the box itself keeps the whole text selected.
void TestForm1::historyTellsOnlyItsNewLinesAsNewlySelected() {
    TextBox* result = box("txtFromDecResult");
    QAccessibleTextInterface* text = accessible(result)->textInterface();
    QVERIFY(text);
    auto told = [&] {
        int start = 0;
        int end = 0;
        text->selection(0, &start, &end);
        return text->text(start, end);
    };
    convert("radioButtonFromDecToBin", "1");
    QCOMPARE(told(), "1 ----> 1\n");
    convert("radioButtonFromDecToBin", "2");
    QCOMPARE(told(), "1 ----> 1\n2 ----> 10\n");

    result->moveCursor(QTextCursor::Start);
    QCOMPARE(text->selectionCount(), 0);
    convert("radioButtonFromDecToBin", "3");
    QCOMPARE(told(), "3 ----> 11\n");
    // The box selects the whole text as it takes the focus, which tells nothing new; a command
    // while it has the focus grows the told selection the same.
    result->setFocus();
    QCOMPARE(result->textCursor().selectedText().size(), history().size());
    QCOMPARE(told(), "3 ----> 11\n");
    convert("radioButtonFromDecToBin", "4");
    QCOMPARE(told(), "3 ----> 11\n4 ----> 100\n");
    QCOMPARE(result->textCursor().selectedText().size(), history().size());

    // A select-all of the user's own is told as it is, and grows by the next line.
    result->setFocus();
    QTest::keyClick(result, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(told(), history());
    convert("radioButtonFromDecToBin", "5");
    QCOMPARE(told(), history());

    // A selection of the user's own short of the end is replaced by the next line.
    result->moveCursor(QTextCursor::Start);
    result->moveCursor(QTextCursor::Down, QTextCursor::KeepAnchor);
    QCOMPARE(told(), "1 ----> 1\n");
    convert("radioButtonFromDecToBin", "6");
    QCOMPARE(told(), "6 ----> 110\n");

    // Choosing the whole text again, by a client or from the context menu, makes the selection
    // the user's and tells it whole, though nothing changed in the box.
    result->moveCursor(QTextCursor::Start);
    convert("radioButtonFromDecToBin", "7");
    QCOMPARE(told(), "7 ----> 111\n");
    text->setSelection(0, 0, text->characterCount());
    QCOMPARE(told(), history());
    result->moveCursor(QTextCursor::Start);
    convert("radioButtonFromDecToBin", "8");
    QCOMPARE(told(), "8 ----> 1000\n");
    // Only the menu's Select All does so: neither opening the menu nor its Copy changes the
    // selection.
    for (const char* entry : {"", "edit-copy", "select-all"}) {
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                  result->viewport()->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(result->viewport(), &request);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        if (*entry) {
            auto* action = menu->findChild<QAction*>(entry);
            QVERIFY2(action, entry);
            action->trigger();
        }
        menu->close();
        QCOMPARE(told(), qstrcmp(entry, "select-all") == 0 ? history() : "8 ----> 1000\n");
    }
}

// A screen reader's reading keys, answered as Qt's own text boxes do: a line ends after its break,
// the text between two words is a unit, and nothing is (-1, -1).
void TestForm1::historyIsReadByUnits_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    const int chars = QAccessible::CharBoundary;
    const int word = QAccessible::WordBoundary;
    const int line = QAccessible::LineBoundary;
    const int all = QAccessible::NoBoundary;
    const QString first = "300 ----> 100101100\n";
    const QString second = "70000 ----> 10001000101110000\n";
    struct Row {
        const char* name;
        const char* call;
        int offset, boundary, start, end;
        QString text;
    };
    const Row rows[] = {
        {"line at the start", "at", 0, line, 0, 20, first},
        {"line at 2", "at", 2, line, 0, 20, first},
        {"line at its break", "at", 19, line, 0, 20, first},
        {"line after 2", "after", 2, line, 20, 50, second},
        {"line after the last line", "after", 21, line, 50, 50, ""},
        {"line before the second", "before", 25, line, 0, 20, first},
        {"line before the first", "before", 2, line, -1, -1, ""},
        {"line at the end", "at", 50, line, 50, 50, ""},
        {"line before the end", "before", 50, line, 20, 50, second},
        {"word at the start", "at", 0, word, 0, 3, "300"},
        {"word after the first", "after", 0, word, 3, 10, " ----> "},
        {"word after the arrow", "after", 4, word, 10, 19, "100101100"},
        {"word before the arrow", "before", 4, word, 0, 3, "300"},
        {"word after a line's last", "after", 19, word, 20, 25, "70000"},
        {"word before the end", "before", 50, word, 32, 49, "10001000101110000"},
        {"word after the last", "after", 49, word, -1, -1, ""},
        {"character at the start", "at", 0, chars, 0, 1, "3"},
        {"character after the start", "after", 0, chars, 1, 2, "0"},
        {"character before the start", "before", 0, chars, -1, -1, ""},
        {"character at a line break", "at", 19, chars, 19, 20, "\n"},
        {"character after a line break", "after", 19, chars, 20, 21, "7"},
        {"character before the end", "before", 50, chars, 49, 50, "\n"},
        {"character at the end", "at", 50, chars, -1, -1, ""},
        {"character after the last", "after", 49, chars, -1, -1, ""},
        {"whole text at 20", "at", 20, all, 0, 50, first + second},
        {"whole text after 20", "after", 20, all, -1, -1, ""},
        {"whole text before 20", "before", 20, all, -1, -1, ""},
        {"past the end", "at", 51, line, -1, -1, ""},
    };
    for (const Row& row : rows)
        QTest::newRow(row.name) << row.call << row.offset << row.boundary << row.start << row.end
                                << row.text;
}

void TestForm1::historyIsReadByUnits() {
    QFETCH(QString, call);
    QFETCH(int, offset);
    QFETCH(int, boundary);
    convert("radioButtonFromDecToBin", "300");
    convert("radioButtonFromDecToBin", "70000");
    QAccessibleTextInterface* text = accessible(box("txtFromDecResult"))->textInterface();
    const auto type = QAccessible::TextBoundaryType(boundary);
    int start = -2;
    int end = -2;
    const QString read = call == "at"      ? text->textAtOffset(offset, type, &start, &end)
                         : call == "after" ? text->textAfterOffset(offset, type, &start, &end)
                                           : text->textBeforeOffset(offset, type, &start, &end);
    QTEST(start, "start");
    QTEST(end, "end");
    QTEST(read, "text");
}

// Each character's box leads back to it; offsets outside the text are taken to its ends.
void TestForm1::historyCharactersArePlacedAndFound() {
    convert("radioButtonFromDecToBin", "300");
    convert("radioButtonFromDecToBin", "70000");
    TextBox* result = box("txtFromDecResult");
    QAccessibleTextInterface* text = accessible(result)->textInterface();
    const QRect shown(result->viewport()->mapToGlobal(QPoint(0, 0)), result->viewport()->size());
    for (int offset : {0, 4, 18, 20, 48}) {
        const QRect character = text->characterRect(offset);
        QVERIFY2(shown.contains(character), qPrintable(QString::number(offset)));
        QVERIFY(character.width() > 0);
        QCOMPARE(text->offsetAtPoint(character.center() - QPoint(character.width() / 4, 0)),
                 offset);
    }
    QCOMPARE(text->characterRect(-5).topLeft(), text->characterRect(0).topLeft());
    QCOMPARE(text->characterRect(99).topLeft(), text->characterRect(50).topLeft());
    QCOMPARE(text->characterRect(50).width(), 0);
    int start = -2;
    int end = -2;
    QCOMPARE(text->attributes(25, &start, &end), QString());
    QCOMPARE(std::pair(start, end), std::pair(0, 50));
}

void TestForm1::clientSelectionsStayWithinTheText() {
    convert("radioButtonFromDecToBin", "300");
    TextBox* result = box("txtFromDecResult");
    QAccessibleTextInterface* text = accessible(result)->textInterface();
    auto selection = [&] {
        int start = -2;
        int end = -2;
        text->selection(0, &start, &end);
        return std::tuple(text->selectionCount(), start, end, result->textCursor().selectedText());
    };
    text->addSelection(4, 9);
    QCOMPARE(selection(), std::tuple(1, 4, 9, QString("---->")));
    text->removeSelection(1); // there is no second selection
    QCOMPARE(selection(), std::tuple(1, 4, 9, QString("---->")));
    text->removeSelection(0);
    QCOMPARE(selection(), std::tuple(0, 0, 0, QString()));
    QCOMPARE(text->cursorPosition(), 9);
    text->addSelection(-3, 99);
    QCOMPARE(selection(), std::tuple(1, 0, 20, history().chopped(1) + QChar::ParagraphSeparator));
    text->setCursorPosition(99);
    QCOMPARE(text->cursorPosition(), 20);
}

void TestForm1::scrollingToTextShowsItWithoutMovingTheCaret() {
    for (int i = 0; i < 40; ++i)
        convert("radioButtonFromDecToBin", QString::number(1LL << 62));
    TextBox* result = box("txtFromDecResult");
    QAccessibleTextInterface* text = accessible(result)->textInterface();
    const QRect shown(result->viewport()->mapToGlobal(QPoint(0, 0)), result->viewport()->size());
    result->moveCursor(QTextCursor::Start);
    const int caret = text->cursorPosition();
    const int lastLine = text->characterCount() - history().section('\n', -2).size() - 1;
    const int lastDigit = text->characterCount() - 2;
    QVERIFY(!shown.contains(text->characterRect(lastLine)));
    text->scrollToSubstring(lastLine, lastLine + 1);
    QVERIFY(shown.contains(text->characterRect(lastLine)));
    text->scrollToSubstring(lastDigit, lastDigit + 1);
    QVERIFY(shown.contains(text->characterRect(lastDigit)));
    text->scrollToSubstring(0, 1);
    QVERIFY(shown.contains(text->characterRect(0)));
    QCOMPARE(text->cursorPosition(), caret);
}

// Behind an open error box a client can no more press "Convert!" or edit the window than a user.
void TestForm1::anOpenBoxHoldsClientsToo() {
    recorder_.reset(); // the real box, with its own event loop
    convert("radioButtonFromDecToBin", "7");
    box("txtFromDecInput")->setText("12z");
    QAccessibleInterface* input = accessible(box("txtFromDecInput"));
    QAccessibleInterface* button = accessible(get("btnConvert"));
    QString boxText;
    QString inputSeen;
    bool clicksCame = false;
    const bool opened = convertBehindTheBox([&](QWidget* modal) {
        const ClickWatch clicks(*window_);
        // A command that got through would report "12z" again, here instead of in a second box.
        const platform::InputErrorRecorderScope reports([&](const QString& m) { boxes_ << m; });
        boxText = modal->findChild<QLabel*>("qt_msgbox_label")->text();
        input->setText(QAccessible::Value, "255");
        input->editableTextInterface()->insertText(0, "1");
        input->textInterface()->setSelection(0, 0, 2);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        clicksCame = clicks.clicksCame();
        inputSeen = box("txtFromDecInput")->Text();
    });
    QVERIFY2(opened && !boxText.isEmpty(), "no error box opened");
    QVERIFY(clicksCame);
    QCOMPARE(boxes_, QStringList());
    QCOMPARE(inputSeen, "12z");
    QCOMPARE(box("txtFromDecInput")->textCursor().hasSelection(), false);
    QCOMPARE(history(), "7 ----> 111\n");
    input->setText(QAccessible::Value, "255");
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(history(), "7 ----> 111\n255 ----> 11111111\n");
}

void TestForm1::anOpenBoxHoldsEveryClientAction_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("target");

    QTest::newRow("toggle a direction") << "toggle"
                                        << "radioButtonFromDecToHex";
    QTest::newRow("press a direction") << "press"
                                       << "radioButtonFromDecToHex";
    QTest::newRow("focus a direction") << "focus"
                                       << "radioButtonFromDecToHex";
    QTest::newRow("focus the history") << "focus"
                                       << "txtFromDecResult";
    QTest::newRow("press a page tab") << "press tab"
                                      << "From Binary";
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QTest::newRow("select a page tab") << "select tab"
                                       << "From Hexadecimal";
#endif
}

// No direction, page or focus changes behind an open error box; each works once it is closed.
void TestForm1::anOpenBoxHoldsEveryClientAction() {
    QFETCH(QString, action);
    QFETCH(QString, target);

    recorder_.reset(); // the real box, with its own event loop
    convert("radioButtonFromDecToBin", "7");
    auto* tabs = get<QTabWidget>("tabControl1");
    auto state = [&] {
        QStringList checked;
        for (QRadioButton* button : window_->findChildren<QRadioButton*>())
            if (button->isChecked())
                checked << button->objectName();
        return QStringList{tabs->currentWidget()->objectName(),
                           window_->focusWidget()->objectName(), checked.join(' ')};
    };
    auto act = [&] {
        if (action.endsWith("tab")) {
            QAccessibleInterface* strip = accessible(tabs->tabBar());
            QAccessibleInterface* tab = nullptr;
            for (int i = 0; i < strip->childCount(); ++i)
                if (strip->child(i)->text(QAccessible::Name) == target)
                    tab = strip->child(i);
            QVERIFY(tab);
            if (action == "press tab")
                tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
            else
                QVERIFY(strip->selectionInterface()->select(tab) !=
                        qtfixes::isHeldByModalBox(tabs));
#endif
            return;
        }
        const QString name = action == "toggle"  ? QAccessibleActionInterface::toggleAction()
                             : action == "press" ? QAccessibleActionInterface::pressAction()
                                                 : QAccessibleActionInterface::setFocusAction();
        accessible(get(target))->actionInterface()->doAction(name);
    };
    const QStringList before = state();
    box("txtFromDecInput")->setText("12z");
    QStringList behindTheBox;
    bool clicksCame = false;
    const bool opened = convertBehindTheBox([&](QWidget* /*box*/) {
        const ClickWatch clicks(*window_);
        act();
        clicksCame = clicks.clicksCame();
        behindTheBox = state();
    });
    QVERIFY2(opened, "no error box opened");
    QVERIFY(clicksCame);
    QCOMPARE(behindTheBox, before);
    QCOMPARE(state(), before);
    QCOMPARE(history(), "7 ----> 111\n");
    act();
    QTRY_VERIFY(state() != before);
}

void TestForm1::controlTreeMatchesTheDesign() {
    QCOMPARE(window_->objectName(), "Form1");
    QCOMPARE(window_->windowTitle(), "Convert!");
    QCOMPARE(get<QPushButton>("btnConvert")->text(), "Convert!");

    QList<QWidget*> topLevelControls;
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

    const QList<QSize> iconSizes = window_->windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(16, 16)));
    QVERIFY(iconSizes.contains(QSize(32, 32)));
}

// In every style a group's frame line runs through its caption and touches none of its controls.
void TestForm1::groupFramesClearTheirControls_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("framed");
    // Qt's own styles frame a group; Adwaita's draw its caption over a plain panel.
    for (const QString& key : QStyleFactory::keys())
        if (!key.startsWith("qt6ct")) // a stand-in for a style chosen in its own settings
            QTest::newRow(qPrintable(key)) << key << (key == "Fusion" || key == "Windows");
}

void TestForm1::groupFramesClearTheirControls() {
    QFETCH(QString, style);
    QApplication::setStyle(new qtfixes::WindowStyle(QStyleFactory::create(style)));
    const auto fusionAgain = qScopeGuard(
        [] { QApplication::setStyle(new qtfixes::WindowStyle(QStyleFactory::create("Fusion"))); });
    auto* tabs = get<QTabWidget>("tabControl1");
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        for (QGroupBox* group : tabs->widget(page)->findChildren<QGroupBox*>()) {
            const QImage shown = group->grab().toImage();
            // The top line: the first row drawn across the box's right half.
            const QRgb background = shown.pixel(shown.width() * 3 / 4, 0);
            int line = -1;
            for (int y = 0; y < shown.height() && line < 0; ++y) {
                int drawn = 0;
                for (int x = shown.width() / 2; x < shown.width() - 8; ++x)
                    drawn += shown.pixel(x, y) != background;
                if (drawn > (shown.width() / 2 - 8) * 8 / 10)
                    line = y;
            }
            const QString where = group->objectName() + " in " + style;
            QFETCH(bool, framed);
            QVERIFY2(line >= 0 || !framed, qPrintable("no frame line in " + where));
            if (line < 0)
                continue;
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect caption = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                                 QStyle::SC_GroupBoxLabel, group);
            QVERIFY2(line >= caption.top() && line <= caption.bottom(),
                     qPrintable(QString("%1: line at %2, caption %3 to %4")
                                    .arg(where)
                                    .arg(line)
                                    .arg(caption.top())
                                    .arg(caption.bottom())));
            int across = 0;
            for (int x = caption.left(); x <= caption.right(); ++x)
                across += shown.pixel(x, line) != background;
            QVERIFY2(across < caption.width() * 9 / 10,
                     qPrintable(QString("%1: line drawn across the caption (%2 of %3 at %4)")
                                    .arg(where)
                                    .arg(across)
                                    .arg(caption.width())
                                    .arg(line)));
            for (QWidget* control : group->findChildren<QWidget*>())
                QVERIFY2(control->y() > line + 1,
                         qPrintable(QString("%1 touches the line of %2 (%3 at %4)")
                                        .arg(control->objectName(), where)
                                        .arg(control->y())
                                        .arg(line)));
        }
    }
}

namespace {

// Where the design puts each control in its parent, in design units: left, top, width, height.
struct Designed {
    const char* name;
    int left, top, width, height;
};
const Designed designed[] = {
    {"txtFromDecResult", 8, 8, 360, 225},
    {"groupBoxFromDecBitWidth", 376, 8, 192, 80},
    {"radioButtonFromDec64Bit", 8, 16, 88, 16},
    {"radioButtonFromDec32Bit", 96, 16, 88, 16},
    {"radioButtonFromDec16Bit", 8, 48, 80, 16},
    {"radioButtonFromDec8Bit", 96, 48, 72, 16},
    {"groupBox4", 376, 96, 192, 40},
    {"radioButtonFromDecToBin", 8, 16, 56, 16},
    {"radioButtonFromDecToHex", 72, 16, 88, 16},
    {"txtFromDecInput", 376, 144, 192, 88},
    {"txtFromBinResult", 8, 8, 360, 225},
    {"groupBoxFromBinBitWidth", 376, 8, 192, 80},
    {"radioButtonFromBin64bit", 8, 16, 88, 16},
    {"radioButtonFromBin32bit", 96, 16, 88, 16},
    {"radioButtonFromBin16Bit", 8, 48, 80, 16},
    {"radioButtonFromBin8bit", 96, 48, 72, 16},
    {"groupBox3", 376, 96, 192, 40},
    {"radioButtonFromBinToDec", 8, 16, 64, 16},
    {"radioButtonFromBinToHex", 88, 16, 88, 16},
    {"txtFromBinInput", 376, 144, 192, 88},
    {"txtFromHexResult", 8, 8, 360, 225},
    {"groupBoxFromHexBitWidth", 376, 8, 192, 80},
    {"radioButtonFromHex64Bit", 8, 16, 88, 16},
    {"radioButtonFromHex32bit", 96, 16, 88, 16},
    {"radioButtonFromHex16bit", 8, 48, 80, 16},
    {"radioButtonFromHex8bit", 96, 48, 72, 16},
    {"groupBox1", 376, 96, 192, 40},
    {"radioButtonFromHexToDec", 8, 16, 64, 16},
    {"radioButtonFromHexToBin", 88, 16, 56, 16},
    {"txtFromHexInput", 376, 144, 192, 88},
};

// The application's font at another pixel size (0: the default) while it lives.
class FontSize {
public:
    explicit FontSize(int pixels) {
        QFont font = original_;
        if (pixels > 0)
            font.setPixelSize(pixels);
        QApplication::setFont(font);
    }
    ~FontSize() {
        QApplication::setFont(original_);
    }
    FontSize(const FontSize&) = delete;
    FontSize& operator=(const FontSize&) = delete;

private:
    const QFont original_ = QApplication::font();
};

// The pixels per unit that best fit the placed values to the designed ones (least squares).
double fittedUnit(const QList<std::pair<int, int>>& designedAndPlaced) {
    double both = 0;
    double designedOnly = 0;
    for (const auto& [units, pixels] : designedAndPlaced) {
        both += double(units) * pixels;
        designedOnly += double(units) * units;
    }
    return both / designedOnly;
}

} // namespace

// At a 48-pixel font a unit is 4 pixels or more: one unit out of place is far beyond rounding.
void TestForm1::controlsSitWhereTheDesignPutsThem() {
    const FontSize large(48);
    const Form1 window;
    QList<std::pair<int, int>> across;
    QList<std::pair<int, int>> down;
    for (const Designed& control : designed) {
        const QRect placed = driver::control(window, control.name)->geometry();
        across << std::pair(control.left, placed.x()) << std::pair(control.width, placed.width());
        down << std::pair(control.top, placed.y()) << std::pair(control.height, placed.height());
    }
    const double unitX = fittedUnit(across);
    const double unitY = fittedUnit(down);
    QVERIFY2(unitX >= 4 && unitY >= 4, qPrintable(QString("unit %1 x %2").arg(unitX).arg(unitY)));

    // A unit is a fifth of the font's average character wide and a thirteenth of its height high.
    const QFontMetricsF font(QApplication::font());
    QVERIFY2(qAbs(unitX * 5 / font.averageCharWidth() - 1) < 0.02,
             qPrintable(QString::number(unitX)));
    QVERIFY2(qAbs(unitY * 13 / font.height() - 1) < 0.02, qPrintable(QString::number(unitY)));

    // Within half a unit of the design, each edge on its own.
    auto placedAt = [&](const QRect& placed) {
        return QString("%1, %2 %3 x %4 units")
            .arg(placed.x() / unitX, 0, 'f', 1)
            .arg(placed.y() / unitY, 0, 'f', 1)
            .arg(placed.width() / unitX, 0, 'f', 1)
            .arg(placed.height() / unitY, 0, 'f', 1);
    };
    auto near = [](int pixels, double unit, double units) {
        return qAbs(pixels / unit - units) < 0.5;
    };
    for (const Designed& control : designed) {
        const QRect placed = driver::control(window, control.name)->geometry();
        QVERIFY2(near(placed.x(), unitX, control.left) && near(placed.y(), unitY, control.top) &&
                     near(placed.width(), unitX, control.width) &&
                     near(placed.height(), unitY, control.height),
                 qPrintable(QString("%1 at %2, designed %3, %4 %5 x %6")
                                .arg(control.name, placedAt(placed))
                                .arg(control.left)
                                .arg(control.top)
                                .arg(control.width)
                                .arg(control.height)));
    }

    const QRect tabs = driver::control(window, "tabControl1")->geometry();
    QCOMPARE(tabs.topLeft(), QPoint(0, 0));
    QVERIFY2(near(tabs.width(), unitX, 582), qPrintable(placedAt(tabs)));
    for (const char* page : {"tabDecimal", "tabBinary", "tabHex"}) {
        const QSize size = driver::control(window, page)->size();
        QVERIFY2(size.width() / unitX > 574 - 0.5 && size.height() / unitY > 238 - 0.5, page);
    }
    const QRect button = driver::control(window, "btnConvert")->geometry();
    QVERIFY2(near(button.width(), unitX, 110) && near(button.height(), unitY, 24),
             qPrintable(placedAt(button)));
    QCOMPARE(button.right(), tabs.right());
    QVERIFY2(near(button.top() - tabs.bottom() - 1, unitY, 3), qPrintable(placedAt(button)));
    QVERIFY(near(window.width(), unitX, 590));
    QVERIFY(near(window.height() - button.bottom() - 1, unitY, 1));
}

void TestForm1::textsFitTheirControls_data() {
    QTest::addColumn<int>("pixels");
    QTest::newRow("the default font") << 0;
    QTest::newRow("a large font, 48 pixels") << 48;
}

void TestForm1::textsFitTheirControls() {
    QFETCH(int, pixels);
    const FontSize font(pixels);
    const Form1 window;
    for (QRadioButton* button : window.findChildren<QRadioButton*>()) {
        const QStyle* style = button->style();
        const int textEnd =
            style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
            style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button) +
            button->fontMetrics().horizontalAdvance(button->text());
        QVERIFY2(textEnd <= button->width(), qPrintable(button->objectName()));
    }
    for (QGroupBox* group : window.findChildren<QGroupBox*>())
        QVERIFY2(group->fontMetrics().horizontalAdvance(group->title()) < group->width(),
                 qPrintable(group->objectName()));
    auto* convert = driver::control<QPushButton>(window, "btnConvert");
    QVERIFY(convert->fontMetrics().horizontalAdvance(convert->text()) < convert->width());
}

void TestForm1::windowIsFixedAndCentred() {
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    QCOMPARE(window_->size(), window_->minimumSize());
    QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window_->windowFlags() & Qt::WindowCloseButtonHint);
    const QRect screen = window_->screen()->availableGeometry();
    QVERIFY(qAbs(window_->geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(window_->geometry().center().y() - screen.center().y()) <= 1);
}

void TestForm1::largerStatesAreRefused_data() {
    QTest::addColumn<int>("state");
    QTest::newRow("maximised") << int(Qt::WindowMaximized);
    QTest::newRow("full screen") << int(Qt::WindowFullScreen);
}

// Asked for a larger state, as a title bar or compositor asks, the window stays as it is.
void TestForm1::largerStatesAreRefused() {
    QFETCH(int, state);
    const QSize size = window_->size();
    window_->windowHandle()->setWindowStates(Qt::WindowState(state));
    QCoreApplication::processEvents(); // the platform's answer: the new geometry and state
    QCOMPARE(window_->windowHandle()->windowStates(), Qt::WindowNoState);
    QCOMPARE(window_->windowState(), Qt::WindowNoState);
    QCOMPARE(window_->size(), size);
    QVERIFY(window_->isVisible());
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
