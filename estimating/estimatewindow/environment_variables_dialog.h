#pragma once
// The estimate's variables as the user edits and binds them.
//
// GlobalEnvir: the 100 variables in a grid of two columns, a name and a value
// a row; OK checks and stores them (a wrong row keeps the dialog open on its
// cell), Cancel leaves them. Reached from "Variables d'environnement" in
// views A, B, M and E.
//
// WriteVariableInEnv ("Écrire une variable", view E): the cell selected on the
// build-up, totals or a list sheet feeds the variable chosen in a list.

#include "estimating/environment/environment_variables.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class QTableWidget;

namespace kz {

class EstimateContext;

class GlobalEnvir : public QDialog
{
    Q_OBJECT
public:
    explicit GlobalEnvir(EstimateContext &estimate, QWidget *parent = nullptr);
    QTableWidget &grid() { return *m_grid; }
    QPushButton &okButton() { return *m_ok; }
    QPushButton &cancelButton() { return *m_cancel; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void accepted();

    EstimateContext &m_estimate;
    QTableWidget *m_grid = nullptr;
    QPushButton *m_ok = nullptr, *m_cancel = nullptr;
};

// ShowGlobalEnvir: the dialog for the active estimate; true when OK stored the variables.
bool ShowGlobalEnvir(EstimateContext &estimate, QWidget *parent);

// The bar's rows of the variables: "ID_Variablesd'environnement", "ID_WriteVar".
void registerEnvironmentVariableCommands();

} // namespace kz
