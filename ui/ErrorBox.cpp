#include "ui/ErrorBox.h"

#include <QGridLayout>
#include <QSpacerItem>
#include <string_view>

#include "core/Encoding.h"

namespace {
struct TExplanation {
    std::string_view Message;  // the start of the message
    const char* Text;
};

// The messages of the system's own failures, by how they start.
const TExplanation kExplanations[] = {
    {"Wrong type", "Ключ отсутствует или его значение имеет неверный тип"},
    {"Syntax error", "Синтаксическая ошибка"},
    {"Parse error", "Ошибка разбора: неверное число, недопустимый символ или слишком глубокое вложение файлов"},
    {"Unexpected end of file", "Неожиданный конец файла"},
    {"Cannot open file", "Не удается открыть файл"},
    {"Unknown class id", "Неизвестный класс объекта"},
    {"No THH tag found", "У объекта нет ключа tth"},
    {"No name tag found", "У объекта нет ключа name"},
    {"No TTH name is specified", "У набора характеристик нет имени"},
    {"Duplicate TTH name", "Имя набора характеристик повторяется"},
    {"Dispatcher instance already exists", "Предыдущий прогон еще не завершен"},
    {"Bad value", "Недопустимое значение"},
};

QString Explanation(const std::string& message) {
    for (const TExplanation& known : kExplanations)
        if (std::string_view(message).starts_with(known.Message)) return QString::fromUtf8(known.Text);
    return "Ошибка при выполнении";
}

QString Shown(const std::string& bytes) { return QString::fromStdString(DisplayText(bytes)); }

QString PlaceText(const TErrorPlace& place) {
    QStringList lines;
    if (!place.File.empty()) {
        QString file = "Файл: " + Shown(place.File);
        if (place.Line > 0) file += QString(", строка %1").arg(place.Line);
        lines << file;
    }
    QStringList where;
    if (!place.Section.empty()) where << "раздел [" + Shown(place.Section) + "]";
    if (!place.Key.empty()) where << "ключ " + Shown(place.Key);
    if (!where.isEmpty()) {
        where[0][0] = where[0][0].toUpper();
        lines << where.join(", ");
    }
    return lines.join('\n');
}
}  // namespace

QString ErrorText(const std::string& message, const TErrorPlace& place) {
    QString text = Explanation(message) + ".";
    const QString where = PlaceText(place);
    if (!where.isEmpty()) text += "\n" + where;
    return text + "\nСообщение: " + Shown(message);
}

TErrorBox::TErrorBox(QWidget* parent, const QString& text)
    : QMessageBox(QMessageBox::Critical, "Ошибка", text, QMessageBox::Ok, parent) {
    // A message box sizes itself to its text and has no minimum width of
    // its own; a spacer across its grid gives it one.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addItem(new QSpacerItem(kMinimumTextWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void ShowError(QWidget* parent, const std::string& message, const TErrorPlace& place) {
    TErrorBox box(parent, ErrorText(message, place));
    box.exec();
}
