#pragma once
// The merge options dialog MixBase: which previous articles remain, which
// fields of a previous article the matching imported article takes, and
// which fields must be equal for two articles to match. At least one
// must-match box stays ticked; a keep box of a field that must match is
// greyed (it reads as set, and the merge ignores it).

#include "maintenance/core/article_merge.h"

#include <QDialog>

class QCheckBox;

namespace kz::maint {

class MergeOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MergeOptionsDialog(const MergeFlags &flags, QWidget *parent = nullptr);

    // The options as the boxes hold them (a greyed box reads as set).
    MergeFlags flags() const;
    bool canceled() const { return m_canceled; }

    // Check1(0..9) and Check2(0..4).
    QCheckBox &keepBox(int index) { return *m_keep[index]; }
    QCheckBox &mustMatchBox(int index) { return *m_mustMatch[index]; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void mustMatchClicked(int index);
    void greyKeptFields();

    MergeFlags m_slots{};
    QCheckBox *m_keep[10] = {};
    QCheckBox *m_mustMatch[5] = {};
    bool m_canceled = false;
    bool m_okPressed = false;
};

} // namespace kz::maint
