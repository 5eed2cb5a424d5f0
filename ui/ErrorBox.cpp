// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ErrorBox.h"

#include <QGridLayout>
#include <QSpacerItem>
#include <string_view>

#include "core/Encoding.h"
#include "ui/Messages.h"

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
    {"Model time limit reached", "Достигнут предел модельного времени: прогон не закончился сам"},
    {"Cannot read file", "Не удается прочитать файл"},
    {"Out of memory", "Недостаточно памяти"},
    {"Input/output failure", "Ошибка ввода-вывода"},
    {"Unexpected failure of an unknown kind", "Непредвиденная ошибка"},
};

QString Explanation(std::string_view message, bool& whole) {
    for (const TExplanation& known : kExplanations)
        if (message.starts_with(known.Message)) {
            whole = message.size() == known.Message.size();
            return QString::fromUtf8(known.Text);
        }
    whole = false;
    return "Ошибка при выполнении";
}

struct TDetailExplanation {
    std::string_view Start;
    const char* Text;
};

// The explanations that follow some messages, by how they start.
const TDetailExplanation kDetails[] = {
    {"include cycle: ", "файлы включают друг друга: "},
    {"includes nested deeper than ", "слишком глубокое вложение файлов (больше "},
};

QString Shown(const std::string& bytes) { return QString::fromStdString(DisplayText(bytes)); }

QString DetailText(const std::string& detail) {
    for (const TDetailExplanation& known : kDetails) {
        if (!std::string_view(detail).starts_with(known.Start)) continue;
        QString rest = Shown(detail.substr(known.Start.size()));
        // "5 files: a -> b" reads "5): a -> b".
        if (known.Start.starts_with("includes")) rest.replace(" files: ", "): ");
        return QString::fromUtf8(known.Text) + rest;
    }
    return Shown(detail);
}

QString RussianPlaceText(const TErrorPlace& place) {
    QStringList parts;
    if (!place.File.empty()) {
        parts << "файл " + Shown(place.File);
        if (place.Line > 0) parts << QString("строка %1").arg(place.Line);
    }
    if (!place.Section.empty()) parts << "секция [" + Shown(place.Section) + "]";
    if (!place.Key.empty()) parts << "ключ " + Shown(place.Key);
    if (!place.Value.empty()) parts << "значение «" + Shown(place.Value) + "»";
    return parts.join(", ");
}
}  // namespace

QString ErrorText(const std::string& message, const TErrorPlace& place) {
    const std::size_t lineEnd = message.find('\n');
    const std::string first = message.substr(0, lineEnd);
    bool whole = false;
    QString text = Explanation(first, whole);
    // A fixed message is short: it goes beside its explanation, as a word
    // to look for in the run log. A longer one is said in Russian where its
    // form is known, and follows as the log has it.
    if (whole) {
        text += " (" + Shown(first) + ")";
    } else if (const QString russian = RussianMessage(first); russian != Shown(first)) {
        text = russian;
        text[0] = text[0].toUpper();
    }
    const QString where = RussianPlaceText(place);
    if (!where.isEmpty()) text += ": " + where;
    text += ".";
    if (lineEnd != std::string::npos) text += "\nПодробности: " + DetailText(message.substr(lineEnd + 1));
    if (!whole) text += "\nЗапись в журнале прогона: " + Shown(first);
    return text;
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
