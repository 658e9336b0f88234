#pragma once

class QScrollBar;

namespace kz {

// The scroll bar is drawn by the application's style a band of rows at a
// time into an image copied in place, instead of whole: a tall bar's
// gradients and lines, drawn whole, are each shared out by the painter
// among threads woken for the purpose, which costs a bar repainted at every
// change of its range far more than the drawing. The pixels are the same.
void paintScrollBarInBands(QScrollBar &bar);

} // namespace kz
