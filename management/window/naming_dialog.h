#pragma once
// The names of the register's three lookup lists (singular and plural), the
// colour of the grid's header row and the time tracking switch.

#include "management/core/register_settings.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kz::mgt {

class NamingDialog : public QDialog
{
    Q_OBJECT
public:
    NamingDialog(const RegisterNames &names, bool timeTracking, QWidget *parent = nullptr);

    bool validated() const { return m_validated; }
    // What the user validated: the boxes as typed (an empty one keeps its name) and the colours.
    const RegisterNames &names() const { return m_names; }
    bool timeTracking() const { return m_timeTracking; }

private:
    void defaults();
    void chooseColour();
    void showColour();
    void valid();

    RegisterNames m_names;
    bool m_timeTracking;
    bool m_validated = false;
    std::array<QLineEdit *, 3> m_plural{}, m_singular{};
    QCheckBox *m_tracking = nullptr;
    QPushButton *m_colour = nullptr;
};

} // namespace kz::mgt
