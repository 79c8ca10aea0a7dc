/*
 * Applies a language table's texts to a window and its named descendant objects. TranslateForm
 * first snapshots every descendant under guarded pointers. It builds a key per object and role
 * from the form's and the object's names, and hands each non-empty decoded text to SetRoleText,
 * which picks the property, tab text or window title for that role. It then tries line, item and
 * status-bar panel keys on the objects those kinds apply to. Absent or empty texts leave
 * everything as built.
 */
#include "foundation/ui/translate_form.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

#include "foundation/user_texts.h"

namespace idsnap {

namespace {

// Both properties declared in the meta-object and dynamic ones set at runtime count.
bool HasProperty(const QObject* object, const char* name) {
  return object->metaObject()->indexOfProperty(name) >= 0 || object->dynamicPropertyNames().contains(name);
}

bool IsTextBox(const QObject* object) {
  return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QTextEdit*>(object) ||
         qobject_cast<const QPlainTextEdit*>(object) || qobject_cast<const QComboBox*>(object) ||
         qobject_cast<const QAbstractSpinBox*>(object);
}

// Sets the object's property of the role; false when it has none.
bool SetRoleText(QObject* object, const QString& role, const QString& text) {
  // A role that is itself a property name on the object, such as a dynamic "Caption2", is set
  // directly and takes precedence over the mappings below.
  const QByteArray exact = role.toLatin1();
  if (HasProperty(object, exact.constData())) return object->setProperty(exact.constData(), text);
  if (role == QLatin1String("Caption")) {
    if (auto* widget = qobject_cast<QWidget*>(object)) {
      // A page of a tab widget: its caption is the tab's text.
      if (auto* stack = widget->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
          // indexOf proves that the widget is a page of that tab widget, whose pages sit inside an
          // inner stack.
          const int index = tabs->indexOf(widget);
          if (index >= 0) {
            tabs->setTabText(index, text);
            return true;
          }
        }
      // Otherwise, a top-level widget takes the caption as its window title.
      if (widget->isWindow()) {
        widget->setWindowTitle(text);
        return true;
      }
    }
    // Text boxes never take a caption into their content.
    if (IsTextBox(object)) return false;
    // Other objects take the caption as "title" (a group box, for example) before "text".
    for (const char* name : {"title", "text"})
      if (HasProperty(object, name)) return object->setProperty(name, text);
    return false;
  }
  if (role == QLatin1String("Text")) {
    // Only an editable combo box has text of its own; a non-editable one is translated through its
    // items.
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
      if (!combo->isEditable()) return false;
      combo->setEditText(text);
      return true;
    }
    if (qobject_cast<QLineEdit*>(object)) return object->setProperty("text", text);
    // A spin box's text goes to its inner line edit.
    if (auto* box = qobject_cast<QAbstractSpinBox*>(object)) {
      auto* edit = box->findChild<QLineEdit*>();
      if (!edit) return false;
      edit->setText(text);
      return true;
    }
    if (qobject_cast<QTextEdit*>(object) || qobject_cast<QPlainTextEdit*>(object))
      return object->setProperty("plainText", text);
    return false;
  }
  // The remaining roles map to Qt property names. Caption2 has no mapping and takes effect only as
  // an exact property.
  const char* mapped = nullptr;
  if (role == QLatin1String("Hint"))
    mapped = "toolTip";
  else if (role == QLatin1String("TextHint"))
    mapped = "placeholderText";
  else if (role == QLatin1String("CommandLinkHint") && qobject_cast<QCommandLinkButton*>(object))
    mapped = "description";
  // The mapped property must exist on the object: placeholderText exists on a line edit but not on
  // a label.
  if (mapped && HasProperty(object, mapped)) return object->setProperty(mapped, text);
  return false;
}

void TranslateLines(QObject* object, const LanguageTexts& table, const QString& section, const QString& prefix) {
  auto* plain = qobject_cast<QPlainTextEdit*>(object);
  auto* rich = qobject_cast<QTextEdit*>(object);
  if (!plain && !rich) return;
  // The current text is split at newlines, and line n takes the key prefix.lines[n]. A three-line
  // box with only lines[1] in the table changes its middle line and keeps the others.
  QStringList lines = (plain ? plain->toPlainText() : rich->toPlainText()).split(QLatin1Char('\n'));
  bool changed = false;
  for (int i = 0; i < lines.size(); ++i) {
    const QString text = DecodeLangText(table.Text(section, prefix + QStringLiteral(".lines[%1]").arg(i)));
    if (text.isEmpty() || text == QLatin1String("fsdef")) continue;
    lines[i] = text;
    changed = true;
  }
  // A box with no matching line key is not rewritten at all.
  if (!changed) return;
  if (plain)
    plain->setPlainText(lines.join(QLatin1Char('\n')));
  else
    rich->setPlainText(lines.join(QLatin1Char('\n')));
}

// Items are matched by index, and only existing items are looked up, so extra table entries are
// ignored.
void TranslateItems(QObject* object, const LanguageTexts& table, const QString& section, const QString& prefix) {
  auto key = [&](int i) { return DecodeLangText(table.Text(section, prefix + QStringLiteral(".items[%1]").arg(i))); };
  if (auto* combo = qobject_cast<QComboBox*>(object)) {
    for (int i = 0; i < combo->count(); ++i)
      if (const QString text = key(i); !text.isEmpty()) combo->setItemText(i, text);
  } else if (auto* list = qobject_cast<QListWidget*>(object)) {
    for (int i = 0; i < list->count(); ++i)
      if (const QString text = key(i); !text.isEmpty()) list->item(i)->setText(text);
  }
}

void TranslatePanels(QObject* object, const LanguageTexts& table, const QString& section, const QString& prefix) {
  auto* bar = qobject_cast<QStatusBar*>(object);
  if (!bar) return;
  // The panels are the bar's direct QLabel children, numbered in child order.
  const QList<QLabel*> panels = bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  for (int i = 0; i < panels.size(); ++i) {
    const QString text = DecodeLangText(table.Text(section, prefix + QStringLiteral(".panels[%1].text").arg(i)));
    if (!text.isEmpty()) panels[i]->setText(text);
  }
}

}  // namespace

void TranslateForm(QWidget* form, const QString& section) {
  const LanguageTexts* table = LanguageTable();
  if (!form || !table || table->IsEmpty()) return;
  const QString formName = form->objectName();
  // An empty section falls back to the form's name, so both the section and the keys derive from
  // objectName.
  const QString sect = section.isEmpty() ? formName : section;
  if (const QString caption = DecodeLangText(table->Text(sect, formName + QStringLiteral(".Caption")));
      !caption.isEmpty())
    form->setWindowTitle(caption);
  static const QString kRoles[] = {QStringLiteral("Caption"), QStringLiteral("Caption2"),
                                   QStringLiteral("Text"),    QStringLiteral("CommandLinkHint"),
                                   QStringLiteral("Hint"),    QStringLiteral("TextHint")};
  // Setting texts may replace inner objects (a text box's document parts):
  // guarded pointers skip those that went away.
  QList<QPointer<QObject>> objects;
  for (QObject* object : form->findChildren<QObject*>()) objects.append(object);
  for (const QPointer<QObject>& guarded : objects) {
    QObject* object = guarded.data();
    if (!object) continue;
    const QString name = object->objectName();
    // Unnamed objects and Qt's internal "qt_" children have no keys and are skipped.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
    const QString prefix = formName + QLatin1Char('.') + name;
    for (const QString& role : kRoles) {
      const QString text = DecodeLangText(table->Text(sect, prefix + QLatin1Char('.') + role));
      // A false result from SetRoleText is ignored: a role the object cannot take is simply
      // skipped.
      if (!text.isEmpty()) SetRoleText(object, role, text);
    }
    TranslateLines(object, *table, sect, prefix);
    TranslateItems(object, *table, sect, prefix);
    TranslatePanels(object, *table, sect, prefix);
  }
}

}  // namespace idsnap
