// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Messages.h"

#include <QRegularExpression>
#include <vector>

#include "core/Encoding.h"

namespace {
struct TRule {
    const char* Pattern;
    const char* Text;  // \1, \2... are the pattern's groups
};

// Applied in order, each wherever it matches: the outer forms of a message
// first ("line 3: ...", "SECTION.KEY=VALUE: ..."), then what they hold.
const TRule kRules[] = {
    // Overrides and sweeps.
    {R"re('(.*)' is not an override: write SECTION\.KEY=VALUE)re",
     "«\\1» — не замена ключа: пишите СЕКЦИЯ.КЛЮЧ=ЗНАЧЕНИЕ"},
    {R"re('(.*)' is not an override: SECTION and KEY are names of the scenario.*)re",
     "«\\1» — не замена ключа: СЕКЦИЯ и КЛЮЧ — имена сценария (латинская буква или «_», затем буквы, цифры и «_»)"},
    {R"re(empty value in the list '(.*)')re", "пустое значение в списке «\\1»"},
    {R"re(empty value \(an empty string is written ""\))re", "пустое значение (пустая строка пишется \"\")"},
    {R"re(takes a number \(digits with at most one '\.'\), not '(.*)')re",
     "нужно число (цифры и не больше одной точки), а не «\\1»"},
    {R"re(the scenario has no section \[(.*)\])re", "в сценарии нет секции [\\1]"},
    {R"re(unknown key: section \[(.*)\] does not give it and the scenario's objects do not read it)re",
     "неизвестный ключ: секция [\\1] его не задает, и объекты сценария его не читают"},
    {R"re(the scenario cannot be loaded even without overrides: )re", "сценарий не загружается и без замен: "},
    {R"re(the overrides together make the scenario fail to load: )re", "замены вместе не дают загрузить сценарий: "},
    {R"re(the scenario cannot be read: )re", "сценарий не удается прочитать: "},
    // The load.
    {R"re(Bad value of "(.*)" in set "(.*)": )re", "недопустимое значение ключа \\1 в наборе «\\2»: "},
    {R"re(Bad value of "(.*)" in section "(.*)" \((.*), line (\d+)\): a name may not hold control characters)re",
     "недопустимое значение ключа \\1 в секции [\\2] (\\3, строка \\4): имя не может содержать управляющих символов"},
    {R"re(Model time limit reached: the run did not end within max_model_time = (.*) s)re",
     "достигнут предел модельного времени: прогон не закончился за max_model_time = \\1 с"},
    {R"re(Cannot open file "(.*)")re", "не удается открыть файл «\\1»"},
    {R"re(Too many objects in the scenario: (.*) has (\d+), one run may hold (\d+))re",
     "слишком много объектов в сценарии: в \\1 их \\2, а один прогон вмещает не больше \\3"},
    {R"re(brings the aircraft of the scenario to (\d+), more than the (\d+) one run may hold)re",
     "доводит число самолетов сценария до \\1, а один прогон вмещает не больше \\2"},
    {R"re((\d+) aircraft in a run that may last (\S+) s \(max_model_time\) are more than the (\d+) aircraft-hours one )re"
     R"re(run may take; lower max_model_time to (\d+) s or less, or take fewer aircraft)re",
     "\\1 самолетов в прогоне длиной до \\2 с (max_model_time) — больше \\3 самолето-часов, допустимых для "
     "одного прогона; уменьшите max_model_time до \\4 с или меньше либо возьмите меньше самолетов"},
    {R"re(Objects share the name "(.*)" \(sections (.*)\): their statistics are added together)re",
     "Объекты с одинаковым именем «\\1» (секции \\2): их статистика складывается в одну строку"},
    {R"re(^Syntax error$)re", "синтаксическая ошибка (Syntax error)"},
    {R"re(^Parse error$)re", "ошибка разбора (Parse error)"},
    {R"re(^Wrong type$)re", "ключ отсутствует или его значение имеет неверный тип (Wrong type)"},
    {R"re(^Unexpected end of file$)re", "неожиданный конец файла (Unexpected end of file)"},
    {R"re(^Unknown class id$)re", "неизвестный класс объекта (Unknown class id)"},
    {R"re(^No THH tag found$)re", "у объекта нет ключа tth (No THH tag found)"},
    {R"re(^No name tag found$)re", "у объекта нет ключа name (No name tag found)"},
    {R"re(^No TTH name is specified$)re", "у набора характеристик нет имени (No TTH name is specified)"},
    {R"re(^Duplicate TTH name$)re", "имя набора характеристик повторяется (Duplicate TTH name)"},
    {R"re(must be a positive rate of at most (\d+) launches per second)re",
     "должно быть положительной интенсивностью не больше \\1 вылетов в секунду"},
    {R"re(must be at least 0\.001 s for an escort with missiles)re",
     "должно быть не меньше 0.001 с у истребителя сопровождения с ракетами"},
    {R"re(must lie strictly between 0 and 90 degrees)re", "должно быть строго между 0 и 90 градусами"},
    {R"re(must be from (\S+) to (\S+) s)re", "должно быть от \\1 до \\2 с"},
    {R"re(must be a positive number)re", "должно быть положительным числом"},
    {R"re(must be a finite number)re", "должно быть конечным числом"},
    {R"re(must be a period between looks)re", "должно быть периодом между обзорами"},
    {R"re(must be positive)re", "должно быть положительным"},
    {R"re(must not be negative)re", "не может быть отрицательным"},
    {R"re(not a count of aircraft)re", "не количество самолетов"},
    {R"re(not a count of fire channels)re", "не количество каналов стрельбы"},
    {R"re(not a count of looks)re", "не количество обзоров"},
    {R"re(not a count of missiles)re", "не количество ракет"},
    {R"re(not a count of tracks)re", "не количество трасс"},
    {R"re(\((-?[\d.]+) to (-?[\d.]+)( s)?\))re", "(от \\1 до \\2\\3)"},
    // Comparison tables.
    {R"re((^|: )line (\d+): )re", "\\1строка \\2: "},
    {R"re(a carriage return not followed by a line feed)re", "возврат каретки без перевода строки"},
    {R"re(a quote inside an unquoted cell)re", "кавычка внутри ячейки без кавычек"},
    {R"re(a quoted cell is not closed)re", "ячейка в кавычках не закрыта"},
    {R"re(text after a closing quote)re", "текст после закрывающей кавычки"},
    {R"re((\d+) cells where the header has (\d+))re", "ячеек \\1, а столбцов в заголовке \\2"},
    {R"re(not the header of a comparison table: column (\d+) is "(.*)", not "(.*)")re",
     "это не заголовок таблицы сравнения: столбец \\1 — «\\2», а не «\\3»"},
    {R"re(the header has (\d+) columns, not (\d+))re", "в заголовке столбцов \\1, а не \\2"},
    {R"re(the file is empty)re", "файл пуст"},
    {R"re(no variants after the header)re", "после заголовка нет вариантов"},
    {R"re(variants of a sweep are paired run by run; (\d+) runs where variant 1 has (\d+))re",
     "варианты перебора сравниваются по одинаковым прогонам; прогонов \\1, а у варианта 1 — \\2"},
    {R"re('(.*)' is too large for a comparison table \((\d+) bytes\))re",
     "«\\1» слишком велик для таблицы сравнения (\\2 байт)"},
    {R"re('(.*)' is too large for a comparison table)re", "«\\1» слишком велик для таблицы сравнения"},
    {R"re(cannot open '(.*)': )re", "не удается открыть «\\1»: "},
    {R"re(cannot read '(.*)')re", "не удается прочитать «\\1»"},
    {R"re(one bound of the interval is missing)re", "нет одной из границ интервала"},
    {R"re(the low bound is above the high bound)re", "нижняя граница выше верхней"},
    {R"re(not a whole number: "(.*)")re", "не целое число: «\\1»"},
    {R"re(not a number: "(.*)")re", "не число: «\\1»"},
    {R"re(must be (\d+) or more)re", "должно быть не меньше \\1"},
    {R"re(must be empty for the first variant)re", "у первого варианта должно быть пусто"},
    {R"re(must be 0 or 1, not "(.*)")re", "должно быть 0 или 1, а не «\\1»"},
    {R"re(1 without an interval)re", "1 без интервала"},
    {R"re(variant (\d+) expected, not (\d+))re", "ожидался вариант \\1, а не \\2"},
    {R"re(a probability out of \[0; 1\])re", "вероятность вне [0; 1]"},
};

struct TCompiledRule {
    QRegularExpression Pattern;
    QString Text;
};

const std::vector<TCompiledRule>& Rules() {
    static const std::vector<TCompiledRule> rules = [] {
        std::vector<TCompiledRule> compiled;
        for (const TRule& rule : kRules)
            compiled.push_back(
                {QRegularExpression(QString::fromUtf8(rule.Pattern), QRegularExpression::DotMatchesEverythingOption),
                 QString::fromUtf8(rule.Text)});
        return compiled;
    }();
    return rules;
}
}  // namespace

QString RussianMessage(const std::string& message) {
    QString text = QString::fromStdString(DisplayText(message));
    for (const TCompiledRule& rule : Rules()) text.replace(rule.Pattern, rule.Text);
    return text;
}
