/*
 * Gives names to message numbers, so that the management window can pass them to msg() without
 * bare figures in its code. The constants are inline, so every source that includes them shares
 * one definition. A changed number changes the text shown wherever its name is used.
 */
#pragma once
// The numbers of the management program's texts in the language file.

namespace kz::mgt::text {

inline constexpr int NoRegisterCaption = 3024, RegisterCaption = 1215;
inline constexpr int QuotationsTab = 2175, ClientsTab = 7714;
inline constexpr int Waiting = 2348, Won = 2969, Lost = 5287, AllOption = 7610;
inline constexpr int QuotationStart = 4230, ClientStart = 4227, CreatedFrom = 3840, DelayedFrom = 3843, To = 2619;
inline constexpr int CurrencyLabel = 4761;
inline constexpr int Reset = 7611, SaveFilter = 7607, Apply = 7608, DeleteFilter = 7751, Today = 9659;
inline constexpr int CountHeading = 5546, AmountHeading = 7612, WonRow = 2971, LostRow = 5288, TotalRow = 6316;
inline constexpr int SortBy = 7731, Grouped = 7732, NoSecondKey = 1140, MixedCurrencies = 7613;
inline constexpr int Subtotal = 9655, Total = 6327;
inline constexpr int NothingStored = 5031, InPreparation = 3648, Closed = 1134;
inline constexpr int NoEstimatePath = 7639, EstimateTitle = 7641, EstimateMissing = 7640, EstimatePathUnreadable = 7638,
                     MainProgramNotStarted = 9653;
inline constexpr int NewRegisterFilter = 2875, NewRegisterTitle = 1871, OpenRegisterFilter = 2876, OpenRegisterTitle = 5196;
// TheFile opens a sentence that the window completes with the register's name and one of the other
// two texts. A space is added before RegisterInUse but not before DeletionRefused.
inline constexpr int TheFile = 3428, DeletionRefused = 558, RegisterInUse = 9646;
// The first two are followed by the register's path and, on a new line, the database error;
// UnknownFields is followed by the list of field names.
inline constexpr int CannotOpen = 9647, CannotCreate = 9648, UnknownFields = 9649, ColumnsReset = 9650,
                     CannotLayOut = 7618;
inline constexpr int FilterNameNeeded = 7752, FilterNotSaved = 9656, DeleteFilterQuestion = 7754, BadFilterName = 9651,
                     LookupGone = 4310;
inline constexpr int WrongPassword = 4821;
inline constexpr int CannotUpgrade = 9680;

} // namespace kz::mgt::text
