// The button rows the adjustment panels share.
#pragma once

class QBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace idsnap {

struct HistoryRow {
  QPushButton* reset;
  QPushButton* undo;
  QPushButton* redo;
};
// "Сброс", "Отменить", "Повторить" in a row (by these object names); undo and
// redo start disabled.
HistoryRow AddHistoryRow(QWidget* owner, QBoxLayout* box, const char* reset, const char* undo, const char* redo);

struct EndRow {
  QPushButton* apply;
  QPushButton* cancel;
};
// A frameless scroll area taking the room left in `box`, holding a column
// for a panel's settings: a short window scrolls them rather than crushing
// them. Returns the column; widgets added to it move into the area.
QVBoxLayout* AddSettingsColumn(QWidget* owner, QBoxLayout* box);

// "Применить" and "Отмена", 36 pixels high.
EndRow AddEndRow(QWidget* owner, QBoxLayout* box, const char* apply, const char* cancel);

}  // namespace idsnap
