#pragma once
// PasteSpecial: asks what a paste brings into a sheet (everything, the
// formats, the formulas, the values, or what another program put on the
// general clipboard) and hands the choice back. The quotation, environment
// and calculation sheets and the group browser's sheet act on the answer.

#include <QDialog>

#include <array>
#include <optional>

class QRadioButton;

namespace kz {

enum class PasteChoice { All, Formats, Formulas, Values, FromGeneralClipboard };

// The word the choice is known by ("PasteAll", "PasteFormat", ...).
QString pasteChoiceWord(PasteChoice choice);

class PasteSpecialDialog : public QDialog
{
    Q_OBJECT
public:
    // `lockedEnvironment`: the caller's environment sheet is locked, so
    // neither everything nor the formats may be pasted; `allowGeneralClipboard`
    // offers the general clipboard.
    PasteSpecialDialog(bool lockedEnvironment, bool allowGeneralClipboard, QWidget *parent = nullptr);

    // The answer once confirmed; nothing after Cancel.
    std::optional<PasteChoice> answer() const { return m_answer; }
    void accept() override;

private:
    std::array<QRadioButton *, 5> m_options{};
    std::optional<PasteChoice> m_answer;
};

// Shows the dialog modally over the active window.
std::optional<PasteChoice> askPasteSpecial(bool lockedEnvironment, bool allowGeneralClipboard);

} // namespace kz
