#pragma once
// The two heading cells of a special data column: its kind code (the text of
// one of twenty-four numbered messages: twelve kinds of sums, each per unit
// or not) and its script, "ID:" and the two-digit numbers of the supply
// kinds, hours kinds or currencies it adds. The user picks the kind, then
// moves entries from the kind's list to the chosen ones.

#include <QDialog>
#include <QString>

#include <array>

class QCheckBox;
class QListWidget;
class QRadioButton;

namespace kz {

// The names of the estimate's kinds, entry 1 to 99 (entry 0 is the heading).
struct ScriptNames
{
    std::array<QString, 100> supplyKinds, hoursRates, currencies;
};

class ScriptInHeader : public QDialog
{
    Q_OBJECT
public:
    // `code` and `script`: the column's cells as they are (either may be
    // empty or unusable: the dialog then opens on the first kind). In a
    // spreadsheet workbook the per-unit box is not shown; its state still
    // chooses the code.
    ScriptInHeader(const ScriptNames &names, const QString &code, const QString &script, bool inWorkbook,
                   QWidget *parent = nullptr);

    // After confirming with at least one entry chosen: the new cells.
    bool answered() const { return m_answered; }
    QString code() const { return m_code; }
    QString script() const { return m_script; }

private:
    void chooseKind(int kind);
    bool takeUp(const QString &code, const QString &script);
    void move(QListWidget *from, QListWidget *to);
    void confirm();

    const ScriptNames &m_names;
    std::array<QRadioButton *, 12> m_kinds{};
    QCheckBox *m_perUnit = nullptr;
    QListWidget *m_entries = nullptr, *m_chosen = nullptr;
    int m_kind = -1;
    bool m_answered = false;
    QString m_code, m_script;
};

} // namespace kz
