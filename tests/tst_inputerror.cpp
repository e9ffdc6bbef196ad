/*
 * Exercises platform::reportInputError, first with a recorder standing in for the box and then
 * with the real message box on screen. The box tests hand actWhileBoxIsOpen two callables: one
 * reports the error, the other inspects the open box. The inspector only copies what it sees into
 * a local Seen struct, and the assertions run after the box is gone. The direction test gets its
 * message from a decimal read that fails, and repeats the check under two widget styles.
 */
#include "platform/inputerror.h"
#include "platform/numbertext.h"

#include "modalbox.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

class TestInputError : public QObject {
    Q_OBJECT

private slots:
    void recorderTakesThePlaceOfTheBox();
    void realBoxIsModalAndReturnsOnceClosed();
    void messageReadsLeftToRight_data();
    void messageReadsLeftToRight();
};

void TestInputError::recorderTakesThePlaceOfTheBox() {
    QStringList recorded;
    {
        // Reports are diverted only while this scope object lives, so both calls sit inside its
        // block.
        platform::InputErrorRecorderScope scope([&](const QString& m) { recorded << m; });
        platform::reportInputError("first");
        platform::reportInputError("second");
    }
    QCOMPARE(recorded, QStringList({"first", "second"}));
    // A message box would be a top-level widget, so an empty list shows that neither report built
    // one.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestInputError::realBoxIsModalAndReturnsOnceClosed() {
    // The defaults differ from what the checks expect, so an inspector that returns early fails
    // them.
    struct Seen {
        bool found = false;
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat format = Qt::AutoText;
        QList<QMessageBox::StandardButton> buttons;
        bool modal = false;
        bool closedByTest = false;
        QWidget* parent = nullptr;
    } seen;
    // The window the error belongs to, which need not be the active one.
    QWidget window;

    auto readAndClose = [&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.format = box->textFormat();
        for (QAbstractButton* button : box->buttons())
            seen.buttons << box->standardButton(button);
        seen.modal = box->isModal();
        seen.parent = box->parentWidget();
        seen.closedByTest = true;
        // The click closes the box, so every property is read before it.
        box->button(QMessageBox::Ok)->click();
    };
    // Checked once the box is closed, so that a failed check never leaves it open.
    const QString message = "<b>“2” at position 3</b> is not a binary digit.";
    seen.found =
        actWhileBoxIsOpen([&] { platform::reportInputError(message, &window); }, readAndClose);

    QVERIFY(seen.found);
    QVERIFY(seen.closedByTest);
    QCOMPARE(seen.title, "Input Error");
    QCOMPARE(seen.text, message);
    // The message contains literal b tags; under AutoText they would be taken as markup, though
    // text() would still return the same string.
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QVERIFY(seen.modal);
    // The window is never shown, so the box can have it as parent only through the argument.
    QCOMPARE(seen.parent, &window);
}

void TestInputError::messageReadsLeftToRight_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("laidOutInADocument");
    QTest::addColumn<QString>("typed");
    // Fusion's box lets its message be selected, so the label lays it out in a text document;
    // the Windows style's draws it as a string.
    for (const auto& [style, inADocument] : {std::pair{"fusion", true}, {"windows", false}}) {
        // As a QByteArray the name can be joined with + to a literal; two plain char pointers
        // could not be added.
        const QByteArray name = style;
        QTest::newRow(name + ", Hebrew letter first") << style << inADocument << "\u05D05";
        QTest::newRow(name + ", Arabic letter") << style << inADocument << "5\u0628";
        QTest::newRow(name + ", Latin letter") << style << inADocument << "5x";
    }
}

// The box shows the message of a decimal read of what was typed as a left-to-right paragraph:
// its opening quote mark at the left of the first line.
void TestInputError::messageReadsLeftToRight() {
    QFETCH(QString, style);
    QFETCH(bool, laidOutInADocument);
    QFETCH(QString, typed);
    QString message;
    // Each typed text holds a letter, so the base 10 read must fail and pass its message to the
    // second callback.
    QVERIFY(!platform::tryReading([&] { platform::Convert::ToInt64(typed, 10); },
                                  [&](const QString& m) { message = m; }));
    // Kept by name, because setStyle deletes the style object it replaces.
    const QString previousStyle = QApplication::style()->name();
    QApplication::setStyle(style);
    struct Seen {
        // If no line is measured, quoteX - lineLeft stays -1 - 0, whose size of 1 fails the "< 1"
        // check.
        bool found = false, inADocument = false, stringRightToLeft = true;
        QList<Qt::LayoutDirection> directions;
        qreal quoteX = -1, lineLeft = 0, lineRight = 0;
    } seen;
    QWidget window;
    actWhileBoxIsOpen([&] { platform::reportInputError(message, &window); },
                      [&seen](QWidget* box) {
                          auto* label = box->findChild<QLabel*>("qt_msgbox_label");
                          if (!label)
                              return;
                          seen.found = true;
                          seen.stringRightToLeft = label->text().isRightToLeft();
                          auto* document = label->findChild<QTextDocument*>();
                          // Under the Windows style this return is the expected end, with found
                          // already true.
                          if (!document)
                              return;
                          seen.inADocument = true;
                          for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
                              seen.directions << b.textDirection();
                          const QTextBlock first = document->begin();
                          document->documentLayout()->blockBoundingRect(first); // lays it out
                          if (first.layout()->lineCount() == 0)
                              return;
                          const QTextLine line = first.layout()->lineAt(0);
                          // Position 0 is before the quote mark: the text's left end in a
                          // left-to-right paragraph, its right end in a right-to-left one.
                          seen.quoteX = line.cursorToX(0);
                          seen.lineLeft = line.naturalTextRect().left();
                          seen.lineRight = line.naturalTextRect().right();
                      });
    // Restored before the checks, since a failing one returns from the function and would leave
    // the style set for later rows.
    QApplication::setStyle(previousStyle);

    QVERIFY(seen.found);
    QCOMPARE(seen.inADocument, laidOutInADocument);
    // How the label without a document chooses the direction it draws in (qlabel.cpp).
    QVERIFY2(!seen.stringRightToLeft, qPrintable(message));
    if (laidOutInADocument) {
        // Without this, an empty list would pass the loop below unchecked.
        QVERIFY(!seen.directions.isEmpty());
        for (Qt::LayoutDirection direction : std::as_const(seen.directions))
            QCOMPARE(direction, Qt::LeftToRight);
        QVERIFY2(qAbs(seen.quoteX - seen.lineLeft) < 1,
                 qPrintable(QStringLiteral("the opening quote mark at x = %1, on a line from %2 "
                                           "to %3")
                                .arg(seen.quoteX)
                                .arg(seen.lineLeft)
                                .arg(seen.lineRight)));
    }
}

QTEST_MAIN(TestInputError)
#include "tst_inputerror.moc"
