#pragma once
// The line-spacing dialog: five spacings, 0 (none) to 4, one option each,
// confirmed or cancelled. The estimate window asks it for the bill's rows;
// the report window for the bill's rows or for the detail lines.

#include <QDialog>

#include <array>

class QRadioButton;

namespace kz {

class LineSpacingDialog : public QDialog
{
    Q_OBJECT
public:
    // The bill's spacings.
    static constexpr std::array<int, 5> kBillCaptions{3077, 2037, 5582, 3094, 1174};
    static constexpr int kBillLabel = 3076;
    // The detail lines' spacings (a line, three quarters, half, a quarter).
    static constexpr std::array<int, 5> kDetailCaptions{3077, 757, 745, 744, 743};
    static constexpr int kDetailLabel = 3075;

    // `spacing` outside 0 to 4 shows the first option.
    explicit LineSpacingDialog(int spacing, QWidget *parent = nullptr, int labelMessage = kBillLabel,
                               const std::array<int, 5> &captions = kBillCaptions);
    int spacing() const;

private:
    std::array<QRadioButton *, 5> m_choices{};
};

} // namespace kz
