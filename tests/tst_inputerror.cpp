/*
 * Exercises platform::reportInputError in two ways: with a recorder in scope, messages go to a
 * callback and no window is created, and without one a real message box opens. The second test
 * inspects that box from a callback run while it is open, copies what it sees into a local struct
 * and compares the copies afterwards.
 */
#include "platform/inputerror.h"

#include "modalbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

class TestInputError : public QObject {
    Q_OBJECT

private slots:
    void recorderTakesThePlaceOfTheBox();
    void realBoxIsModalAndReturnsOnceClosed();
};

void TestInputError::recorderTakesThePlaceOfTheBox() {
    QStringList recorded;
    {
        // The callback writes to recorded by reference, so the list is declared outside the block
        // and outlives the scope.
        platform::InputErrorRecorderScope scope([&](const QString& m) { recorded << m; });
        platform::reportInputError("first");
        platform::reportInputError("second");
    }
    QCOMPARE(recorded, QStringList({"first", "second"}));
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestInputError::realBoxIsModalAndReturnsOnceClosed() {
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
        // Another kind of modal widget leaves seen at its defaults, and the closedByTest check
        // then fails.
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
        // The click comes last because the box may be gone once it is dismissed.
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
    // The message contains <b>, which AutoText could render as markup; plain text shows it
    // literally.
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QVERIFY(seen.modal);
    QCOMPARE(seen.parent, &window);
}

QTEST_MAIN(TestInputError)
#include "tst_inputerror.moc"
