#pragma once
// The toolbox's about box: the product's title and lines under it, one close
// button, fixed size, centred and above every other window while it is open
// (it stays above the spreadsheet that started the helper).

#include <QDialog>

namespace kz::toolbox {

class ToolboxAbout : public QDialog
{
    Q_OBJECT
public:
    explicit ToolboxAbout(QWidget *owner = nullptr);
    // The texts it shows, top to bottom.
    QStringList shownTexts() const;
};

} // namespace kz::toolbox
