#pragma once
// AdjustQty: the question asked when the quantity of a group's head line
// changes, how far the members follow: this line only, the whole group, or
// the group and the groups that follow it.

#include <QDialog>
#include <QString>
#include <array>

class QRadioButton;

namespace kz {

// The answers of the dialog (DialogAnswer's words).
inline const QString kScopeOneRow = QStringLiteral("ONEROW");
inline const QString kScopeOneGroup = QStringLiteral("ONEGROUP");
inline const QString kScopeAllGroups = QStringLiteral("ALLGROUPS");
// What the caller offers: another group follows ("TWOGROUPS"), and the group
// is locked so that the current line alone may not change ("ONLYTWOGROUPS").
inline const QString kOfferTwoGroups = QStringLiteral("TWOGROUPS");
inline const QString kOfferOnlyTwoGroups = QStringLiteral("ONLYTWOGROUPS");

class AdjustQty : public QDialog
{
public:
    AdjustQty(const QString &offer, QWidget *parent = nullptr);

    // The scope chosen; empty when cancelled.
    const QString &answer() const { return m_answer; }
    // Command1 (adjust) and Command2 (cancel).
    void Command1_Click();
    void Command2_Click();
    QRadioButton *option(int index) const { return m_options[size_t(index)]; }

private:
    std::array<QRadioButton *, 3> m_options{};
    QString m_answer;
};

// Shows AdjustQty modally over the active window; its answer.
QString askQuantityScope(const QString &offer);

} // namespace kz
