#pragma once

#include <functional>

class QWidget;

// The fill's yields, told apart from the event loop's other turns (a wait on the driver turns
// it too) by the result list, which the fill hides while it runs.
namespace FillYield {

// Runs step at each of the query window's fill yields from now on, until it returns true.
void atEach(const QWidget& form, std::function<bool()> step);

} // namespace FillYield
