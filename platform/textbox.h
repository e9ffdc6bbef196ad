// platform: the text box that the window's input and history boxes are made of.
#pragma once

#include <QPlainTextEdit>

namespace platform {

// A multi-line plain-text box with the few operations the window relies on: its whole text read
// and set, appending without copying what is there, upper-case character casing, and a selection
// that is hidden while the box lacks the focus. Set text through setText and appendText: the
// inherited setPlainText and friends know nothing of the casing.
class TextBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TextBox(QWidget* parent = nullptr);

    // The whole text, lines separated by Environment::NewLine, every character as stored.
    QString Text() const;
    void setText(const QString& text);
    // Adds the text at the end. Costs what the added text costs, however long the box's text is.
    void appendText(const QString& text);

    // With upper-case casing every letter is stored in capitals: typed, pasted, dropped, entered
    // through an input method, or set by the program.
    void setUpperCaseCharacterCasing(bool upperCase);
    bool hasUpperCaseCharacterCasing() const { return upperCase_; }

    // A hidden selection is drawn only while the box has the input focus.
    void setHideSelection(bool hide);
    void scrollToCaret();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    QString cased(const QString& text) const;
    void applySelectionColours();

    bool upperCase_ = false;
    bool hideSelection_ = false;
};

} // namespace platform
