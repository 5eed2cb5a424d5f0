// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowSettings.h"

#include <QEvent>
#include <QPointer>
#include <QSettings>
#include <QSplitter>
#include <QWidget>

namespace {
// Watches the window for the moment it goes out of sight.
class TLayoutKeeper : public QObject {
public:
    // The window becomes the parent, so it deletes the keeper with itself and eventFilter can
    // recognise it through parent().
    TLayoutKeeper(QWidget* window, const QString& name_, const QList<QSplitter*>& splitters_)
        : QObject(window), name(name_) {
        for (QSplitter* splitter : splitters_) splitters.append(splitter);
        window->installEventFilter(this);
    }

    void Restore(QWidget* window) const {
        const QSettings settings;
        const QByteArray geometry = settings.value(WindowLayoutKey(name, "geometry")).toByteArray();
        if (!geometry.isEmpty()) window->restoreGeometry(geometry);
        for (int i = 0; i < splitters.size(); ++i) {
            const QByteArray state = settings.value(WindowLayoutKey(name, SplitterPart(i))).toByteArray();
            // A splitter already deleted, or one with no kept state, is passed over and keeps its
            // present sizes.
            if (splitters[i] && !state.isEmpty()) splitters[i]->restoreState(state);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Closing a visible window hides it as well, so this one event covers both.
        if (event->type() == QEvent::Hide && watched == parent()) Save(static_cast<QWidget*>(watched));
        // False passes the event on; true would keep it from the window.
        return false;
    }

private:
    // Index 0 gives "splitter1". The key follows the place in the list, so reordering a caller's
    // splitters would give them each other's states.
    static QString SplitterPart(int index) { return QString("splitter%1").arg(index + 1); }

    void Save(QWidget* window) const {
        // A window hidden before it was ever laid out has nothing to keep.
        if (!window->testAttribute(Qt::WA_WState_Created)) return;
        QSettings settings;
        settings.setValue(WindowLayoutKey(name, "geometry"), window->saveGeometry());
        for (int i = 0; i < splitters.size(); ++i)
            if (splitters[i]) settings.setValue(WindowLayoutKey(name, SplitterPart(i)), splitters[i]->saveState());
    }

    QString name;
    // QPointer turns null when its splitter is deleted, which the checks in Restore and Save rely
    // on.
    QList<QPointer<QSplitter>> splitters;
};
}  // namespace

// Name "stat" and part "geometry" give "windows/stat/geometry". Layouts kept under another form of
// key would no longer be found.
QString WindowLayoutKey(const QString& name, const QString& part) { return "windows/" + name + "/" + part; }

void RememberWindowLayout(QWidget* window, const QString& name, const QList<QSplitter*>& splitters) {
    auto* keeper = new TLayoutKeeper(window, name, splitters);
    keeper->Restore(window);
}
