#pragma once

#include <QDialog>

class QGroupBox;
class QPushButton;
class QTreeWidget;

// The results of a finished series as a tree: the run values, then each
// object with its values. Reads the current record WarStatistics, which
// must exist, and changes nothing in it.
class TStatWindow : public QDialog {
    Q_OBJECT
public:
    explicit TStatWindow(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QTreeWidget* TreeView;
    QPushButton* Close;

private:
    void FormCreate();
};
