#pragma once
// The source format dialog TabFormat: the kind of the source file (three
// text layouts, database and spreadsheet formats; the two old formats of the
// suite are refused with a warning), the separator of separated text, the
// record length of fixed-length records, the character set, the width of
// the stage columns and the case of the imported texts. It edits a copy of
// the converter's format values and hands them back on confirmation.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace kz::maint {

struct SourceFormat
{
    int kind = 0;
    int separatorCode = 0;
    int recordLength = 0;
    bool dosCharacters = false;
    int textCaseMode = 0;
    int columnSlotChoice = 0;
};

class SourceFormatDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SourceFormatDialog(const SourceFormat &format, QWidget *parent = nullptr);

    // The values the boxes give (what the confirmation hands back).
    SourceFormat format() const;

    QCheckBox &kindBox(int kind) { return *m_kinds[kind]; }
    QCheckBox &separatorBox(int index) { return *m_separators[index]; }
    QCheckBox &characterSetBox(int index) { return *m_characterSets[index]; }
    QCheckBox &caseBox(int mode) { return *m_cases[mode]; }
    QLineEdit &otherSeparator() { return *m_otherSeparator; }
    QLineEdit &recordLength() { return *m_recordLength; }
    QTabWidget &tabs() { return *m_tabs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void kindChosen(int kind);
    static void tickOnly(QCheckBox *const *group, int count, QCheckBox *chosen);

    QTabWidget *m_tabs = nullptr;
    QCheckBox *m_kinds[12] = {};
    QCheckBox *m_separators[4] = {};
    QCheckBox *m_characterSets[2] = {};
    QCheckBox *m_cases[4] = {}; // by TextCaseMode: 0 unchanged, 1 capital, 2 upper, 3 lower
    QRadioButton *m_slots[2] = {};
    QLineEdit *m_otherSeparator = nullptr;
    QLineEdit *m_recordLength = nullptr;
};

} // namespace kz::maint
