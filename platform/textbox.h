// platform: the text box that the window's input and history boxes are made of.
#pragma once

#include <QPlainTextEdit>
#include <QTextCursor>

#include <utility>

namespace platform {

// A multi-line plain-text box with the few operations the window relies on: its whole text read
// and set, appending without copying what is there, upper-case character casing, and a selection
// that is hidden while the box lacks the focus. Set text through setText and appendText: the
// inherited setPlainText and friends know nothing of the casing. Assistive clients (screen
// readers) reach the box through platform/accessible.h, which keeps them to the same rules.
class TextBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TextBox(QWidget* parent = nullptr);

    // The whole text, lines separated by Environment::NewLine, every character as stored.
    QString Text() const;
    void setText(const QString& text);
    // Adds the text at the end. Costs what the added text costs, however long the box's text is.
    void appendText(const QString& text);
    // Selects the whole text for the program, told to assistive clients apart from the user's
    // Ctrl+A (below). Without the focus it waits for the focus: Qt paints even a hidden selection.
    void selectAllByProgram();

    // The selection as assistive clients are told it, start and end offsets. A screen reader
    // speaks the text by which a selection grew, so the program's select-all after appending is
    // told as the text appended since the user last placed the caret or selected, together with
    // the user's own selection where that reached the end: the new line is spoken once, never the
    // whole text. Every other selection is told as it is.
    std::pair<int, int> selectionForAssistiveClients() const;

    // Replaces the text from start to end on behalf of an assistive client, under the rules
    // typing keeps: a read-only box refuses it, and upper-case casing applies.
    void editOnBehalfOfClient(int start, int end, const QString& text);
    // The text's length in characters, each line break one, as assistive clients count offsets.
    int characterCount() const;
    // A cursor selecting the text from start to end, offsets outside the text taken to its ends.
    QTextCursor textRange(int start, int end) const;
    // The selection is the user's or an assistive client's own from now on and is told as it
    // is, even where choosing it changed nothing in the box (a select-all over the program's).
    void selectionChangedByUser();

    // With upper-case casing every letter is stored in capitals: typed, pasted, dropped, entered
    // through an input method, or set by the program.
    void setUpperCaseCharacterCasing(bool upperCase);
    bool hasUpperCaseCharacterCasing() const {
        return upperCase_;
    }

    // A hidden selection is drawn only while the box has the input focus.
    void setHideSelection(bool hide);
    void scrollToCaret();

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    QString cased(const QString& text) const;
    void applySelectionColours();

    bool upperCase_ = false;
    bool hideSelection_ = false;
    // Where the selection told after the program's select-all starts; -1 until the program
    // appends after the user last placed the caret or selected.
    int toldSelectionStart_ = -1;
    // The selection stands as the program's select-all made it.
    bool selectionByProgram_ = false;
    // That select-all is made when the box takes the focus.
    bool selectAllOnFocus_ = false;
    bool changingSelection_ = false;
    // The palette change under way is the box's own, setting its selection colours.
    bool applyingSelectionColours_ = false;
};

} // namespace platform
