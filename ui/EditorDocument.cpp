// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/EditorDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QUndoCommand>
#include <algorithm>
#include <cmath>

#include "core/Encoding.h"
#include "scenario/OverrideCheck.h"
#include "ui/Messages.h"
#include "ui/ScenarioFolder.h"

namespace {

QString FromBytes(const std::string& bytes) { return QString::fromStdString(DisplayText(bytes)); }

const Ini::TIniValue* Find(const Ini::TIniData& data, const std::string& section, const char* key) {
    const auto s = data.find(section);
    if (s == data.end()) return nullptr;
    const auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
}

bool IsOfType(const Ini::TIniData& data, const std::string& section, const char* type) {
    const Ini::TIniValue* value = Find(data, section, "section_type");
    return value && value->Type == Ini::vtString && value->Text == type;
}

std::string StringOf(const Ini::TIniData& data, const std::string& section, const char* key) {
    const Ini::TIniValue* value = Find(data, section, key);
    return value && value->Type == Ini::vtString ? value->Text : std::string();
}

QString Failure(const TException& failure) {
    return RussianMessage(WithPlace(failure.GetMessage(), failure.GetPlace()));
}

}  // namespace

// One edit: the bytes of the scenario's files before and after it.
class TTextEdit : public QUndoCommand {
public:
    TTextEdit(TEditorDocument& document, const QString& name, int mergeId, QString mergeKey,
              std::vector<std::string> before, std::vector<std::string> after)
        : QUndoCommand(name),
          Document(document),
          MergeId(mergeId),
          MergeKey(std::move(mergeKey)),
          Before(std::move(before)),
          After(std::move(after)) {}

    void undo() override { Put(Before); }
    void redo() override { Put(After); }
    // -1: never merged.
    int id() const override { return MergeId; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = dynamic_cast<const TTextEdit*>(other);
        if (!next || next->MergeKey != MergeKey) return false;
        After = next->After;
        return true;
    }

private:
    void Put(const std::vector<std::string>& texts) {
        if (Document.Document.Texts() == texts) return;
        Document.Document.Restore(texts);
        emit Document.Changed();
    }

    TEditorDocument& Document;
    int MergeId;
    QString MergeKey;
    std::vector<std::string> Before;
    std::vector<std::string> After;
};

TEditorDocument::TEditorDocument(QObject* parent) : QObject(parent) {
    connect(&Stack, &QUndoStack::cleanChanged, this, [this] { emit TitleChanged(Title()); });
}

bool TEditorDocument::Open(const QString& folder, QString* error) {
    Ini::TIniDocument read;
    try {
        read.Read(ScenarioFileIn(folder));
    } catch (const TException& failure) {
        if (error) *error = Failure(failure);
        return false;
    }
    Document = std::move(read);
    Opened = true;
    Stack.clear();
    emit Changed();
    emit TitleChanged(Title());
    return true;
}

QString TEditorDocument::Title() const {
    const QString folder = QString::fromStdString(Document.Folder());
    const QString name = folder.isEmpty() ? QDir::current().dirName() : QFileInfo(folder).fileName();
    return Modified() ? name + "*" : name;
}

QString TEditorDocument::DisplayName(const QString& section) const {
    const std::string name = StringOf(Document.Data(), section.toStdString(), "name");
    return name.empty() ? section : FromBytes(name);
}

QStringList TEditorDocument::ObjectSections() const {
    QStringList sections;
    for (const auto& [name, keys] : Document.Data())
        if (IsOfType(Document.Data(), name, "object")) sections << QString::fromStdString(name);
    return sections;
}

QStringList TEditorDocument::SetNames() const {
    QStringList names;
    for (const auto& [name, keys] : Document.Data())
        if (IsOfType(Document.Data(), name, "tth")) names << FromBytes(StringOf(Document.Data(), name, "name"));
    return names;
}

QString TEditorDocument::SetSection(const QString& setName) const {
    for (const auto& [name, keys] : Document.Data())
        if (IsOfType(Document.Data(), name, "tth") && FromBytes(StringOf(Document.Data(), name, "name")) == setName)
            return QString::fromStdString(name);
    return {};
}

QStringList TEditorDocument::SetUsers(const QString& setSection) const {
    const std::string setName = StringOf(Document.Data(), setSection.toStdString(), "name");
    QStringList users;
    if (setName.empty()) return users;
    for (const auto& [name, keys] : Document.Data())
        if (IsOfType(Document.Data(), name, "object") && StringOf(Document.Data(), name, "tth") == setName)
            users << DisplayName(QString::fromStdString(name));
    return users;
}

QStringList TEditorDocument::References(const QString& section) const {
    QStringList references = SetUsers(section);
    const std::string setName = StringOf(Document.Data(), section.toStdString(), "name");
    if (!IsOfType(Document.Data(), section.toStdString(), "tth") || setName.empty()) return {};
    for (const auto& [name, keys] : Document.Data()) {
        if (!IsOfType(Document.Data(), name, "object")) continue;
        for (const char* key : {"aircraft_type", "fighter_type"})
            if (StringOf(Document.Data(), name, key) == setName)
                references << QStringLiteral("самолёты аэродрома %1").arg(DisplayName(QString::fromStdString(name)));
    }
    return references;
}

bool TEditorDocument::Record(const QString& name, int mergeId, const QString& mergeKey,
                             const std::function<void()>& edit, QString* error) {
    if (!Opened) {
        if (error) *error = QStringLiteral("Сценарий не открыт");
        return false;
    }
    const std::vector<std::string> before = Document.Texts();
    try {
        edit();
    } catch (const TException& failure) {
        Document.Restore(before);
        if (error) *error = Failure(failure);
        return false;
    } catch (const std::exception& failure) {
        Document.Restore(before);
        if (error) *error = QString::fromStdString(failure.what());
        return false;
    }
    std::vector<std::string> after = Document.Texts();
    if (after == before) return true;
    Stack.push(new TTextEdit(*this, name, mergeId, mergeKey, before, std::move(after)));
    emit Changed();
    emit TitleChanged(Title());
    return true;
}

bool TEditorDocument::SetValue(const QString& section, const QString& key, const QString& value, QString* error) {
    const std::string s = section.toStdString();
    const std::string k = key.toStdString();
    const std::string text = value.trimmed().toStdString();
    const Ini::TIniValue* existing = Find(Document.Data(), s, k.c_str());
    float number = 0;
    const bool asNumber =
        existing && existing->Type != Ini::vtNone ? existing->Type == Ini::vtNumber : Ini::ParseNumber(text, number);
    return Record(
        QStringLiteral("Изменение %1: %2").arg(DisplayName(section), key), -1, {},
        [&] {
            if (asNumber)
                Document.SetNumber(s, k, text);
            else
                Document.SetString(s, k, Document.EncodeFor(s, value.toStdString()));
        },
        error);
}

bool TEditorDocument::Move(const QString& section, double x, double y, QString* error) {
    const std::string s = section.toStdString();
    return Record(
        QStringLiteral("Перемещение %1").arg(DisplayName(section)), 1, section,
        [&] {
            if (!IsOfType(Document.Data(), s, "object"))
                throw TException("[" + s + "] is not an object: it has no place on the map");
            Document.SetNumber(s, "X", Ini::TIniDocument::FormatNumber(static_cast<float>(std::round(x))));
            Document.SetNumber(s, "Y", Ini::TIniDocument::FormatNumber(static_cast<float>(std::round(y))));
        },
        error);
}

QString TEditorDocument::FreeSection(const QString& prefix) const {
    QString base;
    for (QChar c : prefix) base += (c.isLetterOrNumber() && c.unicode() < 0x80) || c == '_' ? c : QChar('_');
    if (base.isEmpty() || base[0].isDigit()) base.prepend("obj_");
    for (int n = 1;; ++n) {
        const QString name = base + "_" + QString::number(n);
        if (!Document.HasSection(name.toStdString())) return name;
    }
}

QString TEditorDocument::AddObject(const QString& setName, double x, double y, QString* error) {
    const QString setSection = SetSection(setName);
    if (setSection.isEmpty()) {
        if (error) *error = QStringLiteral("Нет набора характеристик «%1»").arg(setName);
        return {};
    }
    const QString section = FreeSection(QStringLiteral("obj"));
    const std::string s = section.toStdString();
    const std::string setBytes = StringOf(Document.Data(), setSection.toStdString(), "name");
    const QString name = QStringLiteral("%1 %2").arg(setName).arg(section.section('_', -1));
    const bool added = Record(
        QStringLiteral("Добавление %1").arg(name), -1, {},
        [&] {
            Document.AddSection(
                s,
                {{"section_type", "\"object\""},
                 {"name", Ini::TIniDocument::Quote(Document.EncodeFor(setSection.toStdString(), name.toStdString()))},
                 {"tth", Ini::TIniDocument::Quote(setBytes)},
                 {"X", Ini::TIniDocument::FormatNumber(static_cast<float>(std::round(x)))},
                 {"Y", Ini::TIniDocument::FormatNumber(static_cast<float>(std::round(y)))},
                 {"Z", "0"}});
        },
        error);
    return added ? section : QString();
}

QString TEditorDocument::Duplicate(const QString& section, QString* error) {
    const std::string s = section.toStdString();
    if (!IsOfType(Document.Data(), s, "object")) {
        if (error) *error = QStringLiteral("[%1] — не объект").arg(section);
        return {};
    }
    const QString copy = FreeSection(section);
    const QString name = DisplayName(section) + QStringLiteral(" (копия)");
    const bool added = Record(
        QStringLiteral("Копирование %1").arg(DisplayName(section)), -1, {},
        [&] {
            // Every key as the section has it; numbers as the file would
            // write them, the name marked as a copy, the place moved aside
            // so that the copy can be seen and picked.
            std::vector<Ini::TIniDocument::TNewKey> keys;
            for (const auto& [key, value] : Document.Data().at(s)) {
                std::string written;
                if (key == "name")
                    written = Ini::TIniDocument::Quote(Document.EncodeFor(s, name.toStdString()));
                else if (value.Type == Ini::vtString)
                    written = Ini::TIniDocument::Quote(value.Text);
                else if (value.Type == Ini::vtNumber)
                    written = Ini::TIniDocument::FormatNumber(key == "X" ? value.Number + 1000.0f : value.Number);
                else
                    continue;
                keys.push_back({key, written});
            }
            Document.AddSection(copy.toStdString(), keys);
        },
        error);
    return added ? copy : QString();
}

bool TEditorDocument::Remove(const QString& section, QString* error) {
    const QStringList references = References(section);
    if (!references.isEmpty()) {
        if (error)
            *error = QStringLiteral("Набор «%1» используют: %2").arg(DisplayName(section), references.join(", "));
        return false;
    }
    return Record(
        QStringLiteral("Удаление %1").arg(DisplayName(section)), -1, {},
        [&] { Document.RemoveSection(section.toStdString()); }, error);
}

QStringList TEditorDocument::LoadProblems() const {
    const TScenarioFile scenario(Document.Folder(), Document.MainName());
    QStringList problems;
    for (const std::string& problem : CheckOverrides(scenario, TScenarioOverrides()))
        problems << RussianMessage(problem);
    return problems;
}

bool TEditorDocument::Save(QStringList* problems, QString* error) {
    return Write([this] { Document.Save(); }, problems, error);
}

bool TEditorDocument::SaveAs(const QString& folder, QStringList* problems, QString* error) {
    return Write([this, &folder] { Document.SaveAs(folder.toStdString()); }, problems, error);
}

bool TEditorDocument::Write(const std::function<void()>& write, QStringList* problems, QString* error) {
    try {
        write();
    } catch (const TException& failure) {
        if (error) *error = Failure(failure);
        return false;
    }
    Stack.setClean();
    if (problems) *problems = LoadProblems();
    emit TitleChanged(Title());
    return true;
}
