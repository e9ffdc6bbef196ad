// platform: the text box that the window's input and history boxes are made of.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>

#include <optional>
#include <utility>

namespace platform {

// A multi-line plain-text box: whole text read and set, cheap appending, upper-case casing, and a
// selection hidden without the focus. Set text through setText and appendText, which know the
// casing; assistive clients go through qtfixes/accessible.h, under the same rules.
class TextBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TextBox(QWidget* parent = nullptr);
    ~TextBox() override;

    // The whole text, lines separated by Environment::NewLine, every character as stored.
    QString Text() const;
    void setText(const QString& text);
    // Adds the text at the end. Costs what the added text costs, however long the box's text is.
    // A read-only box's text changes only so, or through setText.
    void appendText(const QString& text);
    // Selects the whole text for the program, told to assistive clients apart from the user's
    // Ctrl+A (below). Without the focus it waits for the focus: Qt paints even a hidden selection.
    void selectAllByProgram();

    // The selection as assistive clients are told it. A screen reader speaks what a selection grew
    // by, so the program's select-all is told as what was appended since the user's last choice
    // (with that choice where it reached the end): each new line is spoken once.
    std::pair<int, int> selectionForAssistiveClients() const;

    // Replaces the text from start to end on behalf of an assistive client, under the rules
    // typing keeps: a read-only box refuses it, and upper-case casing applies.
    void editOnBehalfOfClient(int start, int end, const QString& text);
    // The text's length in characters, each line break one, as assistive clients count offsets.
    int characterCount() const;
    // A cursor selecting the text from start to end, offsets outside the text taken to its ends.
    QTextCursor textRange(int start, int end) const;
    // The selection is the user's or a client's from now on, told as it is, even if unchanged.
    void selectionChangedByUser();

    // Every letter stored in capitals, however it comes in.
    void setUpperCaseCharacterCasing(bool upperCase);
    bool hasUpperCaseCharacterCasing() const {
        return upperCase_;
    }

    // A hidden selection is drawn only while the box has the input focus.
    void setHideSelection(bool hide);
    void scrollToCaret();

    // Shows a document that other boxes of the same width show too. Qt lays a document out for the
    // first box to show it, and lays all of it out again whenever that box takes it anew; none of
    // these boxes is that first one, so each can take the document anew at no cost.
    void showSharedDocument(QTextDocument* shared);

    // Whether the box follows its document's changes as they come, as it does from the start. A
    // box out of sight that shares its document with one in sight need not: it then neither lays
    // them out nor tells assistive clients of them, while its text, caret and selection stay the
    // document's. Following again, it is as it would have been, its scroll bars where they were.
    void setFollowingDocument(bool follow);
    bool isFollowingDocument() const {
        return following_;
    }

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void scrollContentsBy(int dx, int dy) override;
    // What the clipboard, PRIMARY and a drag get: the selected text, as Qt's boxes give it.
    QMimeData* createMimeDataFromSelection() const override;

private:
    QString cased(const QString& text) const;
    void insertRepaintingOnlyWhatChanged(QTextCursor& at, const QString& text);
    void repaintFrom(const QTextBlock& changed);
    void selectWholeText();
    template <typename Scroll> void scrollCopyingWhatIsShown(Scroll scroll);
    static bool countedOpaqueByQt(const QWidget* shown);
    bool drawnOverPlainColours() const;
    void applySelectionColours();
    void noteCaretFollowed();
    void takeOverScrollBarLayout();
    void layOutScrollBarsIfNeeded();

    bool upperCase_ = false;
    bool hideSelection_ = false;
    // Where the told selection starts after the program's select-all; -1 until it appends.
    int toldSelectionStart_ = -1;
    // The selection stands as the program's select-all made it.
    bool selectionByProgram_ = false;
    // That select-all is made when the box takes the focus.
    bool selectAllOnFocus_ = false;
    bool changingSelection_ = false;
    // The palette change under way is the box's own, setting its selection colours.
    bool applyingSelectionColours_ = false;
    // The view of a shared document that lays it out for every box (showSharedDocument).
    QPointer<QPlainTextEdit> layoutKeeper_;
    bool following_ = true;
    // Whether the box counts as opaque while it scrolls; unknown until it next scrolls.
    std::optional<bool> opaqueWhileScrolling_;
    // While the box does not follow: its anchor and caret as the box itself last set or saw them.
    std::pair<int, int> caretFollowed_{0, 0};
};

} // namespace platform
