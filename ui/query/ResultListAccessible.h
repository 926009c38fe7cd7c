#pragma once

class QModelIndex;

// Screen readers see the result list as a tree of lines under one row of column headers, each
// line a cell per column: what they were shown of the list when it was a tree view, numbered
// the same way, without the hidden row header that a table view would add.
namespace ResultListAccessible {

// Has Qt ask this module for the list's accessible interface; the first list calls it.
void install();

// The child number of a cell, as the focus and selection events name it; -1 past what an int
// holds, where the events name the list itself.
int childOf(const QModelIndex& index);

} // namespace ResultListAccessible
