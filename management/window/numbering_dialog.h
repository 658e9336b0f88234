#pragma once
// The numbering of new quotations kept beside the register: the pattern of
// the prefix, the number of digits, the first number, whether the proposed
// number may be changed, and whether the next number fills the first gap or
// follows the highest; the file is left read-only for the users of the main
// program unless chosen otherwise. OK writes the file (after the question),
// Cancel leaves it.

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace kz::mgt {

class NumberingDialog : public QDialog
{
    Q_OBJECT
public:
    // `registerLocation`: the open register, whose numbering file sits beside it.
    explicit NumberingDialog(const QString &registerLocation, QWidget *parent = nullptr);
    void save();

private:
    void digitsChosen();

    QString m_file;
    QLineEdit *m_pattern = nullptr, *m_first = nullptr;
    QComboBox *m_digits = nullptr, *m_editable = nullptr, *m_mode = nullptr, *m_writable = nullptr;
    QString m_flag = QStringLiteral("0");
};

} // namespace kz::mgt
