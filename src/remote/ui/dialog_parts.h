// Pieces the camera program's dialogs share.
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <initializer_list>

namespace remote::dialog_parts {

// A dialog border with the title bar's close button only.
inline constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// A button named `name` that closes `dialog` accepted or rejected.
inline QPushButton* CloseButton(QDialog* dialog, const QString& name, const QString& text, bool accepts,
                                bool isDefault) {
  auto* button = new QPushButton(text, dialog);
  button->setObjectName(name);
  button->setDefault(isDefault);
  QObject::connect(button, &QPushButton::clicked, dialog, accepts ? &QDialog::accept : &QDialog::reject);
  return button;
}

// The buttons at the right end of a row.
inline QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}

}  // namespace remote::dialog_parts
