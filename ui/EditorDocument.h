// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <functional>

#include "scenario/IniDocument.h"

// The scenario being edited: its files as written (see Ini::TIniDocument),
// and the history of its edits. Every edit is a command on the undo stack,
// named in Russian after what it did to which object ("Перемещение
// ЗРК-1"); undoing it puts back the bytes of the files it changed, so an
// undo followed by a save writes the files exactly as they were. The stack's
// clean state is the text on disk: the title shows '*' until it is saved.
//
// Holds no run and no window: a window shows what it reads from here and
// asks it to change.
class TEditorDocument : public QObject {
    Q_OBJECT
public:
    explicit TEditorDocument(QObject* parent = nullptr);

    // Reads the scenario (war.ini in the folder); the history starts
    // afresh. False, with the loader's message in Russian, when it cannot
    // be read; the document then holds what it held before.
    bool Open(const QString& folder, QString* error = nullptr);
    bool IsOpen() const { return Opened; }
    const Ini::TIniDocument& Text() const { return Document; }
    QUndoStack* UndoStack() { return &Stack; }
    bool Modified() const { return !Stack.isClean(); }
    // The folder's name, with '*' after it while there are unsaved edits.
    QString Title() const;

    // The object's (or set's) name as the windows show it; the section's
    // name when it has none.
    QString DisplayName(const QString& section) const;
    // The sections of objects, and the names of the sets, in file order of
    // names.
    QStringList ObjectSections() const;
    QStringList SetNames() const;
    // The section of the set of that name; empty when none.
    QString SetSection(const QString& setName) const;
    // The objects (their display names) that use the set of the section.
    QStringList SetUsers(const QString& setSection) const;
    // What refers to the section: for a set, the objects of that set and
    // the airfields whose aircraft are of it; for an object, nothing.
    QStringList References(const QString& section) const;

    // The edits. Each returns false, with the reason in Russian, when it
    // cannot be made; nothing is then changed and nothing goes on the stack.
    // A value is a number when the key holds one (or holds none and the
    // text reads as one), otherwise a string.
    bool SetValue(const QString& section, const QString& key, const QString& value, QString* error = nullptr);
    // Moves an object; moves of one object that follow one another (a drag)
    // are one edit.
    bool Move(const QString& section, double x, double y, QString* error = nullptr);
    // A new object of the set at the point; returns its section, empty on
    // failure.
    QString AddObject(const QString& setName, double x, double y, QString* error = nullptr);
    QString Duplicate(const QString& section, QString* error = nullptr);
    bool Remove(const QString& section, QString* error = nullptr);

    // Writes the changed files in place and marks the stack clean; then
    // loads the scenario as a run would and returns its problems (none when
    // it loads), in Russian. False with the reason when a file cannot be
    // written.
    bool Save(QStringList* problems = nullptr, QString* error = nullptr);
    // Writes every file into another folder, which the document names from
    // then on.
    bool SaveAs(const QString& folder, QStringList* problems = nullptr, QString* error = nullptr);

signals:
    // After every edit, undo and redo, and after opening: the map and the
    // lists read the document again.
    void Changed();
    void TitleChanged(const QString& title);

private:
    friend class TTextEdit;
    // Runs the edit on the document and records the change as a command;
    // a failure leaves the text as it was.
    bool Record(const QString& name, int mergeId, const QString& mergeKey, const std::function<void()>& edit,
                QString* error);
    // A save: the files written, the stack marked clean, the problems of
    // loading what was written.
    bool Write(const std::function<void()>& write, QStringList* problems, QString* error);
    QStringList LoadProblems() const;
    QString FreeSection(const QString& prefix) const;

    Ini::TIniDocument Document;
    QUndoStack Stack;
    bool Opened = false;
};
