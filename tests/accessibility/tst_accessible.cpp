#include "modalbox.h"
#include "platform/inputerror.h"
#include "platform/textbox.h"
#include "qtfixes/accessible.h"
#include "qtfixes/install.h"
#include "window/form1.h"
#include "windowdriver.h"
#include "windowevents.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <limits>
#include <tuple>

using driver::pages;
using platform::TextBox;

// The window as an assistive client sees and drives it, through Qt's accessible interfaces.
class TestAccessible : public QObject, protected WindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void eachResultIsAnnouncedForAListener_data();
    void eachResultIsAnnouncedForAListener();
    void anUnchangedWidthIsNotToldAgain();
    void assistiveClientsSeeTheWindowAsDesigned();
    void clientEditsKeepTheBoxRules_data();
    void clientEditsKeepTheBoxRules();
    void historyTellsOnlyItsNewLinesAsNewlySelected();
    void historyIsReadByUnits_data();
    void historyIsReadByUnits();
    void historyCharactersArePlacedAndFound();
    void theEndsAreReadAsInAPlainBox_data();
    void theEndsAreReadAsInAPlainBox();
    void everyOffsetIsAnsweredInEveryBox();
    void extremeOffsetsAreAnswered();
    void clientSelectionsStayWithinTheText();
    void scrollingToTextShowsItWithoutMovingTheCaret();
    void anOpenBoxHoldsClientsToo();
    void anOpenBoxHoldsEveryClientAction_data();
    void anOpenBoxHoldsEveryClientAction();
    void qtsOwnButtonsActBehindAnOpenBox();
    void eachPressIsOneCommand();
};

void TestAccessible::initTestCase() {
    qtfixes::install();
}

void TestAccessible::init() {
    openWindow();
}

void TestAccessible::cleanup() {
    closeWindow();
}

// Each row starts from its command's width, so that the result is the last thing announced.
void TestAccessible::eachResultIsAnnouncedForAListener_data() {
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

void TestAccessible::eachResultIsAnnouncedForAListener() {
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

// Each Bit Width group's description is the width: a client is told it again only when it
// changes, else a screen reader would read the width after every command. Qt 6.4 to 6.8 tell even
// a description set to the same text as changed.
void TestAccessible::anUnchangedWidthIsNotToldAgain() {
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    QSKIP("Before Qt 6.8 an update handler hears nothing while no client listens");
#else
    static int told = 0;
    told = 0;
    convert("radioButtonFromDecToBin", "300");
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(
        [](QAccessibleEvent* event) { told += event->type() == QAccessible::DescriptionChanged; });
    const auto handlerBack =
        qScopeGuard([previous] { QAccessible::installUpdateHandler(previous); });
    convert("radioButtonFromDecToBin", "301"); // a Word again
    QCOMPARE(told, 0);
    convert("radioButtonFromDecToBin", "70000"); // a Dword: once for each page's group
    QCOMPARE(told, 3);
#endif
}

void TestAccessible::assistiveClientsSeeTheWindowAsDesigned() {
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
    const QStringList pageNames[] = {{"Decimal input", "Binary", "Hexadecimal"},
                                     {"Binary input", "Decimal", "Hexadecimal"},
                                     {"Hexadecimal input", "Decimal", "Binary"}};
    const QStringList widths{"Byte (8bit)", "Word (16bit)", "Dword (32bit)", "Qword (64bit)"};
    QStringList expected{"From Decimal", "From Decimal", "From Binary", "From Hexadecimal",
                         "Scroll Left",  "Scroll Right", "Convert!"};
    for (const QStringList& page : pageNames)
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

void TestAccessible::clientEditsKeepTheBoxRules_data() {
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
void TestAccessible::clientEditsKeepTheBoxRules() {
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
void TestAccessible::historyTellsOnlyItsNewLinesAsNewlySelected() {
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
void TestAccessible::historyIsReadByUnits_data() {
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

void TestAccessible::historyIsReadByUnits() {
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

// Each character's box leads back to it; the end has a caret's box, and outside the text there is
// none, as in Qt's own text boxes.
void TestAccessible::historyCharactersArePlacedAndFound() {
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
    QVERIFY(shown.contains(text->characterRect(50).topLeft()));
    QCOMPARE(text->characterRect(50).width(), 0);
    for (int outside : {-5, -1, 51, 99})
        QCOMPARE(text->characterRect(outside), QRect());
    int start = -2;
    int end = -2;
    QCOMPARE(text->attributes(25, &start, &end), QString());
    QCOMPARE(std::pair(start, end), std::pair(0, 50));
}

// At a text's ends, the word or sentence is what Qt's own plain-text box answers, from a caret
// there; -1 is the end too. Qt's answer for the box hung for good where a word or sentence ends at
// the end, as after "12345", or no word starts at 0, as in "-12".
void TestAccessible::theEndsAreReadAsInAPlainBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("boundary");
    const QString texts[] = {"12345",
                             "12 45",
                             "-12",
                             " 12 ",
                             "0x1F",
                             "1. 2.",
                             "300 ----> 100101100\n",
                             "1\n2",
                             QString::fromUtf8("12\xc2\xa0"
                                               "45")};
    for (const QString& text : texts) {
        QTest::addRow("word after %s", qPrintable(text)) << text << int(QAccessible::WordBoundary);
        QTest::addRow("sentence after %s", qPrintable(text))
            << text << int(QAccessible::SentenceBoundary);
    }
}

void TestAccessible::theEndsAreReadAsInAPlainBox() {
    QFETCH(QString, text);
    QFETCH(int, boundary);
    const auto type = QAccessible::TextBoundaryType(boundary);
    QPlainTextEdit plain;
    plain.setPlainText(text);
    QAccessibleTextInterface* expected = accessible(&plain)->textInterface();
    QAccessibleInterface* input = accessible(box("txtFromDecInput"));
    input->setText(QAccessible::Value, text);
    for (int offset : {-1, 0, int(text.size())}) {
        int start = -2;
        int end = -2;
        const int caret = offset == -1 ? int(text.size()) : offset;
        const QString unit = expected->textAtOffset(caret, type, &start, &end);
        int readStart = -2;
        int readEnd = -2;
        const QString read =
            input->textInterface()->textAtOffset(offset, type, &readStart, &readEnd);
        QCOMPARE(std::tuple(read, readStart, readEnd), std::tuple(unit, start, end));
    }
}

// Every offset from before the text to past its end, by every unit, in each box, gets an answer
// within the text: the text between the offsets answered, or nothing, from -1.
void TestAccessible::everyOffsetIsAnsweredInEveryBox() {
    convert("radioButtonFromDecToBin", "300");
    convert("radioButtonFromDecToHex", "-12345");
    const QString inputs[] = {"12345", "1. 2. 3", "-9 223 372"};
    using Read =
        QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*, int*) const;
    const std::pair<const char*, Read> calls[] = {
        {"at", &QAccessibleTextInterface::textAtOffset},
        {"before", &QAccessibleTextInterface::textBeforeOffset},
        {"after", &QAccessibleTextInterface::textAfterOffset}};
    for (const driver::Page& page : pages) {
        for (const char* name : {page.input, page.history}) {
            for (const QString& input : inputs) {
                box(page.input)->setText(input);
                QAccessibleTextInterface* text = accessible(box(name))->textInterface();
                const int length = text->characterCount();
                for (int boundary = QAccessible::CharBoundary; boundary <= QAccessible::NoBoundary;
                     ++boundary) {
                    for (int offset = -1; offset <= length + 1; ++offset) {
                        for (const auto& [call, read] : calls) {
                            int start = -2;
                            int end = -2;
                            const QString unit = (text->*read)(
                                offset, QAccessible::TextBoundaryType(boundary), &start, &end);
                            const QString where = QStringLiteral("%1: %2 %3 by %4")
                                                      .arg(name, call)
                                                      .arg(offset)
                                                      .arg(boundary);
                            // Qt tells nothing before the first unit as (-1, 0).
                            const bool none = start == -1 && end <= 0 && unit.isEmpty();
                            QVERIFY2(none || (0 <= start && start <= end && end <= length &&
                                              unit == text->text(start, end)),
                                     qPrintable(where));
                        }
                    }
                }
            }
        }
    }
}

// Offsets at the ends of int: answered within the text, without overflow (the sanitized build
// stops at any), and as cheaply as Qt's adaptor needs: it asks for every offset of a range.
void TestAccessible::extremeOffsetsAreAnswered() {
    convert("radioButtonFromDecToBin", "300");
    const int most = std::numeric_limits<int>::max();
    const int least = std::numeric_limits<int>::min();
    for (const char* name : {"txtFromDecInput", "txtFromDecResult"}) {
        box("txtFromDecInput")->setText("12345");
        QAccessibleTextInterface* text = accessible(box(name))->textInterface();
        const int length = text->characterCount();
        const QString whole = text->text(0, length);
        for (int offset : {most, most - 1, least, least + 1, -2}) {
            QCOMPARE(text->characterRect(offset), QRect());
            for (int boundary = QAccessible::CharBoundary; boundary <= QAccessible::NoBoundary;
                 ++boundary) {
                const auto type = QAccessible::TextBoundaryType(boundary);
                int start = -2;
                int end = -2;
                QCOMPARE(text->textAtOffset(offset, type, &start, &end), QString());
                QCOMPARE(std::pair(start, end), std::pair(-1, -1));
                QCOMPARE(text->textBeforeOffset(offset, type, &start, &end), QString());
                QCOMPARE(text->textAfterOffset(offset, type, &start, &end), QString());
            }
            int start = -2;
            int end = -2;
            QCOMPARE(text->attributes(offset, &start, &end), QString());
            QCOMPARE(std::pair(start, end), std::pair(0, length));
        }
        QCOMPARE(text->text(least, most), whole);
        QCOMPARE(text->text(most, least), whole);
        text->scrollToSubstring(most, most);
        text->scrollToSubstring(least, least);
        // Qt's adaptor's loop for a range (AtSpiAdaptor::getRangeExtents), over a million
        // offsets each side of the text: the characters' boxes alone.
        QRect range;
        for (int i = -1'000'000; i <= length + 1'000'000; ++i)
            range |= text->characterRect(i);
        QRect characters;
        for (int i = 0; i <= length; ++i)
            characters |= text->characterRect(i);
        QCOMPARE(range, characters);
        QVERIFY(!characters.isEmpty());
    }
    QAccessibleTextInterface* input = accessible(box("txtFromDecInput"))->textInterface();
    input->setSelection(0, least, most);
    QCOMPARE(box("txtFromDecInput")->textCursor().selectedText(), "12345");
    input->setCursorPosition(most);
    QCOMPARE(input->cursorPosition(), 5);
    accessible(box("txtFromDecInput"))->editableTextInterface()->replaceText(least, most, "7");
    QCOMPARE(box("txtFromDecInput")->Text(), "7");
}

void TestAccessible::clientSelectionsStayWithinTheText() {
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

void TestAccessible::scrollingToTextShowsItWithoutMovingTheCaret() {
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
void TestAccessible::anOpenBoxHoldsClientsToo() {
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

void TestAccessible::anOpenBoxHoldsEveryClientAction_data() {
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
void TestAccessible::anOpenBoxHoldsEveryClientAction() {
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

// Qt's own button interface toggles a button behind an open modal box (QAccessibleButton::doAction
// in simplewidgets.cpp, Qt 6.4 to 6.11): that is why qtfixes/accessible.cpp copies Qt's button and
// tab strip interfaces. The day this test fails for an unexpected pass, Qt holds the action
// itself, and the copies can go.
void TestAccessible::qtsOwnButtonsActBehindAnOpenBox() {
    QWidget other;
    auto* plain = new QRadioButton("Plain", &other);
    plain->setAutoExclusive(false); // so that each toggle flips it
    other.show();
    QAccessibleInterface* button = accessible(plain);
    QMessageBox box(QMessageBox::Information, "Held", "A modal box");
    const bool opened = actWhileBoxIsOpen([&box] { box.exec(); },
                                          [&](QWidget* /*modal*/) {
                                              button->actionInterface()->doAction(
                                                  QAccessibleActionInterface::toggleAction());
                                          });
    QVERIFY2(opened, "no modal box opened");
    QEXPECT_FAIL("", "Qt's button interface acts behind an open modal box", Continue);
    QVERIFY(!plain->isChecked());

    // Once the box is closed, the same action toggles it.
    plain->setChecked(false);
    button->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(plain->isChecked());
}

// A client's press of "Convert!" is one command, as a click and Enter are: ten inputs each
// pressed in turn give ten lines. The click comes next in the event queue, before the client's
// next call, which comes as the press is answered. Qt's own press clicks 100 ms later, and each
// press within that time puts it off again: one line, for the last input.
void TestAccessible::eachPressIsOneCommand() {
    QAccessibleInterface* input = accessible(box("txtFromDecInput"));
    QAccessibleActionInterface* button = accessible(get("btnConvert"))->actionInterface();
    QAccessibleActionInterface* direction =
        accessible(get("radioButtonFromDecToBin"))->actionInterface();
    QVERIFY(button->actionNames().contains(QAccessibleActionInterface::pressAction()));
    direction->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(radio("radioButtonFromDecToBin")->isChecked());
    QString expected;
    for (int i = 0; i < 10; ++i) {
        input->setText(QAccessible::Value, QString::number(i));
        button->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::sendPostedEvents();
        expected += QStringLiteral("%1 ----> %2\n").arg(i).arg(i, 0, 2);
    }
    QCOMPARE(history(), expected);
    QTest::qWait(300); // as long as Qt's delayed click would take, and more
    QCOMPARE(history(), expected);
}

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
