#pragma once
// The discount context of an estimate: a project of the firm's discount
// database whose dated discounts its article prices follow (options
// "String_Discount_Context" and "Date_Discount_Context").

namespace kz {

class EstimateContext;

// Checks the context against the projects of the discount database: a
// context the database no longer holds, or one that cannot be checked, is
// dropped with its date and, unless `noMessage`, the user is told; without a
// discount database the context is dropped without a word. A blank context
// leaves the date at 0. True when the estimate keeps a context. The caller
// refreshes the command bar, which shows the context.
bool GetDiscountContext(EstimateContext &estimate, bool noMessage);

} // namespace kz
