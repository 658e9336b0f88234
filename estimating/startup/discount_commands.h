#pragma once
// The bar's discount tools: the supplier discount manager and the discount
// context of the active estimate.

#include <QWidget>
#include <functional>

namespace kz {

void registerDiscountCommands(std::function<QWidget *()> mainWindow);

} // namespace kz
