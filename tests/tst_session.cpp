// A long random session in one window, checked command by command against a model of what the
// window must do. The seed is fixed so every run is the same session; SESSION_SEED=<n> runs
// another one, SESSION_STEPS=<n> changes its length.
#include "platform/inputerror.h"
#include "platform/numbertext.h"
#include "platform/textbox.h"
#include "window/form1.h"
#include "windowdriver.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <limits>
#include <optional>

using platform::TextBox;

namespace {

using driver::Page;
using driver::pages;

// The output radix of each page's two directions.
const int targetRadix[3][2] = {{2, 16}, {10, 16}, {10, 2}};

// An independent reading of the number syntax, kept deliberately plain: what the window must
// accept, and the value it must read. Returns nothing for a text it must reject.
// The model decides what is accepted and what it reads; the wording of a rejection is the
// reader's own (its messages are checked case by case in tst_numbertext), so the message a box
// must show is asked of the reader.
std::optional<qint64> expectedValue(const QString& text, int radix) {
    // Just these four characters are trimmed. A no-break space is not among them, so U+00A0 before
    // 12 makes the text a rejected one.
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    qsizetype begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    bool negative = false;
    // A sign is accepted in decimal alone, and just once: after it the next character must be a
    // digit, so "+ 5" and "--5" fail in the loop below.
    if (begin < end && (text[begin] == u'+' || text[begin] == u'-')) {
        if (radix != 10)
            return std::nullopt;
        negative = text[begin++] == u'-';
    }
    // The prefix must match the radix. In hexadecimal, "0b1" has none: b is a digit there, and the
    // value is 177.
    if (radix != 10 && end - begin >= 2 && text[begin] == u'0' &&
        text[begin + 1].toLower() == (radix == 2 ? u'b' : u'x'))
        begin += 2;
    // Reached by empty or blank text, a lone sign and a bare "0x", all of which hold no digit.
    if (begin == end)
        return std::nullopt;
    quint64 magnitude = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text[i].unicode();
        // 99 is above every radix in use, so one test below rejects both foreign characters and
        // digits too large for the radix. Digits outside ASCII count as foreign.
        int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                    : c >= u'a' && c <= u'f' ? c - u'a' + 10
                    : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                             : 99;
        if (digit >= radix)
            return std::nullopt;
        // More than 64 bits is out of range in every radix, whatever follows.
        if (magnitude > (std::numeric_limits<quint64>::max() - digit) / radix)
            return std::nullopt;
        // The check above keeps this from wrapping. Sixteen F digits just fit, a seventeenth does
        // not; leading zeros leave the magnitude at 0, so their number is unlimited.
        magnitude = magnitude * radix + digit;
    }
    if (radix != 10)
        return qint64(magnitude); // the two's-complement pattern
    // The negative side reaches one further: 9223372036854775808 is read with a minus sign and
    // rejected without one.
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    if (magnitude > limit)
        return std::nullopt;
    // Negating while still unsigned avoids signed overflow for 2^63, which has no positive qint64.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

// Outside decimal a negative value is written as its full 64-bit pattern, so -1 becomes sixteen F
// digits or 64 ones. Positive values get no padding: 255 is FF.
QString expectedText(qint64 value, int radix) {
    if (radix == 10)
        return QString::number(value);
    return QString::number(quint64(value), radix).toUpper();
}

// Negative values are measured by signed ranges, the others by unsigned ones: 255 and -128 take 8
// bits, 256 and -129 take 16. Sixteen F digits were read as -1 and so count as 8.
int expectedWidth(qint64 v) {
    if (v < 0)
        return v >= -128 ? 8 : v >= -32768 ? 16 : v >= std::numeric_limits<qint32>::min() ? 32 : 64;
    return v < 256 ? 8 : v < 65536 ? 16 : v < 4294967296 ? 32 : 64;
}

// An empty result means that the reader accepted the text. The session relies on this to notice a
// text that the model rejects and the reader does not.
QString readingFailure(const QString& text, int radix) {
    try {
        platform::Convert::ToInt64(text, radix);
        return QString();
    } catch (const platform::Exception& e) {
        return e.Message();
    }
}

// Inputs of every shape a user can type or paste.
class Inputs {
public:
    // Texts and session choices all draw from this one generator, so the seed fixes them together.
    // Adding, removing or reordering a draw changes everything that follows for a given seed.
    explicit Inputs(quint32 seed)
        : random_(seed) {}

    // Chooses a shape without knowing which box will get it, so a binary pattern may land in the
    // decimal box and a decimal number in the binary one. Valid and rejected readings both come up
    // this way.
    QString next() {
        switch (random_.bounded(100)) {
        case 0:
            return QString();
        case 1:
            return pick({" ", "\t", "\n", " \r\n\t "});
        case 2:
            return control();
        case 3:
            return foreign();
        case 4:
            // Rare and large: a pasted megabyte of digits, or 100 KB of random bytes.
            if (random_.bounded(40) == 0)
                return QString(1 << 20, QChar(u'0' + random_.bounded(2)));
            // Each of the two large texts comes about once in 4000 inputs, or some five times in a
            // session of 20000 commands.
            if (random_.bounded(40) == 0)
                return randomBytes(100 * 1024);
            return boundary();
        default:
            break;
        }
        const int shape = random_.bounded(10);
        if (shape < 3)
            return decorate(decimal(), 10);
        if (shape < 5)
            return decorate(pattern(2), 2);
        if (shape < 7)
            return decorate(pattern(16), 16);
        if (shape < 8)
            return boundary();
        return garbage();
    }

    quint32 bounded(quint32 n) {
        return random_.bounded(n);
    }

private:
    QString pick(std::initializer_list<const char*> choices) {
        return QString::fromUtf8(*(choices.begin() + random_.bounded(int(choices.size()))));
    }
    // The shift varies the size: an unshifted number uses all 64 bits, a shift by 63 leaves 0 or
    // -1. The sign survives, so negative numbers of every size occur.
    qint64 value() {
        return qint64(random_.generate64()) >> random_.bounded(64);
    }
    QString decimal() {
        return QString::number(value());
    }
    QString pattern(int radix) {
        QString digits = QString::number(quint64(value()), radix);
        if (random_.bounded(2))
            digits = digits.toUpper();
        return digits;
    }
    // Each step prepends to the result of the one before, so the order sets the layout: blanks,
    // sign, prefix, zeros, digits. Zeros also go before a minus sign, and "00-5" is a text to
    // reject.
    QString decorate(QString text, int radix) {
        if (random_.bounded(4) == 0)
            text.prepend(QString(random_.bounded(30), u'0'));
        if (radix == 10 && !text.startsWith(u'-') && random_.bounded(4) == 0)
            text.prepend(u'+');
        if (radix != 10 && random_.bounded(4) == 0)
            text.prepend(radix == 2 ? pick({"0b", "0B"}) : pick({"0x", "0X"}));
        // A signed pattern must be refused by the binary and hexadecimal boxes, even when its
        // digits are good.
        if (radix != 10 && random_.bounded(10) == 0)
            text.prepend(pick({"-", "+"}));
        if (random_.bounded(5) == 0)
            text = pick({" ", "\t", "\n"}) + text + pick({"", " ", "\r\n"});
        return text;
    }
    // The edges are mostly neighbours on both sides of a width change, such as 255 and 256 or -128
    // and -129, where an error of one would show.
    QString boundary() {
        static const qint64 edges[] = {std::numeric_limits<qint64>::min(),
                                       -2147483649LL,
                                       -2147483648LL,
                                       -32769,
                                       -32768,
                                       -129,
                                       -128,
                                       -1,
                                       0,
                                       255,
                                       256,
                                       65535,
                                       65536,
                                       4294967295LL,
                                       4294967296LL,
                                       std::numeric_limits<qint64>::max()};
        const int radix = pick({"2", "10", "16"}).toInt();
        if (random_.bounded(6) == 0) { // one past the range
            if (radix == 10)
                return pick({"9223372036854775808", "-9223372036854775809"});
            // Both are 2^64, the first value that needs 65 bits.
            return radix == 2 ? "1" + QString(64, u'0') : "1" + QString(16, u'0');
        }
        const qint64 edge = edges[random_.bounded(int(std::size(edges)))];
        return radix == 10 ? QString::number(edge) : QString::number(quint64(edge), radix);
    }
    QString garbage() {
        static const QString alphabet = "0123456789abcdefABCDEFGxyz+-. _#";
        QString text;
        // The upper bound is exclusive, so the text has 1 to 11 characters. Some of these are
        // valid numbers by chance.
        for (int i = 0, n = random_.bounded(1, 12); i < n; ++i)
            text += alphabet[random_.bounded(int(alphabet.size()))];
        return text;
    }
    QString control() {
        QString text = decimal();
        // Any position may be hit, the end included. A tab, CR or LF at either end is trimmed as
        // blank; inside the number it makes the text invalid.
        text.insert(random_.bounded(int(text.size()) + 1), QChar(char16_t(random_.bounded(32))));
        return text;
    }
    // Some of these change when stored: capitals turn the single character ﬀ into FF, a valid
    // hexadecimal 255, and U+2029 becomes a NewLine. U+2028 stays as it is.
    QString foreign() {
        return pick({"١٢٣", "１２３", "²", "ß", "é", "ǅ", "ﬀ",
                     "\u00A0"
                     "12",
                     "12\u2028", "\u2029", "\uFDD0", "😀", "Ⅻ", "\u200B1", "\uFEFF7"});
    }
    QString randomBytes(int count) {
        QByteArray bytes(count, Qt::Uninitialized);
        for (char& b : bytes)
            b = char(random_.bounded(256));
        // Latin-1 turns every byte into one character, NUL included; UTF-8 puts replacement
        // characters where the bytes are malformed.
        return random_.bounded(2) ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    }

    QRandomGenerator random_;
};

// What an input box holds once the text is set: the text as generated, in capitals in the
// hexadecimal box, with each line break a text box stores (CR LF, CR, U+2029, U+FDD0, U+FDD1)
// as one NewLine. Every other character, a no-break space included, is kept as it is.
QString asStored(QString text, bool upperCase) {
    if (upperCase)
        text = text.toUpper();
    // The pair must go first. Were CR replaced before it, one CR LF would become two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (char16_t lineBreak : {u'\r', u'\u2029', u'\uFDD0', u'\uFDD1'})
        text.replace(QChar(lineBreak), u'\n');
    return text;
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT

private slots:
    void randomCommandsKeepEveryRule();
};

// Each step changes the window, predicts the outcome, clicks and compares. A failed check returns
// at once, since later predictions build on the width and history reached so far.
void TestSession::randomCommandsKeepEveryRule() {
    // A variable that is set but holds no number reads as 0.
    const quint32 seed = qEnvironmentVariableIsSet("SESSION_SEED")
                             ? quint32(qEnvironmentVariableIntValue("SESSION_SEED"))
                             : 20261218u;
    const int steps = qEnvironmentVariableIsSet("SESSION_STEPS")
                          ? qEnvironmentVariableIntValue("SESSION_STEPS")
                          : 20000;
    qInfo("session seed %u (replay with SESSION_SEED=%u), %d commands", seed, seed, steps);

    QStringList shown;
    // The callback refers to the list above, which is declared first so that it outlives the
    // recorder.
    platform::InputErrorRecorderScope recorder([&](const QString& m) { shown << m; });
    Form1 window;
    window.show();
    auto* tabs = window.findChild<QTabWidget*>("tabControl1");
    auto* convert = window.findChild<QPushButton*>("btnConvert");
    TextBox* histories[3];
    for (int p = 0; p < 3; ++p)
        histories[p] = driver::control<TextBox>(window, pages[p].history);
    // With one document behind all three boxes, checking its growth once per step covers every
    // page.
    QTextDocument* history = histories[0]->document();
    QVERIFY(histories[1]->document() == history && histories[2]->document() == history);

    Inputs inputs(seed);
    // What each input box holds, from the texts this session put in: the window must read them
    // exactly, so they are never read back through the box.
    QString typed[3];
    // 0 matches no indicator, so none may be checked until a command sets a width.
    int width = 0;
    QString expectedHistory;
    qsizetype historyLength = 0; // in characters as the document counts them

    for (int step = 0; step < steps; ++step) {
        const QByteArray where =
            "step " + QByteArray::number(step) + " of seed " + QByteArray::number(seed);
        if (inputs.bounded(5) == 0)
            tabs->setCurrentIndex(int(inputs.bounded(3)));
        const int page = tabs->currentIndex();
        const int choice = int(inputs.bounded(5)); // 0, 1: a direction; otherwise keep or none
        if (choice < 2)
            window.findChild<QRadioButton*>(pages[page].directions[choice])->setChecked(true);
        // One time in four the text may go to a box on another page, where it must wait unchanged
        // until that page is converted.
        const int typedInto = inputs.bounded(4) == 0 ? int(inputs.bounded(3)) : page;
        const QString text = inputs.next();
        window.findChild<TextBox*>(pages[typedInto].input)->setText(text);
        typed[typedInto] = asStored(text, pages[typedInto].radix == 16);

        // Read back from the window, because the chosen direction may date from an earlier step.
        // It stays -1 if the page has none.
        int direction = -1;
        for (int d = 0; d < 2 && direction < 0; ++d)
            if (window.findChild<QRadioButton*>(pages[page].directions[d])->isChecked())
                direction = d;
        for (const Page& other : pages)
            for (const char* d : other.directions)
                if (&other != &pages[page])
                    QVERIFY2(!window.findChild<QRadioButton*>(d)->isChecked(), where);

        for (int p = 0; p < 3; ++p)
            QVERIFY2(window.findChild<TextBox*>(pages[p].input)->Text() == typed[p],
                     where + " box " + pages[p].input + " reads otherwise than it was set: " +
                         typed[p].left(80).toUtf8().toHex(' '));
        const QString input = typed[page];

        // What must happen.
        QString expectedBox;
        QString expectedLine;
        // A missing direction or a rejected text leaves the indicators as they were.
        int expectedWidthAfter = width;
        // This comes before any look at the input: without a direction even an empty or invalid
        // text gives just this message.
        if (direction < 0) {
            expectedBox = "Please select a conversion!";
        } else if (input.isEmpty()) {
            // Empty input is the one failure that also writes a history line and sets the width to
            // 8. Blank text is not empty and takes the last branch.
            expectedWidthAfter = 8;
            expectedBox = readingFailure(input, pages[page].radix);
            expectedLine = " ----> ERROR\n";
        } else if (const auto value = expectedValue(input, pages[page].radix)) {
            // The line repeats the input as stored, blanks and line breaks included: 255 to binary
            // gives "255 ----> 11111111".
            expectedWidthAfter = expectedWidth(*value);
            expectedLine =
                (input + " ----> " + expectedText(*value, targetRadix[page][direction]) + "\n")
                    .toUpper();
        } else {
            expectedBox = readingFailure(input, pages[page].radix);
            QVERIFY2(!expectedBox.isEmpty(),
                     where + " rejected text was read: " + input.left(80).toUtf8());
        }

        shown.clear();
        convert->click();

        // Also catches the window rejecting a text that the model accepts: one message arrives
        // where none is expected.
        QCOMPARE(shown.size(), expectedBox.isEmpty() ? 0 : 1);
        if (!expectedBox.isEmpty())
            QVERIFY2(shown.first() == expectedBox, where + ": " + shown.first().toUtf8());
        if (expectedLine.isEmpty()) {
            // An empty document already counts one character, its closing paragraph separator,
            // hence the subtraction.
            QVERIFY2(history->characterCount() - 1 == historyLength, where);
        } else {
            const qsizetype grown = history->characterCount() - 1 - historyLength;
            // Selecting just the new tail keeps a step's cost from growing with the history.
            QTextCursor tail(history);
            tail.setPosition(int(historyLength));
            tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            QString added = tail.selectedText();
            // A cursor's selected text has U+2029 where the document breaks a paragraph.
            added.replace(QChar::ParagraphSeparator, u'\n');
            QVERIFY2(added == expectedLine, where + ": added " +
                                                added.left(80).toUtf8().toHex(' ') + " expected " +
                                                expectedLine.left(80).toUtf8().toHex(' '));
            historyLength += grown;
            expectedHistory += expectedLine;
        }
        width = expectedWidthAfter;
        // 8 << i gives 8, 16, 32 and 64, and the pages must all agree on the width.
        for (const Page& each : pages)
            for (int i = 0; i < 4; ++i)
                QVERIFY2(window.findChild<QRadioButton*>(each.indicators[i])->isChecked() ==
                             (width == 8 << i),
                         where + " width indicator " + each.indicators[i]);
        // Checked again because the click must not alter any input.
        for (int p = 0; p < 3; ++p)
            QVERIFY2(window.findChild<TextBox*>(pages[p].input)->Text() == typed[p], where);
    }

    const QString text = histories[0]->Text();
    QCOMPARE(histories[1]->Text(), text);
    QCOMPARE(histories[2]->Text(), text);
    // The steps looked at length and tail alone; this finds a change to an earlier line.
    QVERIFY(text == expectedHistory);
    // Line breaks inside inputs count too, so there can be more lines than conversions.
    qInfo("%d commands, %lld history lines, %lld characters of history", steps,
          qlonglong(expectedHistory.count(u'\n')), qlonglong(historyLength));
}

QTEST_MAIN(TestSession)
#include "tst_session.moc"
