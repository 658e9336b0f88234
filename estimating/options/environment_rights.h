#pragma once
// EnvironRights: which sheets of the environment workbook the environment
// lock protects. It edits the options dialog's lock text, one character per
// sheet (a blank: open, anything else: protected), and three further
// switches for sheets 3, 4 and 8 (characters 48, 49 and 50: their coefficient
// columns stay protected in the selling-price modes 1 and 2).

#include "option_choices.h"

#include <QDialog>
#include <array>

class QCheckBox;

namespace kz {

// The lock text as 50 characters: padded with blanks, or cut.
QString normalisedLockString(const QString &locks);

class EnvironRights : public QDialog
{
    Q_OBJECT
public:
    // `captions`: the options dialog's captions of its sheet boxes.
    EnvironRights(const QString &locks, const std::array<QString, kEnvironmentBoxes> &captions,
                  QWidget *parent = nullptr);

    // The text after OK, and as opened (what Cancel leaves).
    QString lockString() const;
    QString normalisedString() const { return m_locks; }

private:
    void sheetClicked(int box);

    QString m_locks;
    std::array<QCheckBox *, kEnvironmentBoxes> m_boxes{};
    std::array<QCheckBox *, 3> m_extra{}; // Check1(0) sheet 4, (1) sheet 8, (2) sheet 3
};

} // namespace kz
